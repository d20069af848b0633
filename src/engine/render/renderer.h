#pragma once
// Renderer: the GPU side of a running game. It owns the device, renders every enabled camera of the current
// scene by depth into a linear frame, encodes it into the device's default target (post_processing.h), draws
// the overlay (UI) on top and advances the rendered-frame count once per frame. Pictures come from the last
// frame shown.
//
// The renderer owns the render context of its device (render_context.h) and makes it current for all it
// does; renderers may live side by side, each with its own device objects. The app layer makes the device
// of the backend a launch chose and hands it over (engine/app/backends.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/device.h"
#include "engine/render/pipeline.h"
#include "engine/render/render_context.h"

namespace engine {
class FrameRenderer;
class PostProcessing;
class RenderTexture;
}  // namespace engine

namespace engine::render {

class Renderer {
public:
    explicit Renderer(std::unique_ptr<Device> device, int width = 1280, int height = 720);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The newest renderer alive.
    static Renderer* current();

    RenderContext& context() { return m_context; }
    Device& device() { return m_context.device(); }
    void setSize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // One frame of the current scene (Engine::current()): cameras by depth, sRGB encode, overlay, present.
    void renderFrame();
    // Off: frames are drawn as ever but not presented, so a window goes on showing the last frame it was
    // given (frames rendered only to be timed).
    void setPresenting(bool presenting) { m_presenting = presenting; }
    // The pixels of the last frame, RGBA8, rows from the bottom.
    std::vector<std::uint8_t> readFrame();
    // Writes the last frame as a PNG; false (and a logged line) when it cannot.
    bool screenshot(const std::string& path);
    // Why no picture can come out right, or empty: the engine's own shaders must have loaded.
    std::string cannotDraw();

    // Drawn over the encoded frame each frame (the UI), with the default target bound; sizes in pixels.
    void setOverlay(std::function<void(int width, int height)> overlay) { m_overlay = std::move(overlay); }

    // Renders with only a clear of the frame and a plain encode, whatever scene is loaded (the cost of an
    // empty frame, for benchmarks).
    void renderEmptyFrame();

private:
    void encodeAndPresent(const PostProcessing* post);
    void clearFrame();
    void makeFrame();

    RenderContext m_context;  // first: goes last, after everything below gave its handles back
    int m_width;
    int m_height;
    std::unique_ptr<RenderTexture> m_frame;  // the 3D image, at the quality's render scale
    float m_frameScale = 1.0f;
    bool m_presenting = true;
    std::function<void(int, int)> m_overlay;
};

// The renderer as a host drives it (engine/core/ports.h), owning it.
std::unique_ptr<FrameRenderer> hostRenderer(std::unique_ptr<Renderer> renderer);

}  // namespace engine::render
