/*
 * Creates an OpenGL context with no window or surface and wraps it as a Context. Setup runs in a
 * fixed order: look for the platform extension, open and initialise the display, bind the API,
 * create the context, make it current. The first step to fail writes its reason to `error` and
 * returns null.
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>

#include "engine/gpu/context.h"

namespace engine::gpu {
namespace {

// Covers the codes listed; others read as plain "EGL error".
const char* eglErrorName(EGLint code) {
    switch (code) {
        case EGL_NOT_INITIALIZED:
            return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS:
            return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC:
            return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE:
            return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG:
            return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT:
            return "EGL_BAD_CONTEXT";
        case EGL_BAD_DISPLAY:
            return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH:
            return "EGL_BAD_MATCH";
        case EGL_BAD_PARAMETER:
            return "EGL_BAD_PARAMETER";
        default:
            return "EGL error";
    }
}

class EglContext final : public Context {
public:
    EglContext(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}
    // Released before it is destroyed, because EGL puts off deleting a context for as long as it
    // is current.
    ~EglContext() override {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        // The display stays initialised: terminating it unloads the driver, whose allocations then show as
        // leaks without a name, and the next context would load it again.
    }
    // Binds the context to the calling thread. With no surface there is no default framebuffer, so
    // drawing has to go to framebuffer objects.
    bool makeCurrent() override {
        return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
    }
    void swapBuffers() override {}
    bool hasWindow() const override { return false; }

private:
    EGLDisplay m_display;
    EGLContext m_context;
};

}  // namespace

const char* apiName(GlApi api) {
    return api == GlApi::Es ? "es" : "desktop";
}

std::unique_ptr<Context> createHeadlessContext(GlApi api, std::string& error) {
    // Asking with EGL_NO_DISPLAY lists the client extensions, those known before any display is
    // open. The answer is null where EGL cannot give such a list, hence the test ahead of the
    // string search.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions ||
        std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
        error = "no headless OpenGL: EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return nullptr;
    }
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = std::string("no headless OpenGL: eglInitialize failed (") + eglErrorName(eglGetError()) + ")";
        return nullptr;
    }
    const bool es = api == GlApi::Es;
    // Has to come before eglCreateContext, which makes a context for whichever API the thread has
    // bound.
    if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
        error = std::string("no headless OpenGL: EGL cannot bind the ") +
                (es ? "OpenGL ES" : "desktop OpenGL") + " API";
        return nullptr;
    }
    // Attributes are name and value pairs closed by EGL_NONE. The profile mask applies to desktop
    // OpenGL only, so the ES list goes without it.
    const EGLint desktop[] = {EGL_CONTEXT_MAJOR_VERSION,
                              4,
                              EGL_CONTEXT_MINOR_VERSION,
                              5,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    const EGLint gles[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    // No config is chosen, as no surface will ever be attached; EGL_NO_CONTEXT means that objects
    // are not shared with another context.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, es ? gles : desktop);
    if (context == EGL_NO_CONTEXT) {
        error = std::string("no headless ") + (es ? "OpenGL ES 3.1" : "OpenGL 4.5 core") +
                " context: " + eglErrorName(eglGetError());
        return nullptr;
    }
    // Owned from here on, so the failure path below destroys the context too.
    auto result = std::make_unique<EglContext>(display, context);
    if (!result->makeCurrent()) {
        // eglGetError is read before `result` goes out of scope: its destructor makes EGL calls of
        // its own, which replace the code.
        error =
            std::string("no headless OpenGL: eglMakeCurrent failed (") + eglErrorName(eglGetError()) + ")";
        return nullptr;
    }
    // Handed over already current on the calling thread.
    return result;
}

}  // namespace engine::gpu
