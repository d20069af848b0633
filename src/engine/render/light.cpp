#include "engine/render/light.h"

namespace engine {

void Light::describe(Describe<Light>& d) {
    // "type" names the component class in a scene file, so the light's own type goes by another key.
    d.field("lightType", &Light::type);
    d.field("color", &Light::color);
    d.field("intensity", &Light::intensity).min(0);
    d.field("range", &Light::range).min(0);
    d.field("spotAngle", &Light::spotAngle).min(0);
    d.field("shadows", &Light::shadows);
}
YINGLING_COMPONENT_NAMED(Light, Light);

}  // namespace engine
