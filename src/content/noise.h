#pragma once
// Seeded randomness for generated meshes: the same seed gives the same mesh on every machine, so nothing
// here reads a clock or the standard library's unspecified distributions.
#include <algorithm>
#include <cstdint>

#include "engine/core/math.h"
#include "engine/render/color.h"

namespace content {

using engine::Color;
using engine::Vector3;

class Rng {
public:
    explicit Rng(int seed)
        : m_state(static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }  // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return std::min(n - 1, static_cast<int>(uniform() * static_cast<float>(n))); }

private:
    std::uint64_t m_state;
};

// A lattice value in -1..1.
float lattice(int x, int y, int z, int seed);
// Smooth value noise in -1..1.
float noise(const Vector3& p, int seed);
// Octaves of noise, each at twice the frequency and half the weight of the last; -1..1.
float fbm(const Vector3& p, int seed, int octaves = 3);
float smooth(float edge0, float edge1, float x);

// Gamma-space colour times a shade, as a vertex colour (linear, like everything the shader adds up).
Color shade(const Vector3& gammaColour, float factor);
Color grey(float value);

}  // namespace content
