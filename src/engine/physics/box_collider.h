#pragma once
// BoxCollider: a box of `size` around `center`, scaled and rotated with its object.
#include "engine/physics/collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    Vector3 size{1.0f};

    ColliderShape shape(const Vector3& scale) const override;
    static void describe(Describe<BoxCollider>& d);
};

}  // namespace engine
