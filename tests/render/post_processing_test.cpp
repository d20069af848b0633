// The frame's post-processing on llvmpipe: the filmic tone curve, the dither and the bloom, against values
// derived by hand.
//
// The curve: f(x) = x up to 0.6, then 0.6 + 0.4 (1 - exp(-(x - 0.6) / 0.4)). A colour is mapped by
// 0.75 c f(m) / m + 0.25 f(c), m its brightest channel, so a grey maps to f itself.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_processing.h"
#include "engine/render/texture.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

float shoulder(float x) {
    return x <= 0.6f ? x : 0.6f + 0.4f * (1.0f - std::exp(-(x - 0.6f) / 0.4f));
}

class PostProcessingTest : public RenderTest {
protected:
    // A camera facing an emissive quad that fills the middle of the frame, with no light and no ambient:
    // the frame holds the emission exactly.
    void addEmissiveQuad(const Color& emission) {
        addCamera({0, 0, 0});
        GameObject& object = scene().createObject("Quad");
        object.transform().setPosition({0, 0, 2});
        object.addComponent<MeshFilter>().setSharedMesh(Mesh::primitive(PrimitiveType::Quad));
        m_material = std::make_unique<Material>(Shader::find("Standard"));
        m_material->setColor("_Color", Color(0, 0, 0, 1));
        m_material->setColor("_SpecColor", Color(0.0f));
        m_material->setColor("_EmissionColor", emission);
        object.addComponent<MeshRenderer>().setSharedMaterial(m_material.get());
    }
    PostProcessing& addPostProcessing(float exposure, float bloomIntensity) {
        auto& post = scene().createObject("Post").addComponent<PostProcessing>();
        post.exposure = exposure;
        post.bloomIntensity = bloomIntensity;
        return post;
    }

    std::unique_ptr<Material> m_material;
};

struct ToneCase {
    const char* name;
    float value;     // grey emission, linear
    float exposure;  // of the PostProcessing
    float mapped;    // f(value * exposure), by hand
};

class ToneCurve : public PostProcessingTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ToneCurve, GreyMapsToTheCurvesValue) {
    const ToneCase& c = GetParam();
    addEmissiveQuad({c.value, c.value, c.value, 1});
    addPostProcessing(c.exposure, 0.0f);
    ASSERT_NEAR(shoulder(c.value * c.exposure), c.mapped, 1e-4f);
    const glm::ivec4 p = renderAndRead(16, 16);
    // The dither moves a pixel by at most one level.
    EXPECT_NEAR(p.r, srgbByte(c.mapped), 1);
    EXPECT_NEAR(p.g, srgbByte(c.mapped), 1);
    EXPECT_NEAR(p.b, srgbByte(c.mapped), 1);
}

