#pragma once
// A current OpenGL 4.5 core context: headless through EGL's surfaceless platform, or an SDL2 window.
// Whoever creates the context keeps it alive as long as the device that draws with it.
#include <memory>
#include <string>

namespace engine::gpu {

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
std::unique_ptr<Context> createHeadlessContext(std::string& error);

}  // namespace engine::gpu
