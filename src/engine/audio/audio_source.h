#pragma once
// AudioSource: plays a clip (synthesized at load by name, see audio_clip.h) at a volume of 0..1, honoured
// at once: the next sound mixed is at the new volume. Like a speaker on its object, it sounds only while
// the object is shown and the source enabled; with playOnAwake it starts from the beginning each time it is
// enabled, and it stops when disabled.
#include <cstddef>
#include <string>

#include "engine/core/component.h"
#include "engine/core/describe.h"

namespace engine {

class AudioSource : public Component {
public:
    std::string clip;  // name of a procedural clip ("music_title", "chime", ...)
    bool loop = false;
    bool playOnAwake = true;

    float volume() const { return m_volume; }
    void setVolume(float volume);  // clamped to 0..1
    void play();                   // from the start
    void stop();
    bool isPlaying() const { return m_playing; }
    // Samples of the clip played so far.
    std::size_t position() const { return m_position; }
    static void describe(Describe<AudioSource>& d);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioMixer;
    float m_volume = 1.0f;
    bool m_playing = false;
    std::size_t m_position = 0;
};

}  // namespace engine
