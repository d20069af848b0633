#include "engine/render/camera.h"

namespace engine {

void Camera::describe(Describe<Camera>& d) {
    d.field("fieldOfView", &Camera::fieldOfView).min(1);
    d.field("nearClipPlane", &Camera::nearClipPlane).min(0.0001);
    d.field("farClipPlane", &Camera::farClipPlane).min(0.001);
    d.field("depth", &Camera::depth);
    d.field("backgroundColor", &Camera::backgroundColor);
}
YINGLING_COMPONENT_NAMED(Camera, Camera);

}  // namespace engine
