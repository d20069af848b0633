/*
 * Opens the sound card through SDL, or falls back to a device with id 0, and feeds it mixed
 * samples frame by frame. mixFrame first works out how many samples are due, from elapsed time
 * when silent and from the queue's fill level otherwise, then has the mixer fill m_block and
 * queues it. The paths in open that fail after SDL's audio came up shut it down again, so the
 * destructor has work only when a device was opened.
 */
#include "engine/audio/audio_device.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/audio/alsa_messages.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

std::unique_ptr<AudioDevice> AudioDevice::open(Engine& engine) {
    // What ALSA says while SDL looks for a card is told in the engine's own line, not as raw lines of its
    // own.
    const AlsaMessages alsa;
    auto silently = [&engine, &alsa](const std::string& why) {
        const std::string said = alsa.summary();
        Log::warning("Audio: " + why + (said.empty() ? "" : "; " + said) + "; playing silently");
        return silent(engine);
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return silently(std::string("no sound device (") + SDL_GetError() + ")");
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return silently("the dummy audio driver is selected");
    }
    SDL_AudioSpec want{};
    want.freq = AudioClip::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // SDL converts to whatever the card takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        // Copied before the subsystem is shut down, since later SDL calls can overwrite the error
        // text.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return silently("the sound device did not open (" + error + ")");
    }
    // SDL opens a device paused; what is queued is not heard until this call.
    SDL_PauseAudioDevice(device, 0);
    if (const std::string said = alsa.summary(); !said.empty())
        Log::info("Audio: the sound device opened; " + said);
    return std::unique_ptr<AudioDevice>(new AudioDevice(engine, device));
}

std::unique_ptr<AudioDevice> AudioDevice::silent(Engine& engine) {
    return std::unique_ptr<AudioDevice>(new AudioDevice(engine, 0));
}

AudioDevice::~AudioDevice() {
    if (m_device == 0) return;
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::mixFrame(float deltaTime) {
    std::size_t count;
    if (m_device == 0) {
        // The fraction of a sample is carried over: a frame of 1/144 s owes 333.33 samples, so 333
        // are mixed and 0.33 waits for the next frame.
        m_owed += static_cast<double>(deltaTime) * AudioClip::kSampleRate;
        count = static_cast<std::size_t>(std::floor(m_owed));
        m_owed -= static_cast<double>(count);
    } else {
        // The card sets the pace: top the queue up to kLead.
        const std::size_t queued = SDL_GetQueuedAudioSize(m_device) / sizeof(float);
        // 0.1 s is 4800 samples: with 4000 still queued, 800 are mixed. A full queue gives 0, and
        // then the sources do not move on.
        const auto lead = static_cast<std::size_t>(kLead * AudioClip::kSampleRate);
        count = queued < lead ? lead - queued : 0;
    }
    m_block.resize(count);
    m_mixer.mix(m_engine.hasScene() ? &m_engine.scene() : nullptr, m_block.data(), count);
    if (m_device == 0 || count == 0) return;
    if (SDL_QueueAudio(m_device, m_block.data(), static_cast<Uint32>(count * sizeof(float))) != 0 &&
        !m_failed) {
        m_failed = true;  // once: a lost device fails every frame
        Log::error(std::string("Audio: queueing sound failed (") + SDL_GetError() + ")");
    }
}

void AudioDevice::sceneLoaded() {
    if (m_engine.hasScene()) m_mixer.prepare(m_engine.scene());
}

}  // namespace engine
