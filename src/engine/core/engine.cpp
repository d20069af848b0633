#include "engine/core/engine.h"

#include <cassert>

#include "engine/core/log.h"

namespace engine {

namespace {
Engine* s_current = nullptr;
}

Engine::Engine() : m_previous(s_current) {
    s_current = this;
}

Engine::~Engine() {
    m_scene.reset();
    s_current = m_previous;
}

Engine& Engine::current() {
    assert(s_current && "no engine running");
    return *s_current;
}

bool Engine::exists() {
    return s_current != nullptr;
}

void Engine::setStage(FrameStage stage, std::function<void()> run) {
    m_stages[static_cast<int>(stage)] = std::move(run);
}

void Engine::runStage(FrameStage stage) {
    if (auto& run = m_stages[static_cast<int>(stage)]) run();
}

bool Engine::loadSceneNow(const std::string& name) {
    if (!m_factory) {
        Log::error("Scene '" + name + "' couldn't be loaded: no scene source is set up");
        return false;
    }
    std::unique_ptr<Scene> next = m_factory(name);
    if (!next) return false;
    switchTo(std::move(next));
    return true;
}

void Engine::requestLoad(const std::string& name) {
    if (m_pendingLoad) {
        Log::warning("Scene load '" + name + "' ignored: '" + *m_pendingLoad +
                     "' was already requested this frame");
        return;
    }
    m_pendingLoad = name;
}

void Engine::switchTo(std::unique_ptr<Scene> next) {
    // The old scene's pending calls vanish with it; statics are untouched.
    m_scheduler.clear();
    m_scene.reset();
    m_scene = std::move(next);
    m_scheduler.setClock(m_time, m_frameCount);
    m_scene->activate();
    runStage(FrameStage::SceneLoaded);
}

void Engine::frame(float deltaTime) {
    ++m_frameCount;
    m_deltaTime = deltaTime;
    m_time += deltaTime;
    m_unscaledTime = m_unscaledClock ? m_unscaledClock() : m_unscaledTime + deltaTime;
    m_scheduler.setClock(m_time, m_frameCount);

    // Start first: a click in the first frame after a load must meet components whose start code has
    // already run, or that code would undo what the click did. Components enabled by input or physics
    // start in the second pass, before their first update.
    if (m_scene) m_scene->runStarts();
    runStage(FrameStage::Input);
    runStage(FrameStage::Physics);
    if (m_scene) {
        m_scene->runStarts();
        m_scene->runUpdates();
    }
    m_scheduler.runDue(m_time, m_frameCount);
    runStage(FrameStage::Render);

    if (m_scene) m_scene->flushDestroyed();
    if (m_pendingLoad) {
        const std::string name = std::move(*m_pendingLoad);
        m_pendingLoad.reset();
        loadSceneNow(name);
    }
}

}  // namespace engine
