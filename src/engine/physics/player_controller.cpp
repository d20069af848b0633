/*
 * Places the player and turns its view directly on the transforms. Yaw goes to the player's object
 * and pitch to a camera below it, so looking up or down leaves the player itself upright.
 */
#include "engine/physics/player_controller.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace engine {

void PlayerController::teleport(const Vector3& position) {
    transform().setPosition(position);
    // The old ground is forgotten too, or its next movement would carry the player along from the
    // new place.
    m_velocity = Vector3(0.0f);
    m_grounded = false;
    m_ground = Ref<Collider>();
}

void PlayerController::turn(float yawDegrees, float pitchDegrees) {
    if (yawDegrees != 0.0f)
        transform().setRotation(angleAxis(yawDegrees, {0, 1, 0}) * transform().rotation());
    if (pitchDegrees == 0.0f) return;
    Camera* camera = gameObject().getComponentInChildren<Camera>();
    // A camera on the player's own object is left alone, since pitching it would tilt the player.
    if (!camera || &camera->gameObject() == &gameObject()) return;
    Transform& eye = camera->transform();
    Vector3 euler = eye.localEulerAngles();
    // Angles above 180 are read as negative before clamping: 350 becomes -10, and a further -80
    // stops at -85.
    const float pitch = euler.x > 180.0f ? euler.x - 360.0f : euler.x;
    euler.x = std::clamp(pitch + pitchDegrees, -kMaxPitch, kMaxPitch);
    eye.setLocalEulerAngles(euler);
}

float PlayerController::yaw() const {
    return transform().eulerAngles().y;
}

void PlayerController::describe(Describe<PlayerController>& d) {
    d.field("walkSpeed", &PlayerController::walkSpeed).min(0);
    d.field("jumpSpeed", &PlayerController::jumpSpeed).min(0);
    d.field("radius", &PlayerController::radius).min(0.01);
    d.field("height", &PlayerController::height).min(0.1);
    d.field("gravity", &PlayerController::gravity).min(0);
    d.field("stepHeight", &PlayerController::stepHeight).min(0);
    d.field("slopeLimit", &PlayerController::slopeLimit).min(0);
}

}  // namespace engine
