#pragma once
// PlaneCollider: a flat floor of `size` (x by z, centred on the object) whose walking surface is the
// object's local y = 0 plane. It is finite, so the player can walk off its edge and fall; underneath it is a
// slab of kThickness.
#include "engine/physics/collider.h"

namespace engine {

class PlaneCollider : public Collider {
public:
    static constexpr float kThickness = 0.2f;
    Vector2 size{10.0f, 10.0f};

    ColliderShape shape(const Vector3& scale) const override;
    static void describe(Describe<PlaneCollider>& d);
};

}  // namespace engine
