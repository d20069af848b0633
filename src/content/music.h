#pragma once
// This game's sound, synthesized from recipes so that nothing ships as sound files, the same on every
// machine. Music (loops unless noted): "music_title", "music_intro" (once, with the title's story),
// "music_level1", "music_level2", "music_opening", "music_end". Ambience: "ambience_forest" (loop).
// Effects: "chime" (a pickup), "click" (a button).
#include "engine/audio/audio_clip.h"

namespace content {

// Gives the engine's clips their recipes by name.
void registerMusic();

}  // namespace content
