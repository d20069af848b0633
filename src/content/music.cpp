#include "content/music.h"

// [SECTION] Building blocks
// [SECTION] Music
// [SECTION] Ambience and effects

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace content {

namespace {

using engine::AudioClip;

// [SECTION] Building blocks

constexpr double kRate = AudioClip::kSampleRate;
constexpr double kPi = 3.14159265358979323846;
constexpr int kTableSize = 4096;

// One cycle of a mix of harmonics (amplitude of the 1st, 2nd, ...), looked up by phase: quick enough to make
// all the music in a blink, and the same on every machine.
class Wave {
public:
    Wave(std::initializer_list<float> harmonics) {
        for (int i = 0; i <= kTableSize; ++i) {
            double value = 0.0;
            int n = 1;
            for (float amplitude : harmonics) value += amplitude * std::sin(2.0 * kPi * n++ * i / kTableSize);
            m_table[static_cast<size_t>(i)] = static_cast<float>(value);
        }
    }
    // `cycles` in 0..1.
    float at(double cycles) const {
        const double x = cycles * kTableSize;
        const int i = std::min(static_cast<int>(x), kTableSize - 1);
        const float f = static_cast<float>(x - i);
        return m_table[static_cast<size_t>(i)] +
               (m_table[static_cast<size_t>(i) + 1] - m_table[static_cast<size_t>(i)]) * f;
    }

private:
    std::array<float, kTableSize + 1> m_table{};
};

const Wave& sineWave() {
    static const Wave wave{1.0f};
    return wave;
}

double pitch(int midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// An oscillator playing a wave, one sample per call.
class Oscillator {
public:
    explicit Oscillator(double frequency, const Wave& wave = sineWave())
        : m_wave(&wave), m_step(frequency / kRate) {}
    float next() {
        const float value = m_wave->at(m_phase);
        m_phase += m_step;
        if (m_phase >= 1.0) m_phase -= 1.0;
        return value;
    }

private:
    const Wave* m_wave;
    double m_phase = 0.0;
    double m_step;
};

// exp(-rate * t), one sample per call.
class Decay {
public:
    explicit Decay(double rate) : m_factor(std::exp(-rate / kRate)) {}
    float next() {
        const double value = m_value;
        m_value *= m_factor;
        return static_cast<float>(value);
    }

private:
    double m_value = 1.0;
    double m_factor;
};

// Noise from a fixed seed, so every run makes the same clip.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    float next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    }
    double uniform(double low, double high) { return low + (high - low) * (next() * 0.5 + 0.5); }

private:
    std::uint32_t m_state;
};

// A clip being written. Voices are added into it, one sample per call; in a loop they wrap round its end,
// so a note that rings past the end sounds at the start and the loop has no seam.
class Canvas {
public:
    Canvas(double seconds, bool loop) : m_samples(static_cast<size_t>(seconds * kRate)), m_loop(loop) {}

    // Adds `length` seconds of voice() from `start`.
    template <class Voice>
    void add(double start, double length, Voice voice) {
        const auto n = static_cast<long long>(m_samples.size());
        const long long first = std::llround(start * kRate);
        const long long count = std::llround(length * kRate);
        if (m_loop) {
            long long at = (first % n + n) % n;
            for (long long i = 0; i < count; ++i) {
                m_samples[static_cast<size_t>(at)] += voice();
                if (++at == n) at = 0;
            }
            return;
        }
        for (long long i = 0; i < count; ++i) {
            const float value =
                voice();  // the voice runs from its start even where that is before the clip's
            const long long at = first + i;
            if (at >= n) break;
            if (at >= 0) m_samples[static_cast<size_t>(at)] += value;
        }
    }
    std::vector<float>& samples() { return m_samples; }

    // Scales the clip so that its loudest sample is `peak`.
    AudioClip finish(const std::string& name, float peak) {
        float loudest = 0.0f;
        for (float s : m_samples) loudest = std::max(loudest, std::abs(s));
        if (loudest > 0.0f)
            for (float& s : m_samples) s *= peak / loudest;
        return {name, std::move(m_samples), m_loop};
    }

private:
    std::vector<float> m_samples;
    bool m_loop;
};

// A soft chord tone: slow swell and fade, a slightly detuned twin for width.
auto pad(double frequency, double length) {
    return [tone = Oscillator(frequency), twin = Oscillator(frequency * 1.004),
            octave = Oscillator(2.0 * frequency), length, i = 0LL]() mutable {
        const double t = static_cast<double>(i++) / kRate;
        const double envelope = std::max(0.0, std::min(1.0, t / 1.2) * std::min(1.0, (length - t) / 1.5));
        return static_cast<float>(envelope * (0.55 * tone.next() + 0.3 * twin.next() + 0.15 * octave.next()));
    };
}

// A plucked string: quick attack, decaying harmonics.
constexpr double kPluckLength = 1.6;
auto pluck(double frequency) {
    static const Wave wave{1.0f, 0.35f, 0.12f};
    return [string = Oscillator(frequency, wave), decay = Decay(3.5), i = 0LL]() mutable {
        const float attack = std::min(1.0f, static_cast<float>(i++) / (0.005f * static_cast<float>(kRate)));
        return attack * decay.next() * string.next();
    };
}

// A small bell: inharmonic partials, the high ones dying first.
constexpr double kBellLength = 2.5;
auto bell(double frequency) {
    return [p = std::array<Oscillator, 4>{Oscillator(frequency), Oscillator(2.0 * frequency),
                                          Oscillator(2.76 * frequency), Oscillator(5.40 * frequency)},
            d = std::array<Decay, 4>{Decay(1.6), Decay(2.2), Decay(3.0), Decay(5.0)}, i = 0LL]() mutable {
        constexpr float amplitude[] = {1.0f, 0.35f, 0.5f, 0.2f};
        const float attack = std::min(1.0f, static_cast<float>(i++) / (0.003f * static_cast<float>(kRate)));
        float value = 0.0f;
        for (int k = 0; k < 4; ++k) value += amplitude[k] * d[k].next() * p[k].next();
        return attack * value;
    };
}

// [SECTION] Music

enum class Lead { None, Pluck, Bell, Arpeggio };

struct Song {
    const char* name;
    bool loop;
    double chordSeconds;
    std::vector<std::array<int, 3>> chords;  // MIDI notes
    Lead lead;
    double leadStep;          // seconds per melody step
    std::vector<int> melody;  // MIDI notes, 0 rests
    int drone;                // MIDI note held throughout, 0 for none
};

AudioClip compose(const Song& song) {
    const double length = song.chordSeconds * static_cast<double>(song.chords.size());
    Canvas canvas(length, song.loop);
    // Each chord swells in a little before its bar and rings a little past it.
    const double overlap = 0.75;
    for (size_t c = 0; c < song.chords.size(); ++c) {
        const double start = song.chordSeconds * static_cast<double>(c) - overlap;
        const double span = song.chordSeconds + 2.0 * overlap;
        const auto& chord = song.chords[c];
        for (int note : chord) canvas.add(start, span, pad(pitch(note), span));
        canvas.add(start, span, pad(pitch(chord[0] - 12), span));  // the root an octave down
    }
    if (song.drone) {
        // Whole cycles in the clip, so a looping drone joins up.
        const double cycles = std::round(pitch(song.drone) * length);
        canvas.add(0.0, length,
                   [tone = Oscillator(cycles / length)]() mutable { return 0.5f * tone.next(); });
    }
    const double step = song.leadStep;
    const int steps = static_cast<int>(std::llround(length / step));
    for (int i = 0; i < steps; ++i) {
        const double start = step * i;
        if (song.lead == Lead::Arpeggio) {
            constexpr int pattern[] = {0, 1, 2, 1};
            const auto& chord =
                song.chords[static_cast<size_t>(start / song.chordSeconds) % song.chords.size()];
            canvas.add(start, kPluckLength, pluck(pitch(chord[pattern[i % 4]] + 12)));
            continue;
        }
        const int note = song.melody.empty() ? 0 : song.melody[static_cast<size_t>(i) % song.melody.size()];
        if (note == 0) continue;
        if (song.lead == Lead::Pluck) canvas.add(start, kPluckLength, pluck(pitch(note)));
        if (song.lead == Lead::Bell) canvas.add(start, kBellLength, bell(pitch(note)));
    }
    if (!song.loop) {
        // Once-through music fades in and out.
        auto& s = canvas.samples();
        const size_t fadeIn = static_cast<size_t>(1.5 * kRate), fadeOut = static_cast<size_t>(3.0 * kRate);
        for (size_t i = 0; i < s.size(); ++i) {
            const double in = std::min(1.0, static_cast<double>(i) / fadeIn);
            const double out = std::min(1.0, static_cast<double>(s.size() - i) / fadeOut);
            s[i] *= static_cast<float>(in * out);
        }
    }
    return canvas.finish(song.name, 0.4f);
}

const std::vector<Song>& songs() {
    static const std::vector<Song> list = {
        {"music_title",
         true,
         4.0,
         {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}},
         Lead::Pluck,
         0.5,
         {76, 0, 74, 72, 69, 0, 0, 0, 72, 0, 74, 76, 74, 0, 0, 0,
          79, 0, 76, 74, 72, 0, 0, 0, 74, 0, 72, 69, 67, 0, 0, 0},
         0},
        {"music_intro",
         false,
         4.0,
         {{52, 55, 59}, {48, 52, 55}, {50, 55, 59}, {50, 54, 57}, {52, 55, 59}, {48, 52, 55}},
         Lead::Bell,
         1.0,
         {71, 0, 74, 0, 76, 0, 0, 0, 79, 0, 76, 74, 71, 0, 0, 0, 74, 0, 71, 69, 67, 0, 0, 0},
         0},
        {"music_level1",
         true,
         4.0,
         {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}},
         Lead::Arpeggio,
         0.25,
         {},
         0},
        {"music_level2",
         true,
         4.0,
         {{50, 53, 57}, {46, 50, 53}, {53, 57, 60}, {48, 52, 55}},
         Lead::Bell,
         1.0,
         {74, 0, 0, 72, 69, 0, 0, 0, 77, 0, 76, 0, 72, 0, 0, 0},
         38},
        {"music_opening",
         true,
         3.0,
         {{53, 57, 60}, {50, 53, 57}, {46, 50, 53}, {48, 52, 55}},
         Lead::None,
         1.0,
         {},
         0},
        {"music_end",
         true,
         4.0,
         {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}},
         Lead::Bell,
         0.5,
         {72, 0, 76, 79, 0, 0,  76, 0,  74, 0, 71, 67, 0, 0, 0, 0,
          72, 0, 76, 81, 0, 79, 0,  76, 77, 0, 76, 72, 0, 0, 0, 0},
         0},
    };
    return list;
}

