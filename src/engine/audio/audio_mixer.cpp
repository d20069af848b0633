/*
 * Sums playing sources and one-shots into one mono block, then limits it. Clips come by name from
 * AudioClip::find, and addInto does the adding for both kinds of sound, returning the position to
 * resume from on the next call. Sources carry their own position, whereas one-shots live in
 * m_oneShots until they run out. prepare looks the clips up ahead of time, and unknown names go
 * through report.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

namespace {

// Adds `clip` from `position` into `out` at `volume`; returns where it got to, or the clip's length when a
// non-looping clip ran out.
std::size_t addInto(float* out, std::size_t count, const AudioClip& clip, std::size_t position, float volume,
                    bool loop) {
    const std::vector<float>& s = clip.samples;
    for (std::size_t i = 0; i < count; ++i) {
        // Tested before each read, so a loop wraps mid-block: from 900 in a clip of 1000 samples,
        // a block of 300 plays 100, starts over and returns 200. An empty looping clip would read
        // past its end here, which is why callers skip empty clips.
        if (position >= s.size()) {
            if (!loop) return s.size();
            position = 0;
        }
        out[i] += volume * s[position++];
    }
    return position;
}

}  // namespace

void AudioMixer::mix(Scene* scene, float* out, std::size_t count) {
    std::fill(out, out + count, 0.0f);
    if (scene)
        scene->forEachObjectOfType<AudioSource>([&](AudioSource& source) {
            if (!source.isPlaying() || source.clip.empty()) return;
            const AudioClip* clip = AudioClip::find(source.clip);
            if (!clip) report(source.clip, "AudioSource on '" + source.gameObject().path() + "'");
            if (!clip || clip->samples.empty()) return;
            source.m_position = addInto(out, count, *clip, source.m_position, source.volume(), source.loop);
            // A clip that ends exactly with this block stops now, not a frame later.
            if (!source.loop && source.m_position >= clip->samples.size()) source.stop();
        });
    for (OneShot& shot : m_oneShots)
        shot.position = addInto(out, count, *shot.clip, shot.position, shot.volume, false);
    std::erase_if(m_oneShots, [](const OneShot& s) { return s.position >= s.clip->samples.size(); });
    // Limited only after everything is summed: two sounds at 0.8 make 1.6, which becomes 1.0.
    for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::playOneShot(const std::string& clip, float volume) {
    const AudioClip* found = AudioClip::find(clip);
    if (!found) report(clip, "A one-shot sound");
    if (found && !found->samples.empty()) m_oneShots.push_back({found, std::clamp(volume, 0.0f, 1.0f), 0});
}

void AudioMixer::prepare(Scene& scene) {
    for (const auto& object : scene.objects())
        for (AudioSource* source : object->getComponents<AudioSource>())
            if (!source->clip.empty() && !AudioClip::find(source->clip))
                report(source->clip, "AudioSource on '" + object->path() + "'");
}

void AudioMixer::report(const std::string& clip, const std::string& user) {
    if (m_reported.insert(clip).second)
        Log::error(user + ": unknown audio clip '" + clip + "', playing nothing");
}

}  // namespace engine
