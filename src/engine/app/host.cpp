/*
 * Connects the engine's frame stages to the queued input, physics, renderer and audio, where the
 * last three may be absent. The constructor installs callbacks that look these parts up each time
 * they run, so a part set after construction is picked up without further wiring.
 */
#include "engine/app/host.h"

#include "engine/app/backends.h"
#include "engine/app/game_controls.h"
#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/player_controller.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_renderer.h"

namespace engine {

std::unique_ptr<FrameRenderer> createHeadlessRenderer(Host&, std::string& error) {
    auto renderer = makeHeadlessRenderer(1280, 720, error);
    if (!renderer) return nullptr;
    // Attached before the renderer is handed over, since the move on the next line gives up
    // ownership.
    ui::attachUserInterface(*renderer, &GameControls::playerPresent);
    return render::hostRenderer(std::move(renderer));
}

std::unique_ptr<PlayerPhysics> createPhysics(Host& host) {
    return std::make_unique<ScenePhysics>(host.engine());
}

// m_logStart is declared before m_engine, so lines logged while the engine is built or the statics
// are reset belong to this launch.
Host::Host() : m_logStart(Log::lines().size()) {
    ClassRegistry::restoreLaunchValues();
    Application::resetForLaunch();
    m_engine.setSceneFactory([](const std::string& name) { return SceneLoader::byName(name); });
    m_engine.setRunScope([this] { return m_renderer ? m_renderer->enter() : nullptr; });
    m_engine.setStage(FrameStage::Input, [this] {
        // Moved out first, so an action that queues more input adds it to the next frame and does
        // not change the list being walked.
        auto actions = std::move(m_pendingInput);
        m_pendingInput.clear();
        for (auto& action : actions) action();
    });
    m_engine.setStage(FrameStage::Physics, [this] {
        if (m_physics && m_physicsEnabled) m_physics->step(m_engine.deltaTime());
    });
    m_engine.setStage(FrameStage::Render, [this] {
        if (m_renderer && !m_renderOnDemand) m_renderer->renderFrame();
        // Mixed even when no picture is drawn, so sound follows game time in runs that render on
        // demand.
        if (m_audio) m_audio->mixFrame(m_engine.deltaTime());
    });
    m_engine.setStage(FrameStage::SceneLoaded, [this] {
        if (m_physics) m_physics->sceneLoaded();
        if (m_audio) m_audio->sceneLoaded();
    });
}

Host::~Host() {
    // The renderer goes before the engine and its scene; what the scene then releases finds its device
    // gone, which took everything back.
    m_engine.setRunScope(nullptr);
}

bool Host::launch(const std::string& firstScene) {
    return m_engine.loadSceneNow(firstScene);
}

void Host::frame(float deltaTime) {
    m_engine.frame(deltaTime);
}

GameObject* Host::player() {
    if (!m_engine.hasScene()) return nullptr;
    Scene& scene = m_engine.scene();
    if (auto* controller = scene.findFirstObjectOfType<PlayerController>()) return &controller->gameObject();
    return scene.find("Player");
}

}  // namespace engine
