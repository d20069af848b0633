#pragma once
// Image files through stb, behind plain types so no other file includes stb.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine::render {

// Decodes a PNG or JPEG into colours 0..1, rows from the bottom (the texture convention).
bool readImage(const std::string& path, int& width, int& height, std::vector<Color>& pixels,
               std::string& error);
// Writes RGBA8 pixels given rows from the bottom as a PNG (top row first, as image files are).
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgbaBottomUp,
              std::string& error);

}  // namespace engine::render
