#pragma once
// Collider: the solid shape of a level object for the player physics. Every active, enabled collider is in
// the world and follows its object's transform each physics step, so a collider on an object that an
// Animator or a script moves is a moving (kinematic) one and carries a player standing on it; the others
// never move and are static. Hidden objects and disabled colliders are left out until shown again.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/math.h"

namespace engine {

// A collider's shape at the object's current scale, in the object's (rotated) frame.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, Heightfield };
    Kind kind = Kind::Box;
    Vector3 center{0.0f};        // offset from the object's origin
    Vector3 halfExtents{0.0f};   // Box
    float radius = 0.0f;         // Sphere, Capsule
    float height = 0.0f;         // Capsule: end to end, along the object's up axis
    int resolution = 0;          // Heightfield: samples per side
    Vector2 cellSize{0.0f};      // Heightfield: spacing of the samples along x and z
    std::vector<float> heights;  // Heightfield: heights above the origin, rows along +z of samples along +x

    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    Vector3 center{0.0f};  // offset of the shape from the object's origin, in the object's frame

    // The shape at `scale` (the object's world scale).
    virtual ColliderShape shape(const Vector3& scale) const = 0;
    // Why the collider's values make no shape, or empty when they do.
    virtual std::string problem() const;
    static void describe(Describe<Collider>& d);
};

}  // namespace engine
