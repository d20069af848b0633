#pragma once
// ScenePhysics: a host's player physics on Bullet. Each step it brings the collision world up to date with
// the scene's colliders and moves the scene's player (its first PlayerController) with that frame's input.
// A new scene rebuilds the world from the new scene's colliders. While the host has physics off nothing is
// stepped, so the player stays exactly where it is put; the step after that starts from there.
#include <cstdint>

#include "engine/core/engine.h"
#include "engine/core/ports.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/player_motion.h"

namespace engine {

class ScenePhysics : public PlayerPhysics {
public:
    explicit ScenePhysics(Engine& engine) : m_engine(engine) {}

    void step(float deltaTime) override;
    // Holds until the next step, which uses it once.
    void setMoveInput(const Vector2& walk, bool jump) override { m_input = {walk, jump}; }
    void sceneLoaded() override;

    const PhysicsWorld& world() const { return m_world; }

private:
    // Brings the world up to date with the scene; returns the player it moves, if there is one.
    PlayerController* syncWorld(Scene& scene, bool fresh);

    Engine& m_engine;
    PhysicsWorld m_world;
    MoveInput m_input;
    std::uint64_t m_lastStepFrame = 0;
};

}  // namespace engine
