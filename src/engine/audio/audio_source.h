#pragma once
// AudioSource: plays a clip (synthesized at load by name) at a volume of 0..1, honoured at once.
#include <string>

#include "engine/core/component.h"
#include "engine/io/describe.h"

namespace engine {

class AudioSource : public Component {
public:
    std::string clip;  // name of a procedural clip ("music_title", "chime", ...)
    bool loop = false;
    bool playOnAwake = true;

    float volume() const { return m_volume; }
    void setVolume(float volume);  // clamped to 0..1
    void play() { m_playing = true; }
    void stop() { m_playing = false; }
    bool isPlaying() const { return m_playing; }
    static void describe(Describe<AudioSource>& d);

protected:
    void awake() override;

private:
    float m_volume = 1.0f;
    bool m_playing = false;
};

}  // namespace engine
