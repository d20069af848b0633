/*
 * Builds the plane as a thin box whose top face is the walking surface.
 */
#include "engine/physics/plane_collider.h"

namespace engine {

ColliderShape PlaneCollider::shape(const Vector3& scale) const {
    const Vector3 s = glm::abs(scale);
    ColliderShape out;
    out.kind = ColliderShape::Kind::Box;
    out.halfExtents = {size.x * s.x * 0.5f, kThickness * 0.5f, size.y * s.z * 0.5f};
    // The thickness ignores the scale: with a zero center the slab spans y from -0.2 to 0.
    out.center = center * scale - Vector3(0.0f, kThickness * 0.5f, 0.0f);
    return out;
}

void PlaneCollider::describe(Describe<PlaneCollider>& d) {
    d.inherit<Collider>();
    d.field("size", &PlaneCollider::size);
}

}  // namespace engine
