#pragma once
// A window with an OpenGL 4.5 core or ES 3.1 context through SDL2, for play on a desktop. The app keeps the
// window for its events and hands the context to the renderer (engine/app/backends.h), which draws into
// the window's framebuffer and shows it at the end of each frame.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/gpu/context.h"

struct SDL_Window;

namespace engine::gpu {

class WindowContext final : public Context {
public:
    // Null with a one-line `error` when there is no display or no context of `api` to be had.
    static std::unique_ptr<WindowContext> create(const std::string& title, int width, int height, GlApi api,
                                                 std::string& error);
    ~WindowContext() override;

    SDL_Window* window() const { return m_window; }
    // The framebuffer's size in pixels (larger than the window's on high-density displays).
    glm::ivec2 drawableSize() const;
    // Whether a swap waits for the display's refresh. Where the driver can, the wait is adaptive: a frame
    // that missed a refresh is shown at once instead of a whole refresh later, which would halve the rate of
    // a renderer running a little slower than the display. A driver that keeps its own interval (software
    // renderers on X do) is told about once, in one log line.
    void waitForRefresh(bool wait);

    bool makeCurrent() override;
    void swapBuffers() override;
    bool hasWindow() const override { return true; }

private:
    WindowContext(SDL_Window* window, void* context) : m_window(window), m_context(context) {}
    SDL_Window* m_window;
    void* m_context;  // SDL_GLContext
    bool m_intervalRefusalLogged = false;
};

}  // namespace engine::gpu
