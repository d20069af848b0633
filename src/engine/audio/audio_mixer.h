#pragma once
// AudioMixer: the sound of a scene. Each call mixes the next stretch of samples of every playing source that
// is shown and enabled, at the volume it has at that moment, plus the one-shot effects, and moves them on.
// Main thread only: sources are read where the game writes them.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace engine {

struct AudioClip;
class Scene;

class AudioMixer {
public:
    // Overwrites `out` (`count` mono samples at AudioClip::kSampleRate) with the mix; samples are kept
    // within -1..1. A non-looping source that reaches its clip's end stops.
    void mix(Scene* scene, float* out, std::size_t count);
    // Plays a clip once at `volume`, apart from any source (a button's click); it outlives scene loads.
    void playOneShot(const std::string& clip, float volume);
    // Makes every clip the scene's sources name now, so none is synthesized mid-game.
    void prepare(Scene& scene);

private:
    // Logs an unknown clip name, once per name, naming who asked for it.
    void report(const std::string& clip, const std::string& user);

    struct OneShot {
        const AudioClip* clip;
        float volume;
        std::size_t position;
    };
    std::vector<OneShot> m_oneShots;
    std::set<std::string> m_reported;
};

}  // namespace engine
