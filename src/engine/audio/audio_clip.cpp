/*
 * Maps clip names to recipes and turns a name into samples on demand. synthesize runs the matching
 * recipe afresh each time, while find keeps its first answer for a name. Recipes therefore have to
 * be added before find is first asked for their names.
 */
#include "engine/audio/audio_clip.h"

#include <map>
#include <memory>

namespace engine {

namespace {
// By name, in the order they were added.
std::vector<std::pair<std::string, AudioClip::Recipe>>& recipes() {
    static std::vector<std::pair<std::string, AudioClip::Recipe>> list;
    return list;
}
}  // namespace

void AudioClip::addRecipe(const std::string& name, Recipe recipe) {
    for (auto& [known, existing] : recipes())
        if (known == name) {
            existing = std::move(recipe);
            return;
        }
    recipes().emplace_back(name, std::move(recipe));
}

std::optional<AudioClip> AudioClip::synthesize(const std::string& name) {
    for (const auto& [known, recipe] : recipes())
        if (known == name) return recipe();
    return std::nullopt;
}

const AudioClip* AudioClip::find(const std::string& name) {
    // A name without a recipe is kept too, as null, so the search runs once per name. The
    // unique_ptr keeps a clip's address fixed for callers that hold on to it.
    static std::map<std::string, std::unique_ptr<AudioClip>> made;
    auto it = made.find(name);
    if (it == made.end()) {
        std::optional<AudioClip> clip = synthesize(name);
        it = made.emplace(name, clip ? std::make_unique<AudioClip>(std::move(*clip)) : nullptr).first;
    }
    return it->second.get();
}

std::vector<std::string> AudioClip::names() {
    std::vector<std::string> all;
    for (const auto& [name, recipe] : recipes()) all.push_back(name);
    return all;
}

}  // namespace engine
