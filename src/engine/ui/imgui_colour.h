#pragma once
// The UI's colours as ImGui takes them. Scene colours are gamma-space and the UI draws over the encoded
// frame, so they go through unchanged; `shade` scales the colour (a pressed button), `alpha` its opacity.
#include <imgui.h>

#include <algorithm>

#include "engine/core/math.h"

namespace engine::ui {

inline ImU32 imguiColour(const Color& c, float shade = 1.0f, float alpha = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r * shade, 0.0f, 1.0f),
                                                 std::clamp(c.g * shade, 0.0f, 1.0f),
                                                 std::clamp(c.b * shade, 0.0f, 1.0f), c.a * alpha));
}

}  // namespace engine::ui
