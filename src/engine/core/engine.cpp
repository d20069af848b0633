#include "engine/core/engine.h"

#include <cassert>
#include <vector>

#include "engine/core/log.h"

namespace engine {

namespace {
// The engines alive, oldest first, and the one running a frame or a load, if any.
std::vector<Engine*>& liveEngines() {
    static std::vector<Engine*> engines;
    return engines;
}
Engine* s_running = nullptr;
}  // namespace

Engine::Engine() {
    liveEngines().push_back(this);
}

Engine::~Engine() {
    {
        // What the scene's components do as they are destroyed, they do in this engine.
        Running running(*this);
        m_scene.reset();
    }
    std::erase(liveEngines(), this);
}

Engine::Running::Running(Engine& engine) : m_outer(s_running) {
    s_running = &engine;
    if (engine.m_runScope) m_scope = engine.m_runScope();
}

Engine::Running::~Running() {
    m_scope.reset();
    s_running = m_outer;
}

Engine& Engine::current() {
    assert(exists() && "no engine running");
    return s_running ? *s_running : *liveEngines().back();
}

bool Engine::exists() {
    return s_running || !liveEngines().empty();
}

void Engine::setStage(FrameStage stage, std::function<void()> run) {
    m_stages[static_cast<int>(stage)] = std::move(run);
}

void Engine::runStage(FrameStage stage) {
    if (auto& run = m_stages[static_cast<int>(stage)]) run();
}

bool Engine::loadSceneNow(const std::string& name) {
    Running running(*this);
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
    Running running(*this);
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
