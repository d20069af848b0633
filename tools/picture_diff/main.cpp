// Compares the pictures of two folders, file by file (those of the first that the second also has): per
// picture the mean difference of each colour channel in 8-bit levels, the largest difference, and how many
// pixels differ by more than 16 levels in some channel, where a visible artefact would show. With --diff DIR
// it writes each difference, 8 times amplified, for looking at.
//
// Usage: picture_diff BEFORE_DIR AFTER_DIR [--max-mean LEVELS] [--diff DIR]
// Exits 1 when a picture's mean difference in some channel passes LEVELS (default 2), 2 on bad input.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/render/stb.h"

namespace {

struct Difference {
    double mean[3] = {0, 0, 0};
    int largest = 0;
    long visible = 0;
};

int level(float v) {
    return static_cast<int>(std::lround(v * 255.0f));
}

Difference compare(const std::vector<engine::Color>& a, const std::vector<engine::Color>& b,
                   std::vector<std::uint8_t>& amplified) {
    Difference d;
    amplified.assign(a.size() * 4, 255);
    for (std::size_t i = 0; i < a.size(); ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int delta = std::abs(level(a[i][c]) - level(b[i][c]));
            d.mean[c] += delta;
            worst = std::max(worst, delta);
            amplified[i * 4 + c] = static_cast<std::uint8_t>(std::min(255, delta * 8));
        }
        d.largest = std::max(d.largest, worst);
        d.visible += worst > 16;
    }
    for (double& m : d.mean) m /= static_cast<double>(std::max<std::size_t>(a.size(), 1));
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: picture_diff BEFORE_DIR AFTER_DIR [--max-mean LEVELS] [--diff DIR]\n";
        return 2;
    }
    const std::filesystem::path before = argv[1], after = argv[2];
    double maxMean = 2.0;
    std::filesystem::path diffDir;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--max-mean")
            maxMean = std::atof(argv[i + 1]);
        else if (option == "--diff")
            diffDir = argv[i + 1];
        else {
            std::cerr << "picture_diff: unknown option " << option << "\n";
            return 2;
        }
    }
    std::vector<std::filesystem::path> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(before, ec))
        if (entry.path().extension() == ".png" && std::filesystem::exists(after / entry.path().filename()))
            names.push_back(entry.path().filename());
    if (ec || names.empty()) {
        std::cerr << "picture_diff: no pictures in both " << before << " and " << after << "\n";
        return 2;
    }
    std::sort(names.begin(), names.end());
    bool passed = true;
    for (const auto& name : names) {
        int wa = 0, ha = 0, wb = 0, hb = 0;
        std::vector<engine::Color> a, b;
        std::string error;
        if (!engine::render::readImage((before / name).string(), wa, ha, a, error) ||
            !engine::render::readImage((after / name).string(), wb, hb, b, error)) {
            std::cerr << "picture_diff: " << name.string() << ": " << error << "\n";
            return 2;
        }
        if (wa != wb || ha != hb) {
            std::cout << name.string() << ": sizes differ (" << wa << "x" << ha << " and " << wb << "x" << hb
                      << ")\n";
            passed = false;
            continue;
        }
        std::vector<std::uint8_t> amplified;
        const Difference d = compare(a, b, amplified);
        const bool ok = std::max({d.mean[0], d.mean[1], d.mean[2]}) <= maxMean;
        passed = passed && ok;
        std::printf("%s: mean r %.2f g %.2f b %.2f, largest %d, %ld pixels past 16 levels%s\n",
                    name.string().c_str(), d.mean[0], d.mean[1], d.mean[2], d.largest, d.visible,
                    ok ? "" : "  <- over the mean");
        if (!diffDir.empty() &&
            !engine::render::writePng((diffDir / name).string(), wa, ha, amplified, error)) {
            std::cerr << "picture_diff: " << error << "\n";
            return 2;
        }
    }
    return passed ? 0 : 1;
}
