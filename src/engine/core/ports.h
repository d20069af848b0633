#pragma once
// Ports: what the stages a host plugs in offer it. Core declares them so that the layers implementing them
// (render, physics, audio) depend on core alone, and the app, which assembles a launch, joins the two.
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

// What the GPU renderer offers the host: a frame of the current scene, and a picture of the last one.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void renderFrame() = 0;
    virtual bool screenshot(const std::string& pngPath) = 0;
    // Why no picture can come out right (the engine's own shaders missing), or empty when all is there.
    virtual std::string cannotDraw() { return ""; }
    // Makes the renderer's device the one render objects use until the returned token goes: the host holds
    // one around everything its engine runs (engine.h's run scope), so what its scenes create on the GPU
    // stays on its own device.
    virtual std::shared_ptr<void> enter() { return nullptr; }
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

}  // namespace engine
