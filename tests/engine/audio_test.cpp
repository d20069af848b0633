// Audio: procedural clips, the mixer's volumes and sources, and the silent sink the tests run on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/app/host.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/io/scene_loader.h"
#include "support/log_lines.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;

float rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float x : s) sum += static_cast<double>(x) * x;
    return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

TEST(AudioClip, EveryRecipeIsDeterministicAudibleAndWithinRange) {
    for (const std::string& name : AudioClip::names()) {
        SCOPED_TRACE(name);
        const AudioClip* first = AudioClip::find(name);
        const auto second = AudioClip::synthesize(name);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->samples, second->samples);
        EXPECT_EQ(first->name, name);
        EXPECT_GT(first->samples.size(), 1000u);
        EXPECT_GT(rms(first->samples), 0.01f);
        float peak = 0.0f;
        for (float s : first->samples) peak = std::max(peak, std::abs(s));
        EXPECT_LE(peak, 1.0f);
        if (first->seamless) {
            // Going round the loop jumps no further than any step inside the clip: no click at the seam.
            const auto& s = first->samples;
            float steepest = 0.0f;
            for (size_t i = 1; i < s.size(); ++i) steepest = std::max(steepest, std::abs(s[i] - s[i - 1]));
            EXPECT_LE(std::abs(s.front() - s.back()), steepest);
        }
    }
}

TEST(AudioClip, MusicLoopsAndEffectsAreShort) {
    EXPECT_TRUE(AudioClip::find("music_title")->seamless);
    EXPECT_TRUE(AudioClip::find("ambience_forest")->seamless);
    EXPECT_FALSE(AudioClip::find("music_intro")->seamless);
    EXPECT_LT(AudioClip::find("chime")->seconds(), 2.0f);
    EXPECT_LT(AudioClip::find("click")->seconds(), 0.1f);
    EXPECT_EQ(AudioClip::find("music_title"), AudioClip::find("music_title")) << "made once";
    EXPECT_EQ(AudioClip::find("no_such_clip"), nullptr);
    EXPECT_FALSE(AudioClip::synthesize("no_such_clip"));
}

// A host on a fixture scene with a silent sink.
class AudioTest : public ::testing::Test {
protected:
    void load(const std::string& objects) {
        const std::string text = R"({"objects":[)" + objects + "]}";
        host.engine().setSceneFactory([text](const std::string& name) {
            return engine::SceneLoader::fromText(name, text, "fixture.json");
        });
        auto sink = engine::AudioDevice::silent(host.engine());
        device = sink.get();
        host.setAudio(std::move(sink));
        ASSERT_TRUE(host.launch("Fixture"));
    }
    AudioSource& source(const std::string& path) {
        return *host.engine().scene().find(path)->getComponent<AudioSource>();
    }
    // One frame; at 1/60 s that is 800 samples.
    const std::vector<float>& frame(float seconds = 1.0f / 60.0f) {
        host.frame(seconds);
        return device->lastMix();
    }

    engine::Host host;
    engine::AudioDevice* device = nullptr;
};

// The mix is the clip at the source's volume, sample for sample; a new volume applies from the very next
// frame's sound; volume 0 is silence.
TEST_F(AudioTest, VolumeIsHonouredAtOnce) {
    load(R"({"name":"Music","components":[{"type":"AudioSource","clip":"music_title","loop":true}]})");
    const auto& clip = AudioClip::find("music_title")->samples;
    for (float volume : {1.0f, 0.5f, 0.25f, 0.0f}) {
        SCOPED_TRACE(volume);
        source("Music").setVolume(volume);
        const size_t from = source("Music").position();
        const std::vector<float> mixed = frame();
        ASSERT_EQ(mixed.size(), 800u);
        for (size_t i = 0; i < mixed.size(); ++i) ASSERT_EQ(mixed[i], volume * clip[from + i]) << i;
        EXPECT_EQ(rms(mixed) > 0.0f, volume > 0.0f);
    }
    source("Music").setVolume(7.0f);
    EXPECT_EQ(source("Music").volume(), 1.0f);
}

