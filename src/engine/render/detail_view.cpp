/*
 * Turns a camera's lens and image height into pixels per metre, then scales that by the distance
 * to a box.
 */
#include "engine/render/detail_view.h"

#include <cmath>
#include <limits>

#include "engine/render/camera.h"

namespace engine::render {

DetailView DetailView::of(const Camera& camera, const Vector3& eye, int imageHeight) {
    DetailView view;
    view.eye = eye;
    view.orthographic = camera.orthographic;
    const float halfHeight =
        camera.orthographic ? camera.orthographicSize : std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    // A 90 degree view 1080 pixels high gives 540; an orthographic size of 5 gives 108.
    view.pixelsPerMetre = 0.5f * static_cast<float>(imageHeight) / halfHeight;
    return view;
}

float DetailView::pixelsPerMetreAt(const Bounds& box) const {
    if (orthographic) return pixelsPerMetre;
    // Clamping leaves an eye inside the box where it is, so the distance is 0 and the result
    // infinite.
    const Vector3 nearest = glm::clamp(eye, box.min(), box.max());
    const float distance = glm::length(nearest - eye);
    return distance > 0.0f ? pixelsPerMetre / distance : std::numeric_limits<float>::infinity();
}

}  // namespace engine::render
