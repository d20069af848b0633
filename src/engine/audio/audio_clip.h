#pragma once
// AudioClip: mono samples at kSampleRate. Nothing is shipped or downloaded: every clip is synthesized from
// its name by a recipe, deterministically, the first time it is asked for, and kept for the process.
//
// Music (loops unless noted): "music_title", "music_intro" (once, with the title's story), "music_level1",
// "music_level2", "music_opening", "music_end". Ambience: "ambience_forest" (loop). Effects: "chime" (a
// pickup), "click" (a button).
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    static constexpr int kSampleRate = 48000;

    std::string name;
    std::vector<float> samples;
    bool seamless = false;  // made to loop: its end runs on into its start without a click

    float seconds() const { return static_cast<float>(samples.size()) / kSampleRate; }

    // The clip of that name, made on first use; null if no recipe has the name.
    static const AudioClip* find(const std::string& name);
    // Makes the clip afresh (what find keeps).
    static std::optional<AudioClip> synthesize(const std::string& name);
    static const std::vector<std::string>& names();
};

}  // namespace engine
