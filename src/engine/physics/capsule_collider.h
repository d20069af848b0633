#pragma once
// CapsuleCollider: an upright capsule (along the object's up axis) of `radius` and end-to-end `height`
// around `center`. The radius scales with the larger horizontal axis, the height with the vertical one.
#include "engine/physics/collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;

    ColliderShape shape(const Vector3& scale) const override;
    static void describe(Describe<CapsuleCollider>& d);
};

}  // namespace engine
