/*
 * Computes repeatable noise and turns gamma-space shades into vertex colours. fbm() sums octaves
 * of noise(), which blends the eight lattice() values round a point, and lattice() hashes the
 * coordinates with the seed, so no state is kept between calls.
 */
#include "content/noise.h"

#include <algorithm>

#include "engine/render/color.h"

namespace content {

float lattice(int x, int y, int z, int seed) {
    // Unsigned arithmetic wraps by definition, so negative coordinates hash without signed
    // overflow.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
        static_cast<std::uint32_t>(z) * 2147483647u + static_cast<std::uint32_t>(seed) * 144665u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly: 0 gives -1 and 0xFFFFFF gives 1.
    return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f * 2.0f - 1.0f;
}

// Smooth value noise in -1..1.
float noise(const Vector3& p, int seed) {
    const Vector3 f = glm::floor(p);
    const Vector3 t = p - f;
    // The weight has zero slope at both ends, so cells join without creases.
    const Vector3 s = t * t * (3.0f - 2.0f * t);
    const int x = static_cast<int>(f.x), y = static_cast<int>(f.y), z = static_cast<int>(f.z);
    auto at = [&](int dx, int dy, int dz) { return lattice(x + dx, y + dy, z + dz, seed); };
    const float x00 = glm::mix(at(0, 0, 0), at(1, 0, 0), s.x), x10 = glm::mix(at(0, 1, 0), at(1, 1, 0), s.x);
    const float x01 = glm::mix(at(0, 0, 1), at(1, 0, 1), s.x), x11 = glm::mix(at(0, 1, 1), at(1, 1, 1), s.x);
    return glm::mix(glm::mix(x00, x10, s.y), glm::mix(x01, x11, s.y), s.z);
}

float fbm(const Vector3& p, int seed, int octaves) {
    float sum = 0.0f, amplitude = 0.5f, frequency = 1.0f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * noise(p * frequency, seed + 31 * i);
        norm += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.03f;
    }
    // Three octaves weigh 0.875 together; dividing restores -1..1. `octaves` must be at least 1.
    return sum / norm;
}

float smooth(float edge0, float edge1, float x) {
    // Swapped edges give a falling curve: smooth(1, 0, 0.25) has t 0.75 and returns about 0.84.
    // The edges must differ.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Gamma-space colour times a shade, as a vertex colour (linear, like everything the shader adds up).
Color shade(const Vector3& gammaColour, float factor) {
    return engine::gammaToLinear(Color(glm::clamp(gammaColour * factor, 0.0f, 1.0f), 1.0f));
}
Color grey(float value) {
    return shade(Vector3(1.0f), value);
}

}  // namespace content
