/*
 * Chooses a graphics backend and builds a renderer on it, with or without a window. An explicit
 * choice wins, then the YINGLING_GL environment variable, then desktop. Both factories look the
 * result up in one table, create the matching device and hand it to announce, which logs it and
 * wraps it in a renderer. They return null when no device can be made.
 */
#include "engine/app/backends.h"

#include <cstdlib>
#include <optional>

#include "engine/core/log.h"
#include "engine/gpu/gl_device.h"
#include "engine/gpu/sdl_window.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

struct Backend {
    GraphicsBackend backend;
    const char* name;
    std::optional<gpu::GlApi> api;  // none: no context, the null device
};

constexpr Backend kBackends[] = {
    {GraphicsBackend::GlDesktop, "desktop", gpu::GlApi::Desktop},
    {GraphicsBackend::GlEs, "es", gpu::GlApi::Es},
    {GraphicsBackend::Null, "null", std::nullopt},
};

const Backend* backendCalled(std::string_view name) {
    for (const Backend& b : kBackends)
        if (name == b.name) return &b;
    return nullptr;
}

// Falls back to the desktop row, so the returned reference is valid for any value.
const Backend& entry(GraphicsBackend backend) {
    for (const Backend& b : kBackends)
        if (b.backend == backend) return b;
    return kBackends[0];
}

// One choice for the whole process, empty until set; callers assign through the reference.
std::optional<GraphicsBackend>& chosen() {
    static std::optional<GraphicsBackend> choice;
    return choice;
}

// The log names the API a renderer got, as the driver spells it ("OpenGL ES 3.2 Mesa ...").
std::unique_ptr<render::Renderer> announce(std::unique_ptr<render::Device> device, int width, int height) {
    const render::DeviceInfo& info = device->info();
    Log::info("graphics: " + info.deviceVersion + " on " + info.renderer);
    return std::make_unique<render::Renderer>(std::move(device), width, height);
}

}  // namespace

const char* backendName(GraphicsBackend backend) {
    return entry(backend).name;
}

bool chooseBackend(std::string_view name) {
    const Backend* b = backendCalled(name);
    // An unknown name keeps the earlier choice.
    if (b) chosen() = b->backend;
    return b != nullptr;
}

GraphicsBackend chosenBackend() {
    if (chosen()) return *chosen();
    // A variable set to an empty string counts as unset.
    if (const char* env = std::getenv("YINGLING_GL"); env && *env) {
        if (const Backend* b = backendCalled(env)) return b->backend;
        Log::error(std::string("YINGLING_GL=") + env + " names no graphics backend (" + backendNames() +
                   "); using desktop");
        // Storing the fallback makes later calls return at the top, so the error is logged once. A
        // valid name is not stored and is looked up again on the next call.
        chosen() = GraphicsBackend::GlDesktop;
    }
    return GraphicsBackend::GlDesktop;
}

std::string backendNames() {
    std::string names;
    for (const Backend& b : kBackends) names += std::string(names.empty() ? "" : ", ") + b.name;
    return names;
}

std::unique_ptr<render::Renderer> makeHeadlessRenderer(int width, int height, std::string& error) {
    const Backend& b = entry(chosenBackend());
    // The null device needs no context, so this path ignores error.
    if (!b.api) return announce(render::makeNullDevice(), width, height);
    auto device = gpu::createHeadlessDevice(*b.api, error);
    if (!device) return nullptr;
    return announce(std::move(device), width, height);
}

std::unique_ptr<render::Renderer> makeWindowedRenderer(const std::string& title, int width, int height,
                                                       gpu::WindowContext*& window, std::string& error) {
    const Backend& b = entry(chosenBackend());
    if (!b.api) {
        error = "the null backend has no window";
        return nullptr;
    }
    auto context = gpu::WindowContext::create(title, width, height, *b.api, error);
    if (!context) return nullptr;
    // A non-owning pointer, taken now because the context is moved into the device call below.
    window = context.get();
    // Also read before the move. The renderer gets this size because the drawable can differ from
    // the requested window size on high-density displays.
    const glm::ivec2 size = context->drawableSize();
    auto device = gpu::createGlDevice(std::move(context), error);
    if (!device) {
        // The context was given away to the failed call, so the caller must not keep a pointer to
        // it.
        window = nullptr;
        return nullptr;
    }
    return announce(std::move(device), size.x, size.y);
}

}  // namespace engine
