#include "engine/physics/scene_physics.h"

#include "engine/core/scene.h"
#include "engine/physics/player_controller.h"

namespace engine {

namespace {
// Every host gets this physics unless the app sets another.
[[maybe_unused]] const bool s_registered = [] {
    setPhysicsFactory([](Host& host) { return std::make_unique<ScenePhysics>(host); });
    return true;
}();
}  // namespace

void ScenePhysics::step(float deltaTime) {
    Engine& engine = m_host.engine();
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
    if (!m_host.engine().hasScene()) return;
    syncWorld(m_host.engine().scene(), true);
}

PlayerController* ScenePhysics::syncWorld(Scene& scene, bool fresh) {
    // The player's own colliders are not in its way.
    PlayerController* player = scene.findFirstObjectOfType<PlayerController>();
    m_world.sync(scene, player ? &player->gameObject() : nullptr, fresh);
    return player;
}

}  // namespace engine
