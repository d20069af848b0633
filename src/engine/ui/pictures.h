#pragma once
// The UI's named pictures (Image.picture), drawn from shapes so that nothing ships as image files: the
// note's paper, the voucher dark and lit, and the three runes.
#include <string_view>

#include "engine/core/math.h"

struct ImDrawList;

namespace engine::ui {

struct ScreenRect;

// Draws the picture into `rect`, tinted by `color`. False for a name it does not know.
bool drawPicture(ImDrawList& list, std::string_view name, const ScreenRect& rect, const Color& color);

}  // namespace engine::ui
