#pragma once
// A current OpenGL context, 4.5 core or ES 3.1: headless through EGL's surfaceless platform, or an SDL2
// window. Whoever creates the context keeps it alive as long as the device that draws with it.
#include <memory>
#include <string>

namespace engine::gpu {

// Which OpenGL a context speaks: desktop 4.5 core, or ES 3.1 (the phone target).
enum class GlApi { Desktop, Es };
const char* apiName(GlApi api);  // "desktop", "es": the spelling of --gl

class Context {
public:
    virtual ~Context() = default;
    virtual bool makeCurrent() = 0;
    // Shows the default framebuffer (windows); headless contexts have nothing to show.
    virtual void swapBuffers() = 0;
    // Whether there is a window to show finished frames in.
    virtual bool hasWindow() const = 0;
};

// Headless context on Mesa's surfaceless EGL platform. Null with `error` set when there is none.
std::unique_ptr<Context> createHeadlessContext(GlApi api, std::string& error);

}  // namespace engine::gpu
