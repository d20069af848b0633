#pragma once
// The UI's named pictures (Image.picture), drawn from shapes so that nothing ships as image files: the
// note's paper, the voucher dark and lit, and the three runes.
#include <string_view>

#include "engine/core/math.h"

struct ImDrawList;

namespace engine::ui {

struct ScreenRect;

// Draws the picture into `rect`, tinted by `color`. `textLine` is the line height of the text written on
// it (0: none), which lined paper rules its lines by, so the writing sits between them. False for a name
// it does not know.
bool drawPicture(ImDrawList& list, std::string_view name, const ScreenRect& rect, const Color& color,
                 float textLine);

// The part of the picture's rect that a text written on it keeps to: clear of a voucher's stub and its
// border. The whole rect for the other pictures.
ScreenRect pictureTextArea(std::string_view name, const ScreenRect& rect);

}  // namespace engine::ui
