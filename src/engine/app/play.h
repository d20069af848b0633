#pragma once

#include <string>

namespace engine {

// Plays the game from "Start" until the player quits, at the quality preset named (quality_choice.h).
// Returns the process exit status.
int play(const std::string& quality);

}  // namespace engine
