#pragma once
// TerrainCollider: a height field. `resolution` × `resolution` samples (`heights`, 0 to 1, rows along +z of
// samples along +x) spread over `size.x` by `size.z` from the object's origin (its corner), a sample of 1
// standing `size.y` above the origin. Slopes steeper than the player's slope limit cannot be walked up.
#include "engine/physics/collider.h"

namespace engine {

class TerrainCollider : public Collider {
public:
    Vector3 size{10.0f, 1.0f, 10.0f};
    int resolution = 2;
    std::vector<float> heights{0.0f, 0.0f, 0.0f, 0.0f};

    ColliderShape shape(const Vector3& scale) const override;
    std::string problem() const override;
    static void describe(Describe<TerrainCollider>& d);
};

}  // namespace engine
