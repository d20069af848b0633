#pragma once
// PlayerMotion: one physics step of the player's capsule against a PhysicsWorld. A kinematic character:
// the capsule is swept, never simulated, so it cannot pass through walls at any speed.
//   - riding: whatever the player stood on moved since the last step; the player moves (and turns) with it;
//   - walking: along the ground relative to the player's yaw, sliding along walls and up walkable slopes,
//     onto ledges up to `stepHeight`, kept on the ground when walking down;
//   - jumping and falling: under `gravity`, landing on ground no steeper than `slopeLimit`, sliding off
//   steeper.
#include "engine/core/math.h"

namespace engine {

class PhysicsWorld;
class PlayerController;

// The controls of one frame: walk direction in the player's frame (x right, y forward, each -1..1), jump.
struct MoveInput {
    Vector2 walk{0.0f};
    bool jump = false;
};

class PlayerMotion {
public:
    static constexpr float kMaxSubstep = 1.0f / 60.0f;  // long frames are split, so jumps land alike
    static constexpr float kMaxFallSpeed = 50.0f;

    static void step(const PhysicsWorld& world, PlayerController& player, const MoveInput& input,
                     float deltaTime);

private:
    static void substep(const PhysicsWorld& world, PlayerController& player, Vector3& position,
                        const Vector3& walk, float seconds);
};

}  // namespace engine
