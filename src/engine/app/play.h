#pragma once

#include <string>

namespace engine {

struct PlayOptions {
    std::string quality = "auto";  // a preset's name or "auto" (quality_choice.h)
    // Above 0: plays each scene for that many seconds, prints the rate its frames were shown at, and
    // quits (yingling --window-fps).
    double tourSeconds = 0.0;
    bool profile = false;  // with a tour: each scene's frame time by stage as well
};

// Plays the game in a window from "Start" until the player quits. Returns the process exit status.
int play(const PlayOptions& options);

}  // namespace engine
