#include "engine/render/renderer.h"

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/ports.h"
#include "engine/render/camera.h"
#include "engine/render/frame_state.h"
#include "engine/render/pipeline.h"
#include "engine/render/post_processing.h"
#include "engine/render/profiler.h"
#include "engine/render/render_callbacks.h"
#include "engine/render/render_quality.h"
#include "engine/render/stb.h"
#include "engine/render/texture.h"

namespace engine::render {

namespace {
// Cameras draw over one another in depth order, each over the whole frame; one that a later camera's clear
// paints over entirely can be left out, unless something of it runs besides its picture: a command buffer,
// or a script on its object called back as it renders.
bool hiddenUnderLaterCamera(const std::vector<Camera*>& cameras, std::size_t index) {
    const Camera& camera = *cameras[index];
    if (camera.targetTexture() || camera.hasCommandBuffers()) return false;
    for (const auto& component : camera.gameObject().components())
        if (dynamic_cast<const RenderCallbacks*>(component.get())) return false;
    for (std::size_t later = index + 1; later < cameras.size(); ++later)
        if (!cameras[later]->targetTexture() && clearsWholeImage(*cameras[later])) return true;
    return false;
}

// Alive, oldest first.
std::vector<Renderer*>& liveRenderers() {
    static std::vector<Renderer*> renderers;
    return renderers;
}
}  // namespace

Renderer::Renderer(std::unique_ptr<Device> device, int width, int height)
    : m_context(std::move(device)), m_width(std::max(1, width)), m_height(std::max(1, height)) {
    liveRenderers().push_back(this);
    const RenderContext::Running running(m_context);
    setSize(m_width, m_height);
}

Renderer::~Renderer() {
    // The members give their handles back to this device as they go, and the context goes last with what it
    // keeps; render objects that outlive it make theirs again on the next context they are used on.
    std::erase(liveRenderers(), this);
}

Renderer* Renderer::current() {
    return liveRenderers().empty() ? nullptr : liveRenderers().back();
}

void Renderer::setSize(int width, int height) {
    const RenderContext::Running running(m_context);
    width = std::max(1, width);
    height = std::max(1, height);
    if (m_frame && width == m_width && height == m_height) return;
    m_width = width;
    m_height = height;
    device().setBackbufferSize(m_width, m_height);
    makeFrame();
}

void Renderer::makeFrame() {
    m_frameScale = qualitySettings().renderScale;
    const auto scaled = [this](int size) {
        return std::max(1, int(std::lround(float(size) * m_frameScale)));
    };
    m_frame = std::make_unique<RenderTexture>(scaled(m_width), scaled(m_height), 0, TextureFormat::RGBA16F);
    m_frame->setName("Frame");
    // Stretched over the window by the encode: smoothly when smaller, texel for pixel when not.
    if (m_frameScale != 1.0f) m_frame->setFilterMode(FilterMode::Bilinear);
    m_frame->create();
    setFrameTarget(m_frame.get());
}

void Renderer::renderFrame() {
    const RenderContext::Running running(m_context);
    FrameProfiler& profiler = FrameProfiler::instance();
    profiler.beginFrame();
    if (qualitySettings().renderScale != m_frameScale) makeFrame();
    collectTemporaries();
    std::vector<Camera*> cameras;
    for (Camera* camera : Camera::allCameras())
        if (camera && !camera->isDestroyed() && camera->isActiveAndEnabled()) cameras.push_back(camera);
    // A camera that clears hands the frame an image with every pixel drawn, so when the first camera to
    // draw into the frame is one, clearing the frame first would be undone unseen.
    const auto first =
        std::find_if(cameras.begin(), cameras.end(), [](const Camera* c) { return !c->targetTexture(); });
    if (first == cameras.end() || !clearsWholeImage(**first)) clearFrame();
    for (std::size_t i = 0; i < cameras.size(); ++i)
        if (!hiddenUnderLaterCamera(cameras, i)) renderCamera(*cameras[i], nullptr, {});
    encodeAndPresent(PostProcessing::current());
    profiler.endFrame();
}

void Renderer::renderEmptyFrame() {
    const RenderContext::Running running(m_context);
    collectTemporaries();
    clearFrame();
    encodeAndPresent(nullptr);
}

void Renderer::clearFrame() {
    bindTarget(m_frame.get());
    device().clear(true, Color(0.0f, 0.0f, 0.0f, 1.0f), false, 1.0f);
}

void Renderer::encodeAndPresent(const PostProcessing* post) {
    {
        const ProfileScope profile(stage::kPostProcessing);
        encodeFrame(*m_frame, post);
    }
    if (m_overlay) {
        const ProfileScope profile(stage::kUi);
        m_overlay(m_width, m_height);
    }
    const ProfileScope profile(stage::kPresent);
    if (m_presenting) device().present();
    bindTarget(m_frame.get());
    if (Engine::exists()) Engine::current().advanceRenderedFrameCount();
}

std::string Renderer::cannotDraw() {
    // Every picture passes through these two, and building them includes the engine's GLSL, so a missing
    // include shows here as well.
    const RenderContext::Running running(m_context);
    std::string missing;
    for (const char* name : {"Hidden/FinalEncode", "Hidden/BlitCopy"}) {
        Shader* shader = Shader::find(name);
        if (!shader || !shader->program(0, 0, {})) missing += std::string(missing.empty() ? "" : ", ") + name;
    }
    return missing.empty() ? "" : "the engine's shaders " + missing + " could not be built (see the log)";
}

std::vector<std::uint8_t> Renderer::readFrame() {
    return device().readBackbuffer();
}

bool Renderer::screenshot(const std::string& path) {
    std::string error;
    if (!writePng(path, m_width, m_height, readFrame(), error)) {
        Log::error("screenshot " + path + ": " + error);
        return false;
    }
    return true;
}

namespace {

class HostRenderer final : public FrameRenderer {
public:
    explicit HostRenderer(std::unique_ptr<Renderer> renderer) : m_renderer(std::move(renderer)) {}
    void renderFrame() override { m_renderer->renderFrame(); }
    bool screenshot(const std::string& pngPath) override { return m_renderer->screenshot(pngPath); }
    std::string cannotDraw() override { return m_renderer->cannotDraw(); }
    std::shared_ptr<void> enter() override {
        return std::make_shared<RenderContext::Running>(m_renderer->context());
    }

private:
    std::unique_ptr<Renderer> m_renderer;
};

}  // namespace

std::unique_ptr<FrameRenderer> hostRenderer(std::unique_ptr<Renderer> renderer) {
    return std::make_unique<HostRenderer>(std::move(renderer));
}

}  // namespace engine::render
