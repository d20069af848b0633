#pragma once
// Engine: one per launch (tests make a fresh one each). Holds the current scene, the scheduler, the
// clock and the pending scene load, and runs one frame in the fixed order:
//   time, start, input, physics, start (of what input or physics enabled), update, delayed calls,
//   render, end of frame (destroy, scene load).
// Input, physics and rendering are stages the app layer plugs in; without them a frame is pure logic.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/scheduler.h"

namespace engine {

enum class FrameStage { Input, Physics, Render, SceneLoaded };

class Engine {
public:
    // Makes a scene by name, or returns null after logging why it cannot (unknown name, bad file).
    using SceneFactory = std::function<std::unique_ptr<Scene>(const std::string& name)>;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that scripts and the services (Time, SceneManager) reach: the one running a frame or a
    // load, else the newest alive. Each frame and load runs as current, so hosts that live side by side
    // (tests) each see their own clock and scene, whatever order they were made or are destroyed in.
    static Engine& current();
    static bool exists();

    // Makes `engine` the current one for a scope, for work on it outside its frames (a picture taken on
    // demand).
    class Running {
    public:
        explicit Running(Engine& engine);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        Engine* m_outer;
        std::shared_ptr<void> m_scope;
    };

    // What else is current while this engine runs (a host's render device): called as each frame, load or
    // Running scope begins; what it returns is dropped as that scope ends.
    void setRunScope(std::function<std::shared_ptr<void>()> enter) { m_runScope = std::move(enter); }

    void setSceneFactory(SceneFactory factory) { m_factory = std::move(factory); }
    void setStage(FrameStage stage, std::function<void()> run);

    // Loads at once (launch, tests). Returns false if the factory refused; the current scene stays.
    bool loadSceneNow(const std::string& name);
    // A script's request: takes effect at the end of this frame. The first request of a frame wins.
    void requestLoad(const std::string& name);
    const std::optional<std::string>& pendingLoad() const { return m_pendingLoad; }

    bool hasScene() const { return m_scene != nullptr; }
    Scene& scene() { return *m_scene; }
    Scheduler& scheduler() { return m_scheduler; }

    // Runs one frame of `deltaTime` seconds of game time.
    void frame(float deltaTime);

    // Clock, read through engine::Time.
    float deltaTime() const { return m_deltaTime; }
    double time() const { return m_time; }
    double unscaledTime() const { return m_unscaledTime; }
    std::uint64_t frameCount() const { return m_frameCount; }
    std::uint64_t renderedFrameCount() const { return m_renderedFrameCount; }
    void advanceRenderedFrameCount() { ++m_renderedFrameCount; }
    // Real seconds since launch; by default the sum of frame times (deterministic), play mode sets a clock.
    void setUnscaledClock(std::function<double()> clock) { m_unscaledClock = std::move(clock); }

private:
    void switchTo(std::unique_ptr<Scene> next);
    void runStage(FrameStage stage);

    SceneFactory m_factory;
    std::function<std::shared_ptr<void>()> m_runScope;
    std::function<void()> m_stages[4];
    std::unique_ptr<Scene> m_scene;
    Scheduler m_scheduler;
    std::optional<std::string> m_pendingLoad;
    float m_deltaTime = 0.0f;
    double m_time = 0.0;
    double m_unscaledTime = 0.0;
    std::function<double()> m_unscaledClock;
    std::uint64_t m_frameCount = 0;
    std::uint64_t m_renderedFrameCount = 0;
};

}  // namespace engine
