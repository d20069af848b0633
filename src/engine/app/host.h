#pragma once
// Host: one running game, the way the command line, the scenario runner and tests drive it. A fresh Host
// is a fresh launch: statics back at their launch values, no quit requested, no frame cap. Optional
// stages plug in the window, input, physics and GPU rendering; without them the game runs as pure logic.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/ports.h"

namespace engine {

class PlayerController;

class Host {
public:
    Host();
    ~Host();

    Engine& engine() { return m_engine; }
    bool launch(const std::string& firstScene = "Start");
    // The first engine log line of this launch (the log is process-wide; a scenario looks from here on).
    std::size_t logStart() const { return m_logStart; }
    void frame(float deltaTime);

    // Work to do in the input stage of the next frame (clicks, typing, slider moves).
    void queueInput(std::function<void()> action) { m_pendingInput.push_back(std::move(action)); }

    void setRenderer(std::unique_ptr<FrameRenderer> renderer) { m_renderer = std::move(renderer); }
    FrameRenderer* renderer() { return m_renderer.get(); }
    // On demand: frames are rendered only when a picture is taken (scripted runs), not in every frame.
    void setRenderOnDemand(bool onDemand) { m_renderOnDemand = onDemand; }
    bool renderOnDemand() const { return m_renderOnDemand; }
    void setPhysics(std::unique_ptr<PlayerPhysics> physics) { m_physics = std::move(physics); }
    PlayerPhysics* physics() { return m_physics.get(); }
    void setAudio(std::unique_ptr<AudioOutput> audio) { m_audio = std::move(audio); }
    AudioOutput* audio() { return m_audio.get(); }
    // Off: the player stays exactly where it is put. Lasts across scene loads.
    void setPhysicsEnabled(bool enabled) { m_physicsEnabled = enabled; }
    bool physicsEnabled() const { return m_physicsEnabled; }

    // The player of the current scene: the first PlayerController, else the object named "Player".
    GameObject* player();

private:
    std::size_t m_logStart;
    Engine m_engine;
    std::vector<std::function<void()>> m_pendingInput;
    std::unique_ptr<FrameRenderer> m_renderer;
    bool m_renderOnDemand = false;
    std::unique_ptr<PlayerPhysics> m_physics;
    std::unique_ptr<AudioOutput> m_audio;
    bool m_physicsEnabled = true;
};

// The headless GPU renderer for a host's scripted pictures, or null with `error` set.
std::unique_ptr<FrameRenderer> createHeadlessRenderer(Host& host, std::string& error);
// The player physics every host gets unless the app sets another.
std::unique_ptr<PlayerPhysics> createPhysics(Host& host);

}  // namespace engine
