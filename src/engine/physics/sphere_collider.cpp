/*
 * Scales a ball into the ColliderShape it stands for and describes its radius field.
 */
#include "engine/physics/sphere_collider.h"

#include <algorithm>

namespace engine {

ColliderShape SphereCollider::shape(const Vector3& scale) const {
    const Vector3 s = glm::abs(scale);
    ColliderShape out;
    out.kind = ColliderShape::Kind::Sphere;
    out.center = center * scale;
    // A mirrored axis counts by its size: radius 0.5 at scale (-2, 1, 1) gives 1.
    out.radius = radius * std::max({s.x, s.y, s.z});
    return out;
}

void SphereCollider::describe(Describe<SphereCollider>& d) {
    d.inherit<Collider>();
    d.field("radius", &SphereCollider::radius).min(0);
}

}  // namespace engine
