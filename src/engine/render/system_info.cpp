/*
 * Answers capability questions by reading the active device's info afresh on each call, so the
 * answers follow a change of device; only compute support can be replaced, by a process-wide
 * override that wins while it is set.
 */
#include "engine/render/system_info.h"

#include "engine/render/render_context.h"

namespace engine {

namespace {
std::optional<bool> s_computeOverride;
}

bool SystemInfo::supportsComputeShaders() {
    if (s_computeOverride) return *s_computeOverride;
    return render::activeDevice().info().supportsCompute;
}

std::string SystemInfo::graphicsDeviceType() {
    return render::activeDevice().info().deviceType;
}
std::string SystemInfo::graphicsDeviceVersion() {
    return render::activeDevice().info().deviceVersion;
}
std::string SystemInfo::graphicsDeviceName() {
    return render::activeDevice().info().renderer;
}
int SystemInfo::maxTextureSize() {
    return render::activeDevice().info().maxTextureSize;
}
void SystemInfo::overrideComputeSupport(std::optional<bool> supported) {
    s_computeOverride = supported;
}

}  // namespace engine
