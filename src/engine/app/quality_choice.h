#pragma once
// The quality preset of a run (engine/render/render_quality.h) from the command line's --quality: a preset
// by name, or `auto`: on a hardware GPU the lighting's own (high); on a software renderer the highest
// preset at which the heaviest levels render 30 frames a second here, measured before the game starts,
// unseen (a window shows a cleared frame meanwhile), and logged in one line with the rates it rests on. Runs before the game's host exists: the measurement launches the levels in a host of its own.
#include <string>

namespace engine {
namespace render {
class Renderer;
}

inline constexpr double kAutoQualityFramesPerSecond = 30.0;

// Whether the renderer draws on the CPU (Mesa's llvmpipe and softpipe, SwiftShader).
bool isSoftwareRenderer(const std::string& rendererName);

// Sets the preset `asked` names ("low", "medium", "high", "auto"); false for any other name. `auto`
// measures with `renderer`, or without one (a scripted run) with a headless renderer of its own; with no
// GPU at all it keeps high.
bool applyQuality(const std::string& asked, render::Renderer* renderer);

}  // namespace engine
