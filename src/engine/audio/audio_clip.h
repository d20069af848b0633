#pragma once
// AudioClip: mono samples at kSampleRate. Nothing is shipped or downloaded: every clip is synthesized from
// its name by a recipe, deterministically, the first time it is asked for, and kept for the process. The
// recipes are a game's content, added at launch.
#include <functional>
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

    using Recipe = std::function<AudioClip()>;
    // A second recipe for a name replaces the first (for clips not yet made).
    static void addRecipe(const std::string& name, Recipe recipe);

    // The clip of that name, made on first use; null if no recipe has the name.
    static const AudioClip* find(const std::string& name);
    // Makes the clip afresh (what find keeps).
    static std::optional<AudioClip> synthesize(const std::string& name);
    static std::vector<std::string> names();
};

}  // namespace engine
