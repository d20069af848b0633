#pragma once
// Walking the player to an object with the controls a person has (the scenario runner's `walk`): every
// frame, in the input stage, turn toward the target at most kTurnSpeed degrees a second, push the stick
// forward as far as the heading allows (easing off close by), and jump when walking is blocked for a moment
// (a low obstacle). The same physics as play moves the player.
#include <string>

#include "engine/core/math.h"

namespace engine {

class GameObject;
class Host;
class PlayerController;

class WalkSteering {
public:
    static constexpr float kArrivalRadius = 0.4f;  // horizontal distance that counts as there
    static constexpr float kTurnSpeed = 360.0f;    // degrees a second
    static constexpr float kFacing = 60.0f;        // walks only with the heading off by less than this
    static constexpr float kEaseRadius = 0.8f;     // slows down within this, so it does not overshoot
    static constexpr float kBlockedTime = 0.25f;   // seconds without headway before it jumps

    struct Controls {
        float turn = 0.0f;  // degrees of yaw this frame
        Vector2 walk{0.0f};
        bool jump = false;
    };
    Controls next(const PlayerController& player, const Vector3& target, float deltaTime);

    static float horizontalDistance(const Vector3& a, const Vector3& b);
    // The game time a walk of `distance` may take: generous for turning, hops and sliding along walls.
    static float timeLimit(float distance, float walkSpeed);

private:
    float m_blocked = 0.0f;
};

// Walks the host's player to `target` one frame of `frameTime` at a time. Returns an empty string on
// arrival, else the failure: the position reached, the target and the time allowed.
std::string walkPlayer(Host& host, GameObject& target, const std::string& targetName, float frameTime);

}  // namespace engine
