#include "engine/audio/audio_source.h"

#include <algorithm>

namespace engine {

void AudioSource::setVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::awake() {
    if (playOnAwake) play();
}

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip);
    d.field("loop", &AudioSource::loop);
    d.field("playOnAwake", &AudioSource::playOnAwake);
    d.field("volume", &AudioSource::m_volume).min(0);
}
YINGLING_COMPONENT_NAMED(AudioSource, AudioSource);

}  // namespace engine
