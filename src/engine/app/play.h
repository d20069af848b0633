#pragma once

namespace engine {

// Plays the game from "Start" until the player quits. Returns the process exit status.
int play();

}  // namespace engine
