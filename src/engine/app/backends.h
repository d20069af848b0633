#pragma once
// The graphics backends a launch chooses from, in one table: the null device (draws nothing), OpenGL 4.5
// core and OpenGL ES 3.1. The choice is made once, from --gl NAME (or YINGLING_GL=NAME in the environment,
// which the test suites use); the app assembles renderers on the chosen backend's device. Adding a backend
// is one row here and its device.
#include <memory>
#include <string>
#include <string_view>

namespace engine::render {
class Renderer;
}
namespace engine::gpu {
class WindowContext;
}

namespace engine {

enum class GraphicsBackend { Null, GlDesktop, GlEs };

// The spelling of --gl: "null", "desktop", "es".
const char* backendName(GraphicsBackend backend);
// False (and nothing chosen) for a name no backend has.
bool chooseBackend(std::string_view name);
// --gl's choice, else YINGLING_GL's, else OpenGL desktop.
GraphicsBackend chosenBackend();
// "desktop, es, null": for usage lines.
std::string backendNames();

// A renderer on the chosen backend drawing offscreen; null with a one-line `error` when that backend has
// no context to give.
std::unique_ptr<render::Renderer> makeHeadlessRenderer(int width, int height, std::string& error);
// A window for play on the chosen backend (a GL one), and the renderer drawing into it. The window is kept
// by the renderer's device; `window` is left pointing at it for its events.
std::unique_ptr<render::Renderer> makeWindowedRenderer(const std::string& title, int width, int height,
                                                       gpu::WindowContext*& window, std::string& error);

}  // namespace engine
