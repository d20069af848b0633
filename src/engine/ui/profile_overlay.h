#pragma once
// The profiler's overlay (F3 in a window): a small table of the last frames' stages, CPU and GPU
// milliseconds per frame, and a bar per stage showing its share of the frame, drawn over the UI at the
// top right. Sizes are in pixels and do not follow the UI's scale: it is a tool, not part of the game.
struct ImDrawList;

namespace engine::ui {

class FontAtlas;

// Notes the glyphs the overlay draws; call before the atlas is built for the frame.
void requireProfileOverlay(FontAtlas& fonts);
// Draws the overlay when the profiler shows it.
void drawProfileOverlay(ImDrawList& list, const FontAtlas& fonts, int width, int height);

}  // namespace engine::ui