INSTANTIATE_TEST_SUITE_P(KnownValues, ToneCurve,
                         ::testing::Values(ToneCase{"DarkToneUnchanged", 0.25f, 1.0f, 0.25f},
                                           ToneCase{"ShoulderStartUnchanged", 0.6f, 1.0f, 0.6f},
                                           // 0.6 + 0.4 (1 - e^-1)
                                           ToneCase{"OneRollsOff", 1.0f, 1.0f, 0.852848f},
                                           // 0.6 + 0.4 (1 - e^-3.5)
                                           ToneCase{"TwoNearlyWhite", 2.0f, 1.0f, 0.987921f},
                                           ToneCase{"ExposureScalesFirst", 0.5f, 2.0f, 0.852848f},
                                           ToneCase{"FarAboveOneIsWhite", 8.0f, 1.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<ToneCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PostProcessingTest, BrightColourKeepsItsHueWhereClippingBleachesIt) {
    // (2, 0.5, 0.25): m = 2, f(2) = 0.987921, so
    //   r = 0.75 * 2 * f(2) / 2 + 0.25 * f(2)           = 0.987921
    //   g = 0.75 * 0.5 * f(2) / 2 + 0.25 * 0.5          = 0.310236
    //   b = 0.75 * 0.25 * f(2) / 2 + 0.25 * 0.25        = 0.155118
    addEmissiveQuad({2.0f, 0.5f, 0.25f, 1});
    PostProcessing& post = addPostProcessing(1.0f, 0.0f);
    const glm::ivec4 mapped = renderAndRead(16, 16);
    EXPECT_NEAR(mapped.r, srgbByte(0.987921f), 1);
    EXPECT_NEAR(mapped.g, srgbByte(0.310236f), 1);
    EXPECT_NEAR(mapped.b, srgbByte(0.155118f), 1);
    // Without post-processing the same light is clipped channel by channel.
    post.setEnabled(false);
    const glm::ivec4 clipped = renderAndRead(16, 16);
    EXPECT_EQ(clipped, glm::ivec4(255, srgbByte(0.5f), srgbByte(0.25f), 255));
}

struct ColourCase {
    const char* name;
    Color emission;  // linear, exposure 1
};

class ColourToneCurve : public PostProcessingTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourToneCurve, EachChannelMapsByTheBrightestChannelsCurve) {
    // 0.75 c f(m) / m + 0.25 f(c) per channel, with the brightest channel m in any place, two channels tied
    // for it, and the colour wholly below, across and above the shoulder.
    const Color e = GetParam().emission;
    addEmissiveQuad(e);
    addPostProcessing(1.0f, 0.0f);
    const glm::ivec4 p = renderAndRead(16, 16);
    const float m = std::max(e.r, std::max(e.g, e.b));
    const auto mapped = [&](float c) { return 0.75f * c * shoulder(m) / m + 0.25f * shoulder(c); };
    // The dither moves a pixel by at most one level.
    EXPECT_NEAR(p.r, srgbByte(mapped(e.r)), 1);
    EXPECT_NEAR(p.g, srgbByte(mapped(e.g)), 1);
    EXPECT_NEAR(p.b, srgbByte(mapped(e.b)), 1);
}

INSTANTIATE_TEST_SUITE_P(Colours, ColourToneCurve,
                         ::testing::Values(ColourCase{"RedBrightestAboveTheShoulder", {1.5f, 0.4f, 0.1f, 1}},
                                           ColourCase{"GreenBrightestAcrossIt", {0.3f, 0.9f, 0.5f, 1}},
                                           ColourCase{"BlueBrightestFarAbove", {0.2f, 1.0f, 5.0f, 1}},
                                           ColourCase{"TwoTiedForBrightest", {1.2f, 0.05f, 1.2f, 1}},
                                           ColourCase{"AllBelowTheShoulder", {0.5f, 0.2f, 0.35f, 1}}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) {
                             return std::string(info.param.name);
                         });

struct BetweenLevels {
    const char* name;
    int low;  // the grey lies half-way between this level and the next
};

class Dither : public PostProcessingTest, public ::testing::WithParamInterface<BetweenLevels> {};

TEST_P(Dither, AveragesToTheGreyBetweenTwoLevels) {
    // A flat grey half-way between two levels: quantised plainly every pixel would land on one of them (a
    // band); dithered, the picture holds both and their mean is the grey itself, which also holds the sRGB
    // curve the encode uses to a tenth of a level.
    const int low = GetParam().low;
    const float between = (float(low) + 0.5f) / 255.0f;
    const float linear = between <= 0.04045f ? between / 12.92f : std::pow((between + 0.055f) / 1.055f, 2.4f);
    addCamera({0, 0, 0}, {0, 0, 0}, {between, between, between, 1});
    addPostProcessing(1.0f, 0.0f);
    renderer().renderFrame();
    ASSERT_LT(linear, 0.6f);  // below the shoulder: the curve leaves it alone
    const std::vector<std::uint8_t> frame = renderer().readFrame();
    double sum = 0;
    int lows = 0, highs = 0;
    for (std::size_t i = 0; i < frame.size(); i += 4) {
        sum += frame[i];
        lows += frame[i] == low;
        highs += frame[i] == low + 1;
    }
    const double pixels = double(frame.size() / 4);
    EXPECT_EQ(lows + highs, int(pixels)) << "every pixel within half a level and a level of noise";
    EXPECT_GT(lows, int(pixels) / 4);
    EXPECT_GT(highs, int(pixels) / 4);
    EXPECT_NEAR(sum / pixels, low + 0.5, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Greys, Dither,
                         ::testing::Values(BetweenLevels{"NearBlackOnTheStraightPart", 3},
                                           BetweenLevels{"Dark", 20}, BetweenLevels{"Middle", 100},
                                           BetweenLevels{"Light", 200}),
                         [](const ::testing::TestParamInfo<BetweenLevels>& info) {
                             return std::string(info.param.name);
                         });

// A 64 x 64 frame, black but for a 4 x 4 spot of `value` in the middle.
class BloomTest : public PostProcessingTest {
protected:
    static constexpr int kFrame = 64;
    void fillFrame(float value) {
        Texture2D source(kFrame, kFrame, TextureFormat::RGBA16F, false, true);
        source.setFilterMode(FilterMode::Point);
        std::vector<Color> pixels(kFrame * kFrame, Color(0, 0, 0, 1));
        for (int y = 30; y < 34; ++y)
            for (int x = 30; x < 34; ++x) pixels[y * kFrame + x] = Color(value, value, value, 1);
        source.setPixels(pixels);
        source.apply();
        Graphics::blit(&source, &m_frame, nullptr);
    }
    static double mean(const std::vector<Color>& texels) {
        double sum = 0;
        for (const Color& c : texels) sum += c.r;
        return sum / double(texels.size());
    }
    RenderTexture m_frame{kFrame, kFrame, 0, TextureFormat::RGBA16F};
    BloomSettings m_settings{1.0f, 0.5f, 1.0f, 0.7f};
};

TEST_F(BloomTest, SpreadHoldsExactlyTheLightAboveTheThreshold) {
    // Spot 8 over threshold 1: each spot texel gives 8 * (8 - 1) / 8 = 7, so 16 * 7 = 112 over the 4096
    // texels of the frame, a mean of 0.02734. The spread, at a quarter of the size, has that same mean.
    fillFrame(8.0f);
    RenderTexture* bloom = render::renderBloom(m_frame, m_settings);
    ASSERT_NE(bloom, nullptr);
    EXPECT_EQ(bloom->width(), kFrame / 4);
    const std::vector<Color> texels = bloom->readPixels();
    EXPECT_NEAR(mean(texels), 112.0 / 4096.0, 0.01 * 112.0 / 4096.0);
    // It glows: light reaches far from the spot (texels 7..8 at a quarter of the size), falling off with
    // distance.
    const auto at = [&](int x) { return texels[8 * (kFrame / 4) + x].r; };
    EXPECT_GT(at(8), at(10));
    EXPECT_GT(at(10), at(13));
    EXPECT_GT(at(13), 0.0f);
    RenderTexture::releaseTemporary(bloom);
}

TEST_F(BloomTest, EvenLightSpreadsIntoItselfToTheLastTexel) {
    // 3 everywhere over threshold 1 (knee 0.5): 3 * (3 - 1) / 3 = 2 above it in every texel. Spreading an
    // even light leaves it even, so every texel of every level holds 2, also the ragged edges of a frame
    // whose levels (25 x 15, 12 x 7, 6 x 3) fill no thread group.
    RenderTexture frame(100, 60, 0, TextureFormat::RGBA16F);
    RenderTexture::setActive(&frame);
    Graphics::clear(false, true, Color(3, 3, 3, 1));
    RenderTexture::setActive(nullptr);
    RenderTexture* bloom = render::renderBloom(frame, m_settings);
    ASSERT_NE(bloom, nullptr);
    EXPECT_EQ(bloom->width(), 25);
    EXPECT_EQ(bloom->height(), 15);
    const std::vector<Color> texels = bloom->readPixels();
    for (std::size_t i = 0; i < texels.size(); ++i)
        ASSERT_NEAR(texels[i].r, 2.0f, 2e-3f) << "texel " << i % 25 << ", " << i / 25;
    RenderTexture::releaseTemporary(bloom);
}

// The bloom filters as the kernels apply them, on the CPU: one channel, levels rows from the bottom.
struct Level {
    int width = 0, height = 0;
    std::vector<double> texels;
    double at(int x, int y) const {
        return texels[std::size_t(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1))];
    }
    // A bilinear sample clamped to the edge, as a sampler gives it.
    double sample(double u, double v) const {
        const double px = u * width - 0.5, py = v * height - 0.5;
        const int x = int(std::floor(px)), y = int(std::floor(py));
        const double fx = px - x, fy = py - y;
        return (1 - fy) * ((1 - fx) * at(x, y) + fx * at(x + 1, y)) +
               fy * ((1 - fx) * at(x, y + 1) + fx * at(x + 1, y + 1));
    }
    // The mean of four samples `d` texels of this level diagonally around (u, v).
    double taps(double u, double v, double d) const {
        const double du = d / width, dv = d / height;
        return 0.25 * (sample(u - du, v - dv) + sample(u + du, v - dv) + sample(u - du, v + dv) +
                       sample(u + du, v + dv));
    }
    template <class F>
    static Level made(int width, int height, F&& texel) {
        Level l{width, height, std::vector<double>(std::size_t(width * height))};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                l.texels[std::size_t(y * width + x)] = texel((x + 0.5) / width, (y + 0.5) / height, x, y);
        return l;
    }
};

// What lies above threshold 1 with knee 0.5 in a grey of `v`.
double above(double v) {
    const double soft = std::clamp(v - 0.5, 0.0, 1.0);
    return v * std::max(soft * soft / 2.0, v - 1.0) / std::max(v, 1e-5);
}

TEST_F(BloomTest, FiveLevelsSpreadAsTheFiltersSay) {
    // A 256 x 128 frame has all five levels (64 x 32 down to 4 x 2). Spots of light in the middle and in a
    // corner, and a bar along an edge, so the clamped edges and every level's texels count; the spread is
    // checked texel by texel against the same filters on the CPU.
    constexpr int kWidth = 256, kHeight = 128;
    const auto value = [](int x, int y) {
        if (x >= 100 && x < 104 && y >= 60 && y < 66) return 8.0;
        if (x >= 252 && y < 4) return 4.0;
        if (y >= 126 && x < 64) return 2.0;
        return 0.25;
    };
    Texture2D source(kWidth, kHeight, TextureFormat::RGBA16F, false, true);
    source.setFilterMode(FilterMode::Point);
    std::vector<Color> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float v = float(value(x, y));
            pixels[std::size_t(y * kWidth + x)] = Color(v, v, v, 1);
        }
    source.setPixels(pixels);
    source.apply();
    RenderTexture frame(kWidth, kHeight, 0, TextureFormat::RGBA16F);
    Graphics::blit(&source, &frame, nullptr);

    std::vector<Level> down{Level::made(kWidth / 4, kHeight / 4, [&](double, double, int x, int y) {
        double sum = 0;
        for (int i = 0; i < 16; ++i) sum += above(value(4 * x + i % 4, 4 * y + i / 4));
        return sum / 16;
    })};
    while (down.size() < 5) {
        const Level& from = down.back();
        down.push_back(Level::made(from.width / 2, from.height / 2,
                                   [&](double u, double v, int, int) { return from.taps(u, v, 1.0); }));
    }
    const double scatter = m_settings.scatter;
    Level wide = down.back();
    for (std::size_t i = down.size() - 1; i-- > 0;)
        wide = Level::made(down[i].width, down[i].height, [&](double u, double v, int x, int y) {
            return (1 - scatter) * down[i].at(x, y) + scatter * wide.taps(u, v, 0.5);
        });

    RenderTexture* bloom = render::renderBloom(frame, m_settings);
    ASSERT_NE(bloom, nullptr);
    ASSERT_EQ(bloom->width(), wide.width);
    ASSERT_EQ(bloom->height(), wide.height);
    const std::vector<Color> texels = bloom->readPixels();
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x) {
            const double expected = wide.at(x, y);
            ASSERT_NEAR(texels[std::size_t(y * wide.width + x)].r, expected, 2e-3 * expected + 1e-5)
                << "texel " << x << ", " << y;
        }
    RenderTexture::releaseTemporary(bloom);
}

