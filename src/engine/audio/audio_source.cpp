/*
 * Keeps the playback state of one sound: play and stop both rewind to sample 0, enabling and
 * disabling the component call them, and the mixer advances the position in between.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

namespace engine {

void AudioSource::setVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::play() {
    // Called while already playing, this restarts the clip.
    m_playing = true;
    m_position = 0;
}

void AudioSource::stop() {
    m_playing = false;
    m_position = 0;
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    stop();
}

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip);
    d.field("loop", &AudioSource::loop);
    d.field("playOnAwake", &AudioSource::playOnAwake);
    d.field("volume", &AudioSource::m_volume).min(0);
}

}  // namespace engine
