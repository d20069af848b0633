#include "engine/physics/player_controller.h"

#include "engine/core/transform.h"

namespace engine {

void PlayerController::teleport(const Vector3& position) {
    transform().setPosition(position);
}

void PlayerController::describe(Describe<PlayerController>& d) {
    d.field("walkSpeed", &PlayerController::walkSpeed).min(0);
    d.field("jumpSpeed", &PlayerController::jumpSpeed).min(0);
    d.field("radius", &PlayerController::radius).min(0.01);
    d.field("height", &PlayerController::height).min(0.1);
}
YINGLING_COMPONENT_NAMED(PlayerController, PlayerController);

}  // namespace engine