TEST_F(BloomTest, LightBelowTheKneeDoesNotBloom) {
    // 0.5 is at threshold - knee: nothing of it is above, however much of the frame it fills.
    fillFrame(0.5f);
    RenderTexture* bloom = render::renderBloom(m_frame, m_settings);
    ASSERT_NE(bloom, nullptr);
    for (const Color& c : bloom->readPixels()) ASSERT_EQ(c.r, 0.0f);
    RenderTexture::releaseTemporary(bloom);
}

TEST_F(BloomTest, NoIntensityNoBloom) {
    fillFrame(8.0f);
    m_settings.intensity = 0.0f;
    EXPECT_EQ(render::renderBloom(m_frame, m_settings), nullptr);
}

TEST_F(PostProcessingTest, BloomDimsABrightCoreAndLightsItsSurroundings) {
    // A quad of 4 at the middle of a black frame, exposure low enough (1/16) that the whole picture stays
    // below the shoulder. Bloom takes half the light above the threshold from the quad and spreads it, so
    // the quad darkens and the black beside it lights up.
    addEmissiveQuad({4, 4, 4, 1});
    PostProcessing& post = addPostProcessing(1.0f / 16.0f, 0.0f);
    renderer().renderFrame();
    const glm::ivec4 plainCore = pixel(16, 16), plainBeside = pixel(16, 2);
    EXPECT_NEAR(plainCore.r, srgbByte(0.25f), 1);
    EXPECT_LE(plainBeside.r, 1);
    post.bloomIntensity = 0.5f;
    renderer().renderFrame();
    EXPECT_LT(pixel(16, 16).r, plainCore.r - 5);
    EXPECT_GT(pixel(16, 2).r, plainBeside.r + 5);
}

}  // namespace
}  // namespace yingling_test
