/*
 * Answers simple questions about texture formats from the enum value alone, with no device needed.
 */
#include "engine/render/device.h"

namespace engine::render {

int channelCount(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGBA8:
        case TextureFormat::RGBA16F:
        case TextureFormat::RGBA32F:
        case TextureFormat::RGBA32UI:
            return 4;
        case TextureFormat::RG16F:
        case TextureFormat::RG32F:
            return 2;
        // Every remaining format, depth ones included, counts as a single channel, so a new format
        // with more channels needs its own case above.
        default:
            return 1;
    }
}

bool isDepthFormat(TextureFormat format) {
    return format == TextureFormat::Depth || format == TextureFormat::Shadowmap;
}

// Has no default case, which lets compilers warn when a new format lacks a name. The final "?"
// answers values outside the enum.
const char* formatName(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGBA8:
            return "RGBA8";
        case TextureFormat::R8:
            return "R8";
        case TextureFormat::A8:
            return "A8";
        case TextureFormat::R16F:
            return "R16F";
        case TextureFormat::RG16F:
            return "RG16F";
        case TextureFormat::RGBA16F:
            return "RGBA16F";
        case TextureFormat::R32F:
            return "R32F";
        case TextureFormat::RG32F:
            return "RG32F";
        case TextureFormat::RGBA32F:
            return "RGBA32F";
        case TextureFormat::RGBA32UI:
            return "RGBA32UI";
        case TextureFormat::Depth:
            return "Depth";
        case TextureFormat::Shadowmap:
            return "Shadowmap";
    }
    return "?";
}

}  // namespace engine::render
