#include "engine/physics/scene_physics.h"

#include "engine/core/scene.h"
#include "engine/physics/player_controller.h"

namespace engine {

void ScenePhysics::step(float deltaTime) {
    Engine& engine = m_engine;
    const MoveInput input = m_input;
    m_input = {};
    if (!engine.hasScene()) return;
    // After frames without physics, what moved meanwhile carries nobody.
    const bool fresh = engine.frameCount() != m_lastStepFrame + 1;
    m_lastStepFrame = engine.frameCount();
    if (PlayerController* player = syncWorld(engine.scene(), fresh))
        PlayerMotion::step(m_world, *player, input, deltaTime);
}

void ScenePhysics::sceneLoaded() {
    m_world.clear();
    if (!m_engine.hasScene()) return;
    syncWorld(m_engine.scene(), true);
}

PlayerController* ScenePhysics::syncWorld(Scene& scene, bool fresh) {
    // The player's own colliders are not in its way.
    PlayerController* player = scene.findFirstObjectOfType<PlayerController>();
    m_world.sync(scene, player ? &player->gameObject() : nullptr, fresh);
    return player;
}

}  // namespace engine
