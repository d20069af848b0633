// Writes the fog's noise texture, assets/textures/fog_noise.png: 128 x 128 texels of uniform white noise in
// red, and in green the red channel 37 texels to the right and 17 up (wrapping), so that the inject kernel
// reads two neighbouring layers of a 3D value noise with one bilinear fetch. The values are stored
// sRGB-encoded because textures are read as sRGB: the kernel then sees them uniform on 0..1.
//
// Usage: fog_noise [OUTPUT.png]   (run by hand; the file it writes ships with the game)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "engine/render/stb.h"

namespace {

constexpr int kSize = 128;
constexpr int kShiftX = 37;
constexpr int kShiftY = 17;

std::uint8_t encode(float linear) {
    const float g = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::lround(std::clamp(g, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "assets/textures/fog_noise.png";
    std::mt19937 random(1223);  // fixed, so the file is the same on every run
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::vector<float> red(kSize * kSize);
    for (float& v : red) v = uniform(random);

    std::vector<std::uint8_t> rgba(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kSize + x;
            const std::size_t shifted =
                static_cast<std::size_t>((y + kShiftY) % kSize) * kSize + (x + kShiftX) % kSize;
            rgba[i * 4 + 0] = encode(red[i]);
            rgba[i * 4 + 1] = encode(red[shifted]);
            rgba[i * 4 + 2] = 0;
            rgba[i * 4 + 3] = 255;
        }
    std::string error;
    if (!engine::render::writePng(path, kSize, kSize, rgba, error)) {
        std::cerr << "fog_noise: " << error << "\n";
        return 1;
    }
    std::cout << "fog_noise: wrote " << path << "\n";
    return 0;
}
