#pragma once
// PlayerController: marks the player object and carries its movement settings and motion. The player is an
// upright capsule of `radius` and `height` whose centre is the object's position. The physics stage moves it
// (walk, jump, gravity, slopes, riding what it stands on); with physics off it stays exactly where it is
// put. Its look lives on the transforms: yaw on the player's object, pitch on its camera child.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/physics/collider.h"

namespace engine {

class PlayerController : public Component {
public:
    float walkSpeed = 3.5f;  // metres per second at full stick
    float jumpSpeed = 5.0f;  // upward speed at take-off
    float radius = 0.35f;
    float height = 1.7f;       // end to end
    float gravity = 9.81f;     // downward acceleration
    float stepHeight = 0.3f;   // ledges up to this are walked onto
    float slopeLimit = 45.0f;  // degrees; steeper ground is a wall to walk into and slides off underfoot

    // Puts the player at a world position, stopping any motion and forgetting what it stood on.
    void teleport(const Vector3& position);
    // Turns the player about the world's up axis and tilts its camera (the first Camera below it), the
    // tilt kept within ±kMaxPitch degrees.
    void turn(float yawDegrees, float pitchDegrees);
    float yaw() const;  // degrees; 0 faces +z, 90 faces +x

    Vector3 velocity() const { return m_velocity; }
    bool grounded() const { return m_grounded; }
    // What the player stands on, if anything.
    Collider* ground() const { return m_ground.get(); }

    static constexpr float kMaxPitch = 85.0f;
    static void describe(Describe<PlayerController>& d);

private:
    friend class PlayerMotion;
    Vector3 m_velocity{0.0f};
    bool m_grounded = false;
    Ref<Collider> m_ground;
};

}  // namespace engine
