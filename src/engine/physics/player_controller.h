#pragma once
// PlayerController: marks the player object and carries its movement settings. The physics stage moves it
// (walk, jump, gravity, platforms); with physics off it stays exactly where it is put.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/io/describe.h"

namespace engine {

class PlayerController : public Component {
public:
    float walkSpeed = 3.5f;
    float jumpSpeed = 5.0f;
    float radius = 0.35f;
    float height = 1.7f;

    // Puts the player at a world position, stopping any motion.
    void teleport(const Vector3& position);
    static void describe(Describe<PlayerController>& d);
};

}  // namespace engine
