/*
 * Walks the player to a target and reports why if it fails. walkPlayer() loops over whole host
 * frames: it looks up player and target, tests arrival and then the time limit, asks
 * WalkSteering::next() for the controls and queues them for the input stage of the frame it runs
 * next. The steering remembers how long the player has been blocked, so each walk has its own.
 * Distances ignore height, so a target above or below counts as reached.
 */
#include "engine/app/player_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/app/host.h"
#include "engine/core/format.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/player_controller.h"

namespace engine {

namespace {

// Brings an angle into -180 up to but not including 180, so the player turns the shorter way: 270
// becomes -90, and -190 becomes 170. fmod keeps the sign of its input, hence the added 360.
float wrapDegrees(float degrees) {
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    return (degrees < 0.0f ? degrees + 360.0f : degrees) - 180.0f;
}

std::string where(const Vector3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return text;
}

std::string seconds(float s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

}  // namespace

WalkSteering::Controls WalkSteering::next(const PlayerController& player, const Vector3& target,
                                          float deltaTime) {
    Controls controls;
    const Vector3 position = player.transform().position();
    const float distance = horizontalDistance(position, target);
    // Exactly on the target there is no heading to take, so nothing is pressed.
    if (distance <= 0.0f) return controls;
    // x comes before z because yaw 0 faces +z and 90 faces +x.
    const float heading = glm::degrees(std::atan2(target.x - position.x, target.z - position.z));
    const float error = wrapDegrees(heading - player.yaw());
    const float maxTurn = kTurnSpeed * deltaTime;
    // At 0.02 s a frame the most is 7.2 degrees. An error of 90 leaves 82.8, too far off to walk;
    // an error of 5 is turned away at once.
    controls.turn = std::clamp(error, -maxTurn, maxTurn);
    const float left = std::abs(error - controls.turn);
    const float push = left < kFacing ? std::cos(glm::radians(left)) : 0.0f;
    // The push is forward only. Facing the target it is full from 0.8 away and 0.75 at 0.6; with
    // 45 degrees still to turn it is cut to 0.71 of that.
    controls.walk = {0.0f, push * std::min(1.0f, distance / kEaseRadius)};

    const float asked = controls.walk.y * player.walkSpeed;
    const Vector3 v = player.velocity();
    // Vertical speed is left out, since falling or jumping is no headway.
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    // With a walk speed of 4, a full push counts as blocked below a speed of 1. A push of half or
    // less never counts, so easing off near the target is not taken for an obstacle.
    const bool blocked = asked > 0.5f * player.walkSpeed && speed < 0.25f * asked;
    // One frame with headway starts the count again. At 0.02 s a frame, the 13th blocked frame in
    // a row brings the jump.
    m_blocked = blocked ? m_blocked + deltaTime : 0.0f;
    if (m_blocked >= kBlockedTime && player.grounded()) {
        controls.jump = true;
        // Restarting the count spaces the jumps at least kBlockedTime apart; in the air it is left
        // to grow, so the jump can come on landing.
        m_blocked = 0.0f;
    }
    return controls;
}

float WalkSteering::horizontalDistance(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

float WalkSteering::timeLimit(float distance, float walkSpeed) {
    // A distance of 12 at speed 4 allows 5 + 9 = 14 s. A speed of 0 leaves the 5 s and avoids the
    // division.
    return 5.0f + (walkSpeed > 0.0f ? 3.0f * distance / walkSpeed : 0.0f);
}

std::string walkPlayer(Host& host, GameObject& target, const std::string& targetName, float frameTime) {
    PlayerPhysics* physics = host.physics();
    if (!physics) return "walk: player physics is not available in this build";
    if (!host.physicsEnabled()) return "expected physics on to walk to " + targetName + ", got physics off";
    GameObject* object = host.player();
    PlayerController* controller = object ? object->getComponent<PlayerController>() : nullptr;
    if (!controller)
        return "expected a player with a PlayerController in scene " + target.scene().name() + ", got " +
               (object ? "'" + object->path() + "' without one" : std::string("none"));

    // Held as references that turn null, not as pointers, because any frame may destroy either
    // object or reload the scene.
    const Ref<PlayerController> player(controller);
    const Ref<GameObject> goal(&target);
    Vector3 aim = target.transform().position();
    // Set once from the starting distance; a target that moves away does not extend it.
    const float limit = WalkSteering::timeLimit(
        WalkSteering::horizontalDistance(controller->transform().position(), aim), controller->walkSpeed);
    Vector3 at = controller->transform().position();
    WalkSteering steering;
    for (long long frame = 0;; ++frame) {
        // Multiplied from the frame count instead of summed, so rounding errors do not pile up.
        // This is game time, whatever the real time taken.
        const float elapsed = static_cast<float>(frame) * frameTime;
        PlayerController* walker = player.get();
        if (!walker)
            return "expected the player to reach " + targetName + " " + where(aim) +
                   ", got the player gone at " + where(at) + " after " + seconds(elapsed) +
                   " (scene reloaded)";
        // A target the game removes on arrival (a pickup) is walked to where it was.
        if (GameObject* moving = goal.get()) aim = moving->transform().position();
        at = walker->transform().position();
        const float away = WalkSteering::horizontalDistance(at, aim);
        // Tested before the time limit, so arriving with the last allowed frame succeeds, and a
        // player already there returns without running a frame.
        if (away < WalkSteering::kArrivalRadius) return "";
        if (elapsed >= limit) {
            char distance[32];
            std::snprintf(distance, sizeof distance, "%.2f", away);
            return "expected the player within " + toText(WalkSteering::kArrivalRadius) + " of " +
                   targetName + " " + where(aim) + " in " + seconds(limit) + ", got " + where(at) + ", " +
                   distance + " away";
        }
        const WalkSteering::Controls controls = steering.next(*walker, aim, frameTime);
        // Captures copies and looks the player up again, as it may be gone by the time the input
        // stage runs.
        host.queueInput([player, physics, controls] {
            if (PlayerController* p = player.get()) p->turn(controls.turn, 0.0f);
            physics->setMoveInput(controls.walk, controls.jump);
        });
        host.frame(frameTime);
    }
}

}  // namespace engine
