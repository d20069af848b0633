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

namespace engine {

class PlayerController;

// What the GPU renderer offers the host: a frame of the current scene, and a picture of the last one.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void renderFrame() = 0;
    virtual bool screenshot(const std::string& pngPath) = 0;
};

// What player physics offers the host.
class PlayerPhysics {
public:
    virtual ~PlayerPhysics() = default;
    virtual void step(float deltaTime) = 0;
    // Input for one frame: walk direction in the player's frame (x right, y forward, each -1..1), jump.
    virtual void setMoveInput(const Vector2& walk, bool jump) = 0;
    virtual void sceneLoaded() = 0;
};

// What the sound output offers the host: each frame's sound, mixed from the scene's sources after the
// frame's scripts, and a look at a newly loaded scene's clips.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void mixFrame(float deltaTime) = 0;
    virtual void sceneLoaded() = 0;
};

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

// Makes the GPU renderer for a host, or returns null and sets `error`. Supplied by the rendering layer.
using RendererFactory = std::function<std::unique_ptr<FrameRenderer>(Host&, std::string& error)>;
void setHeadlessRendererFactory(RendererFactory factory);
std::unique_ptr<FrameRenderer> createHeadlessRenderer(Host& host, std::string& error);

using PhysicsFactory = std::function<std::unique_ptr<PlayerPhysics>(Host&)>;
void setPhysicsFactory(PhysicsFactory factory);
std::unique_ptr<PlayerPhysics> createPhysics(Host& host);

}  // namespace engine