// [SECTION] Ambience and effects

// Wind in the leaves, swelling and easing, and now and then a bird.
AudioClip forest() {
    const double length = 12.0;
    Canvas canvas(length, true);
    auto& s = canvas.samples();
    Noise noise(0x5eed);
    std::vector<float> white(s.size());
    for (float& w : white) w = noise.next();
    // Two passes of a two-pole low-pass round the loop leave its state continuous across the seam.
    float a = 0.0f, b = 0.0f;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < s.size(); ++i) {
            a += 0.02f * (white[i] - a);
            b += 0.02f * (a - b);
            s[i] = b;
        }
    // Whole cycles per loop, so the swell also joins up.
    Oscillator slow(2.0 / length), slower(3.0 / length);
    for (float& sample : s) sample *= 6.0f * (0.6f + 0.25f * slow.next() + 0.15f * slower.next());
    Noise timing(0xb12d);
    for (int call = 0; call < 5; ++call) {
        const double at = timing.uniform(0.0, length);
        const double base = timing.uniform(2600.0, 4200.0);
        const int chirps = 2 + static_cast<int>(timing.uniform(0.0, 2.99));
        for (int c = 0; c < chirps; ++c) {
            const double chirpLength = 0.12;
            canvas.add(at + c * 0.17, chirpLength, [base, chirpLength, phase = 0.0, i = 0LL]() mutable {
                const double shape = std::sin(kPi * static_cast<double>(i++) / kRate / chirpLength);
                phase += base * (1.0 + 0.3 * shape) / kRate;
                phase -= std::floor(phase);
                return static_cast<float>(0.12 * shape * shape) * sineWave().at(phase);
            });
        }
    }
    return canvas.finish("ambience_forest", 0.3f);
}

// Two bell notes a fifth apart: something was gained.
AudioClip chime() {
    Canvas canvas(1.6, false);
    canvas.add(0.0, 1.6, bell(pitch(88)));
    canvas.add(0.09, 1.6, bell(pitch(95)));
    return canvas.finish("chime", 0.6f);
}

// A short tick: a high ping and a breath of noise, gone in a few milliseconds.
AudioClip click() {
    Canvas canvas(0.04, false);
    canvas.add(0.0, 0.04, [noise = Noise(0xc11c), ping = Oscillator(2000.0), decay = Decay(250.0)]() mutable {
        return decay.next() * (0.7f * ping.next() + 0.3f * noise.next());
    });
    return canvas.finish("click", 0.5f);
}

}  // namespace

void registerMusic() {
    for (const Song& song : songs()) AudioClip::addRecipe(song.name, [&song] { return compose(song); });
    AudioClip::addRecipe("ambience_forest", forest);
    AudioClip::addRecipe("chime", chime);
    AudioClip::addRecipe("click", click);
}

}  // namespace content
