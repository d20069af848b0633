#pragma once
// What the graphics device can do, as the running renderer's device reports it (the null device when no
// renderer runs: compute supported, device type "Null"). Game and lighting code ask here, never the device,
// so a test's override reaches every caller.
#include <optional>
#include <string>

namespace engine {

class SystemInfo {
public:
    static bool supportsComputeShaders();
    // "OpenGLCore", "Null", ...
    static std::string graphicsDeviceType();
    // The driver's version string, e.g. "OpenGL 4.5 (Core Profile) Mesa 22.3.6".
    static std::string graphicsDeviceVersion();
    static std::string graphicsDeviceName();
    // The largest texture side the device makes.
    static int maxTextureSize();

    // For tests of code that must cope without compute: answers supportsComputeShaders() with `supported`
    // until reset with std::nullopt.
    static void overrideComputeSupport(std::optional<bool> supported);
};

}  // namespace engine
