/*
 * Scales an upright capsule for the physics world, with absolute scales for its lengths while the
 * centre offset keeps its sign.
 */
#include "engine/physics/capsule_collider.h"

#include <algorithm>

namespace engine {

ColliderShape CapsuleCollider::shape(const Vector3& scale) const {
    const Vector3 s = glm::abs(scale);
    ColliderShape out;
    out.kind = ColliderShape::Kind::Capsule;
    out.center = center * scale;
    // Radius 0.5 at scale (1, 1, 3) becomes 1.5, so a height of 2 is raised to 3 below.
    out.radius = radius * std::max(s.x, s.z);
    // A capsule is never shorter than its two caps.
    out.height = std::max(height * s.y, 2.0f * out.radius);
    return out;
}

void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
    d.inherit<Collider>();
    d.field("radius", &CapsuleCollider::radius).min(0);
    d.field("height", &CapsuleCollider::height).min(0);
}

}  // namespace engine
