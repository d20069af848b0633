#pragma once
// SphereCollider: a ball of `radius` around `center`; a non-uniform scale takes its largest axis.
#include "engine/physics/collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    ColliderShape shape(const Vector3& scale) const override;
    static void describe(Describe<SphereCollider>& d);
};

}  // namespace engine
