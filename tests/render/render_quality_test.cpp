// Quality presets: names as the command line takes them, settings the fog kernels and the shadow chain can
// work with, and a 3D image drawn at the preset's scale but shown over the whole window.
#include <optional>

#include "engine/render/frame_state.h"
#include "engine/render/render_quality.h"
#include "engine/render/texture.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using engine::render::Quality;

// Checks the quality presets from three sides: which spellings parse, whether each preset's sizes
// divide as the GPU work needs, and what the renderer draws when the preset changes. The current
// preset is set through a free function, not on a renderer, so it outlives a test. The rendering
// fixture therefore puts High back, which the default test relies on.
struct NameCase {
    const char* name;
    // Holds nullopt for a name the parser must refuse.
    std::optional<Quality> quality;
};

class QualityName : public ::testing::TestWithParam<NameCase> {};

TEST_P(QualityName, ParsesOnlyThePresetsOwnLowerCaseNames) {
    EXPECT_EQ(engine::render::parseQuality(GetParam().name), GetParam().quality);
    // The way back from preset to name exists only for accepted names; a refused case has no value
    // to dereference.
    if (GetParam().quality) {
        EXPECT_STREQ(engine::render::qualityName(*GetParam().quality), GetParam().name);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, QualityName,
                         ::testing::Values(NameCase{"low", Quality::Low}, NameCase{"medium", Quality::Medium},
                                           NameCase{"high", Quality::High}, NameCase{"auto", std::nullopt},
                                           NameCase{"High", std::nullopt}, NameCase{"", std::nullopt}),
                         [](const auto& info) {
                             // gtest needs non-empty, unique names, so the empty string becomes
                             // "empty_refused", and "High" becomes "High_refused" beside plain
                             // "high".
                             return std::string(*info.param.name ? info.param.name : "empty") +
                                    (info.param.quality ? "" : "_refused");
                         });

class QualityPreset : public ::testing::TestWithParam<Quality> {};

TEST_P(QualityPreset, FitsTheFogKernelsGroupsAndHalvesDownTheShadowChain) {
    const engine::render::QualitySettings& s = engine::render::settingsOf(GetParam());
    // The inject kernel runs groups of 16 x 2 x 16 cells, the scatter kernel columns in groups of 32 x 2.
    EXPECT_EQ(s.fogVolume.x % 32, 0);
    EXPECT_EQ(s.fogVolume.y % 2, 0);
    EXPECT_EQ(s.fogVolume.z % 16, 0);
    // The fog's copy of the shadow map halves it level by level.
    EXPECT_EQ(s.shadowMapSize & (s.shadowMapSize - 1), 0);
    // The power-of-two check above also passes for 0, so this bound is what rules out an empty
    // map.
    EXPECT_GE(s.shadowMapSize, 512);
    EXPECT_GT(s.renderScale, 0.0f);
    EXPECT_LE(s.renderScale, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Presets, QualityPreset,
                         ::testing::Values(Quality::Low, Quality::Medium, Quality::High),
                         [](const auto& info) {
                             return std::string(engine::render::qualityName(info.param));
                         });

TEST(QualityDefault, IsTheLightingAsDesigned) {
    // Reads the preset without setting one first, so it fails if an earlier test in the process
    // left another behind.
    EXPECT_EQ(engine::render::quality(), Quality::High);
    const engine::render::QualitySettings& s = engine::render::qualitySettings();
    EXPECT_EQ(s.shadowMapSize, 4096);
    EXPECT_EQ(s.fogVolume, glm::ivec3(160, 90, 128));
    EXPECT_EQ(s.renderScale, 1.0f);
}

class RenderScale : public RenderTest {
protected:
    // Restores High here and not only in the test body, because a failed ASSERT returns from the
    // body early.
    void TearDown() override {
        engine::render::setQuality(Quality::High);
        RenderTest::TearDown();
    }
};

TEST_F(RenderScale, TheImageIsDrawnSmallerAndStretchedOverTheWholeWindow) {
    // With nothing else in the scene every pixel is this background: 0.5 * 255 rounds to 128, 0.25
    // * 255 to 64.
    addCamera({0, 0, 0}, {0, 0, 0}, {0.5f, 0.25f, 1.0f, 1.0f});
    engine::render::setQuality(Quality::Low);
    renderer().renderFrame();
    ASSERT_NE(engine::render::frameTarget(), nullptr);
    EXPECT_EQ(engine::render::frameTarget()->width(), kSize / 2);
    EXPECT_EQ(engine::render::frameTarget()->height(), kSize / 2);
    ASSERT_EQ(renderer().readFrame().size(), std::size_t(kSize) * kSize * 4);
    // An image left at 16 x 16 in the bottom-left corner would pass at (0, 0) but miss the two
    // corners at x = 31.
    for (const glm::ivec2 p :
         {glm::ivec2(0, 0), glm::ivec2(kSize - 1, kSize - 1), glm::ivec2(kSize - 1, 0)}) {
        const glm::ivec4 c = pixel(p.x, p.y);
        EXPECT_NEAR(c.r, 128, 1) << p.x << "," << p.y;
        EXPECT_NEAR(c.g, 64, 1) << p.x << "," << p.y;
        EXPECT_EQ(c.b, 255) << p.x << "," << p.y;
    }
    // The target must also grow back, from 16 to 32 wide, on the next frame.
    engine::render::setQuality(Quality::High);
    renderer().renderFrame();
    EXPECT_EQ(engine::render::frameTarget()->width(), kSize);
}

}  // namespace
}  // namespace yingling_test
