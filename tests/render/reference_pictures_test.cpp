// Whole scenes as reviewed: a few fixed views of each scene, rendered small (320 x 180, at the high
// preset, without the UI, whose glyphs come from the machine's fonts) and compared with reference pictures
// committed beside this file in reference/. A change in how a scene looks shows as a failure here and, once
// regenerated, as changed pictures in review.
//
// Tolerance: a pixel differs when one of its colour channels is more than 12 levels (of 255) off; at most
// 1 % of the pixels may differ, and the mean difference over all channels of all pixels must stay within
// 1.5 levels. That absorbs a rasteriser's last-bit changes, not a light, a colour or an object moved.
//
// `make reference-pictures` renders every view again and writes the ones that are new or changed beyond
// the tolerance, saying which: "reference picture NAME: new | changed (...) | unchanged".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/host.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/render/stb.h"
#include "support/scene_view.h"

namespace yingling_test {
namespace {

constexpr int kWidth = 320, kHeight = 180;
constexpr int kChannelTolerance = 12;
constexpr double kDifferingShare = 0.01;
constexpr double kMeanTolerance = 1.5;

// A view: a scene and the scripted run (scenario lines) that brings it to the moment pictured.
struct View {
    const char* name;
    const char* scene;
    const char* script;
};

const View kViews[] = {
    {"Start_title", "Start", "frames 2"},
    {"Main_arrival", "Main", "frames 2"},
    {"Main_trunk", "Main", "frames 1\ngoto MainManager.FuHao1T\nframes 1"},
    {"Main1_arrival", "Main1", "frames 2"},
    {"Main1_gate", "Main1", "frames 1\ngoto MainOneManager.FuHao2T\nframes 1"},
    {"End_opening", "End", "frames 2"},
    {"End_sunrise", "End", "dt 0.05\nwait 6.6\npress EndMainManager.ButtonOnClick\nwait 26"},
};

struct Difference {
    int differing = 0;  // pixels with a channel beyond kChannelTolerance
    double mean = 0.0;  // mean absolute difference over every colour channel, in levels
    bool within() const { return differing <= kDifferingShare * kWidth * kHeight && mean <= kMeanTolerance; }
};

// Both RGBA8, rows from the bottom; alpha is not compared.
Difference compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    Difference d;
    long long sum = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int delta = std::abs(int(a[i + c]) - int(b[i + c]));
            sum += delta;
            worst = std::max(worst, delta);
        }
        if (worst > kChannelTolerance) ++d.differing;
    }
    d.mean = double(sum) / (3.0 * kWidth * kHeight);
    return d;
}

std::string describe(const Difference& d) {
    char text[96];
    std::snprintf(text, sizeof text, "%d pixels differ, mean difference %.2f levels", d.differing, d.mean);
    return text;
}

bool readReference(const std::string& path, std::vector<std::uint8_t>& rgba) {
    int width = 0, height = 0;
    std::vector<engine::Color> colours;
    std::string error;
    if (!engine::render::readImage(path, width, height, colours, error) || width != kWidth ||
        height != kHeight)
        return false;
    rgba.resize(colours.size() * 4);
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (int c = 0; c < 4; ++c) rgba[i * 4 + c] = std::uint8_t(std::lround(colours[i][c] * 255.0f));
    return true;
}

class ReferencePictures : public testgpu::HighPresetViews<View, kWidth, kHeight> {};

TEST_P(ReferencePictures, SceneLooksAsReviewed) {
    if (!s_renderer) GTEST_SKIP() << s_renderer.skipReason();
    const View& view = GetParam();
    engine::Host host;
    ASSERT_TRUE(testgpu::playToView(host, view.scene, view.name, view.script));
    s_renderer->renderFrame();
    const std::vector<std::uint8_t> picture = s_renderer->readFrame();
    ASSERT_EQ(picture.size(), std::size_t(kWidth) * kHeight * 4);

    const std::string reference =
        std::string(YINGLING_SOURCE_DIR) + "/tests/render/reference/" + view.name + ".png";
    std::vector<std::uint8_t> reviewed;
    std::string error;
    const bool found = readReference(reference, reviewed);
    const Difference difference = found ? compare(picture, reviewed) : Difference{};

    if (std::getenv("YINGLING_REFERENCE_UPDATE")) {
        // Only what changed is written: a picture within the tolerance keeps its reviewed bytes.
        std::string verdict = "unchanged";
        if (!found || !difference.within()) {
            ASSERT_TRUE(engine::render::writePng(reference, kWidth, kHeight, picture, error)) << error;
            verdict = found ? "changed (" + describe(difference) + ")" : "new";
        }
        std::printf("reference picture %s: %s\n", view.name, verdict.c_str());
        return;
    }
    if (!found) {
        ADD_FAILURE() << "no reference picture " << reference << ": make reference-pictures writes it";
        return;
    }
    if (difference.within()) return;
    // The picture and the difference (four times brighter) beside each other, for the review.
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "yingling-reference";
    std::vector<std::uint8_t> diff(picture.size(), 255);
    for (std::size_t i = 0; i < picture.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            diff[i + c] =
                std::uint8_t(std::min(255, 4 * std::abs(int(picture[i + c]) - int(reviewed[i + c]))));
    const std::string got = (out / (std::string(view.name) + ".png")).string();
    const std::string diffPath = (out / (std::string(view.name) + "-difference.png")).string();
    engine::render::writePng(got, kWidth, kHeight, picture, error);
    engine::render::writePng(diffPath, kWidth, kHeight, diff, error);
    ADD_FAILURE() << view.name << " no longer looks as reviewed: " << describe(difference) << " (at most "
                  << int(kDifferingShare * kWidth * kHeight) << " pixels beyond " << kChannelTolerance
                  << " levels, mean within " << kMeanTolerance << "); this run's picture: " << got
                  << ", difference: " << diffPath << "; if the change is meant, make reference-pictures";
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReferencePictures, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<View>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace yingling_test
