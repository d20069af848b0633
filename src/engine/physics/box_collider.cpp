/*
 * Scales the box into half extents; abs keeps them positive under mirroring, so size 2 at scale -3
 * gives 3.
 */
#include "engine/physics/box_collider.h"

namespace engine {

ColliderShape BoxCollider::shape(const Vector3& scale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center * scale;
    s.halfExtents = glm::abs(size * scale) * 0.5f;
    return s;
}

void BoxCollider::describe(Describe<BoxCollider>& d) {
    d.inherit<Collider>();
    d.field("size", &BoxCollider::size);
}

}  // namespace engine
