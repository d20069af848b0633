#pragma once
// AudioDevice: the host's sound output. Once per frame, after the frame's scripts (so a volume set this
// frame is heard from this frame on), it mixes the current scene's sources and hands the samples to the
// sound card through SDL2 audio, keeping about kLead seconds queued ahead. Without a sound card (none found,
// it fails to open, or SDL_AUDIODRIVER=dummy) it is a silent sink: it still mixes as much as each frame's
// time covers, so sources play on at the game's pace, and keeps the last frame's mix to look at. That is
// said once, as one log line, and never stops the game.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/ports.h"

namespace engine {

class Engine;

class AudioDevice : public AudioOutput {
public:
    static constexpr float kLead = 0.1f;

    // The sound card if there is one, else a silent sink.
    static std::unique_ptr<AudioDevice> open(Engine& engine);
    static std::unique_ptr<AudioDevice> silent(Engine& engine);
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    void mixFrame(float deltaTime) override;
    void sceneLoaded() override;

    bool isSilent() const { return m_device == 0; }
    // The samples mixed in the last frame.
    const std::vector<float>& lastMix() const { return m_block; }
    AudioMixer& mixer() { return m_mixer; }

private:
    AudioDevice(Engine& engine, std::uint32_t device) : m_engine(engine), m_device(device) {}

    Engine& m_engine;
    std::uint32_t m_device;  // SDL's device id; 0 for the silent sink
    AudioMixer m_mixer;
    std::vector<float> m_block;
    double m_owed = 0.0;  // samples of game time not mixed yet (silent sink)
    bool m_failed = false;
};

}  // namespace engine