// Sources add up; a hidden or stopped one is silent; the silent sink mixes as much as the game time covers.
TEST_F(AudioTest, MixesShownPlayingSourcesOnly) {
    load(R"({"name":"A","components":[{"type":"AudioSource","clip":"music_title","loop":true,"volume":0.5}]},
            {"name":"B","components":[{"type":"AudioSource","clip":"ambience_forest","loop":true,"volume":0.5}]},
            {"name":"Quiet","components":[{"type":"AudioSource","clip":"chime","playOnAwake":false}]})");
    const auto& a = AudioClip::find("music_title")->samples;
    const auto& b = AudioClip::find("ambience_forest")->samples;
    std::vector<float> mixed = frame();
    for (size_t i = 0; i < mixed.size(); ++i) ASSERT_FLOAT_EQ(mixed[i], 0.5f * a[i] + 0.5f * b[i]);
    EXPECT_FALSE(source("Quiet").isPlaying());

    host.engine().scene().find("B")->setActive(false);
    EXPECT_FALSE(source("B").isPlaying());
    size_t from = source("A").position();
    mixed = frame();
    for (size_t i = 0; i < mixed.size(); ++i) ASSERT_EQ(mixed[i], 0.5f * a[from + i]);

    source("A").stop();
    mixed = frame();
    EXPECT_EQ(rms(mixed), 0.0f);

    // Shown again, a playOnAwake source starts from the top.
    host.engine().scene().find("B")->setActive(true);
    EXPECT_EQ(source("B").position(), 0u);
    mixed = frame();
    for (size_t i = 0; i < mixed.size(); ++i) ASSERT_EQ(mixed[i], 0.5f * b[i]);

    host.frame(0.01f);
    EXPECT_EQ(device->lastMix().size(), 480u);
}

// A clip that does not loop plays to its end once and the source stops; a looping one goes round.
TEST_F(AudioTest, NonLoopingSourcesStopAtTheEndLoopingOnesWrap) {
    load(R"({"name":"Chime","components":[{"type":"AudioSource","clip":"click"}]},
            {"name":"Loop","components":[{"type":"AudioSource","clip":"click","loop":true,"volume":0}]})");
    const size_t length = AudioClip::find("click")->samples.size();
    ASSERT_LT(length, 4800u);
    EXPECT_GT(rms(frame(0.1f)), 0.0f);
    EXPECT_FALSE(source("Chime").isPlaying());
    EXPECT_TRUE(source("Loop").isPlaying());
    EXPECT_EQ(source("Loop").position(), 4800u % length);
    EXPECT_EQ(rms(frame(0.1f)), 0.0f);
}

TEST_F(AudioTest, OneShotsPlayOnceOverTheScene) {
    load(R"({"name":"Nothing"})");
    device->mixer().playOneShot("click", 0.5f);
    const auto& click = AudioClip::find("click")->samples;
    const std::vector<float> mixed = frame(0.1f);
    ASSERT_GT(mixed.size(), click.size());
    for (size_t i = 0; i < click.size(); ++i) ASSERT_EQ(mixed[i], 0.5f * click[i]);
    for (size_t i = click.size(); i < mixed.size(); ++i) ASSERT_EQ(mixed[i], 0.0f);
    EXPECT_EQ(rms(frame()), 0.0f);
}

TEST_F(AudioTest, AnUnknownClipIsLoggedOnceAndPlaysNothing) {
    const size_t mark = testlog::mark();
    load(R"({"name":"Odd","components":[{"type":"AudioSource","clip":"music_nowhere","loop":true}]})");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rms(frame()), 0.0f);
    EXPECT_EQ(
        testlog::count("AudioSource on 'Odd': unknown audio clip 'music_nowhere', playing nothing", mark),
        1u);
}

// Headless (SDL's dummy driver) the device is a silent sink, said in one line; the game goes on.
TEST(AudioDevice, TheDummyDriverGivesASilentSinkAndOneLogLine) {
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::Host host;
    const size_t mark = engine::Log::lines().size();
    auto device = engine::AudioDevice::open(host.engine());
    if (previous)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isSilent());
    ASSERT_EQ(engine::Log::lines().size(), mark + 1);
    EXPECT_EQ(engine::Log::lines().back().text,
              "Audio: the dummy audio driver is selected; playing silently");
    device->mixFrame(0.5f);
    EXPECT_EQ(device->lastMix().size(), 24000u);
}

// Whatever the machine has (a card, a sound server, or nothing, where ALSA has eight raw lines to say), the
// sound device opens without a word of its own on stderr: the engine log says it, in one line.
TEST(AudioDevice, OpeningTheSoundDeviceWritesNothingRawToStderr) {
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    if (previous) GTEST_SKIP() << "SDL_AUDIODRIVER=" << previous << " chooses the driver";
    engine::Host host;
    const size_t mark = engine::Log::lines().size();
    ::testing::internal::CaptureStderr();
    auto device = engine::AudioDevice::open(host.engine());
    device.reset();
    const std::string raw = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(raw, "");
    EXPECT_LE(engine::Log::lines().size(), mark + 1);
    for (size_t i = mark; i < engine::Log::lines().size(); ++i)
        EXPECT_EQ(engine::Log::lines()[i].text.find('\n'), std::string::npos) << "one line";
}

}  // namespace
