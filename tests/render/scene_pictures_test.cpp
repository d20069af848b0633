// A picture of each scene as it starts, checked for what must be there. Tolerances: the picture is not
// blank (the luminance of its pixels spreads with a standard deviation of at least 6 levels of 255), and
// the sky shows (at least a tenth of the top quarter's pixels are sky blue: blue above red by 20 levels).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/host.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "support/suite_renderer.h"

namespace yingling_test {
namespace {

constexpr int kWidth = 160, kHeight = 90;

class ScenePictures : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { s_renderer.open(kWidth, kHeight); }
    static void TearDownTestSuite() { s_renderer.close(); }
    static inline testgpu::SuiteRenderer s_renderer;
};

TEST_P(ScenePictures, SceneShowsSomethingUnderItsSky) {
    if (!s_renderer) GTEST_SKIP() << s_renderer.skipReason();
    engine::Host host;
    ASSERT_TRUE(host.launch(GetParam()));
    host.frame(0.02f);
    s_renderer->renderFrame();
    const std::vector<std::uint8_t> pixels = s_renderer->readFrame();
    ASSERT_EQ(pixels.size(), std::size_t(kWidth) * kHeight * 4);

    double sum = 0, sumSquares = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const double y = 0.2126 * pixels[i] + 0.7152 * pixels[i + 1] + 0.0722 * pixels[i + 2];
        sum += y;
        sumSquares += y * y;
    }
    const double n = double(kWidth) * kHeight;
    const double spread = std::sqrt(std::max(0.0, sumSquares / n - (sum / n) * (sum / n)));
    EXPECT_GE(spread, 6.0) << GetParam() << ": the picture is nearly one colour";

    int sky = 0, top = 0;
    for (int y = kHeight * 3 / 4; y < kHeight; ++y)  // rows run from the bottom
        for (int x = 0; x < kWidth; ++x, ++top) {
            const std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + x) * 4];
            if (p[2] >= p[0] + 20) ++sky;
        }
    EXPECT_GE(sky * 10, top) << GetParam() << ": " << sky << " of " << top << " top pixels are sky";
    if (HasFailure()) {
        s_renderer->screenshot(std::string("scene_picture_") + GetParam() + ".png");
        for (const auto& line : engine::Log::lines()) std::cerr << "log: " << line.text << "\n";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, ScenePictures, ::testing::Values("Start", "Main", "Main1", "End"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace yingling_test
