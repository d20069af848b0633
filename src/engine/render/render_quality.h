#pragma once
// Quality presets: how much a frame draws, chosen once for a run (yingling --quality). `High` is the
// lighting's own design (a 4096 x 4096 directional shadow map, a fog volume of 160 x 90 x 128 cells, the 3D
// image at the window's size) and the default; `Medium` and `Low` trade detail for speed on software
// renderers. The UI is drawn at the window's size whatever the preset.
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

namespace engine::render {

enum class Quality { Low, Medium, High };

struct QualitySettings {
    int shadowMapSize;     // the directional light's map, texels a side
    glm::ivec3 fogVolume;  // cells of a camera's fog volume: x a multiple of 32, y of 2, z of 16
    float renderScale;     // of the 3D image's width and height
};

const QualitySettings& settingsOf(Quality quality);
const char* qualityName(Quality quality);
std::optional<Quality> parseQuality(std::string_view name);

// The preset of this run; changes reach fog volumes made after them and the next frame's image size.
Quality quality();
const QualitySettings& qualitySettings();
void setQuality(Quality quality);

}  // namespace engine::render
