/*
 * Opens an SDL window, gives it a GL context and ties the lifetime of both to one WindowContext.
 * Creation runs in a fixed order: video subsystem, attributes, window, context, then the swap
 * interval, and a failure in the first, third or fourth step returns null with the reason in
 * error.
 */
#include "engine/gpu/sdl_window.h"

#include <SDL.h>

#include "engine/core/log.h"

namespace engine::gpu {

std::unique_ptr<WindowContext> WindowContext::create(const std::string& title, int width, int height,
                                                     GlApi api, std::string& error) {
    // The subsystem is started only if nobody has done so yet, and the destructor leaves it
    // running.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    const bool es = api == GlApi::Es;
    // SDL makes ES contexts through EGL, as the headless ones are made.
    if (es) SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, es ? 3 : 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 1 : 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        // The message is put together before the window is destroyed, as a later SDL call may
        // replace the text of SDL_GetError.
        error = std::string("no ") + (es ? "OpenGL ES 3.1" : "OpenGL 4.5 core") +
                " context for the window: " + SDL_GetError();
        SDL_DestroyWindow(window);
        return nullptr;
    }
    auto result = std::unique_ptr<WindowContext>(new WindowContext(window, context));
    // The swap interval belongs to the current context, which SDL_GL_CreateContext has just made
    // this one.
    result->waitForRefresh(true);
    return result;
}

WindowContext::~WindowContext() {
    // The context is released before it is deleted, and deleted before the window it draws to.
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    SDL_DestroyWindow(m_window);
}

glm::ivec2 WindowContext::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return {w, h};
}

void WindowContext::waitForRefresh(bool wait) {
    // Minus one asks for adaptive waiting; only if that is refused is 1, the plain wait, tried.
    // Zero swaps at once.
    const bool set = wait ? SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0
                          : SDL_GL_SetSwapInterval(0) == 0;
    if (set || m_intervalRefusalLogged) return;
    m_intervalRefusalLogged = true;
    Log::info(std::string("window: the driver keeps its own swap interval (") + SDL_GetError() +
              "); frames are shown as it swaps them");
}

bool WindowContext::makeCurrent() {
    return SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) == 0;
}

void WindowContext::swapBuffers() {
    SDL_GL_SwapWindow(m_window);
}

}  // namespace engine::gpu
