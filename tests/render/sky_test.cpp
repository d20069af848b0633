// The gradient sky's sun where nothing is drawn, against the disc and halo derived by hand for every pixel.
//
// A 32 x 32 frame seen with a 90 degree field of view from the origin along +z, so pixel (x, y) looks along
// ((x + 0.5) / 16 - 1, (y + 0.5) / 16 - 1, 1). The sky's three colours are one grey, so the frame holds
// grey + sun colour * max(disc, halo): disc 1 within the disc's radius r, halo y e^(-(a - r) / z) at a
// degrees from the sun beyond it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

constexpr float kGrey = 0.2f;
const Vector3 kSunColor(0.5f, 0.3f, 0.1f);
constexpr float kRadius = 10.0f, kHaloShare = 0.5f, kHaloWidth = 10.0f;  // _SunShape, degrees

struct SunCase {
    const char* name;
    Vector3 towardsSun;
};

class SkySun : public RenderTest, public ::testing::WithParamInterface<SunCase> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        m_sky = RenderSettings::skybox();
        ASSERT_NE(m_sky, nullptr);
        for (const char* colour : {"_SkyColor", "_HorizonColor", "_GroundColor"})
            m_sky->setColor(colour, Color(kGrey, kGrey, kGrey, 1));
        m_sky->setColor("_SunColor", Color(kSunColor.x, kSunColor.y, kSunColor.z, 1));
        m_sky->setVector("_SunShape", Vector4(kRadius, kHaloShare, kHaloWidth, 0));
        m_sky->setVector("_SunDirection", Vector4(GetParam().towardsSun, 0));
        m_sky->setFloat("_SunFollowsLight", 0.0f);
    }
    // The engine's sky is shared by every test: back to its own colours.
    void TearDown() override {
        if (m_sky)
            for (const char* p : {"_SkyColor", "_HorizonColor", "_GroundColor", "_SunColor", "_SunShape",
                                  "_SunDirection", "_SunFollowsLight"})
                m_sky->properties().remove(render::propertyId(p));
        RenderTest::TearDown();
    }

    Material* m_sky = nullptr;
};

TEST_P(SkySun, EveryPixelHoldsTheDiscOrItsHalo) {
    Camera& camera = addCamera({0, 0, 0});
    camera.clearFlags = CameraClearFlags::Skybox;
    camera.fieldOfView = 90.0f;
    renderer().renderFrame();
    const std::vector<std::uint8_t> frame = renderer().readFrame();
    const Vector3 sun = glm::normalize(GetParam().towardsSun);
    int discs = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Vector3 ray =
                glm::normalize(Vector3((x + 0.5f) / 16.0f - 1.0f, (y + 0.5f) / 16.0f - 1.0f, 1));
            const float angle = glm::degrees(std::acos(std::clamp(glm::dot(ray, sun), -1.0f, 1.0f)));
            // The disc's edge is smoothed over about a pixel (2.8 degrees here) each side.
            if (std::abs(angle - kRadius) < 6.0f) continue;
            const float sunShare =
                angle < kRadius ? 1.0f : kHaloShare * std::exp(-(angle - kRadius) / kHaloWidth);
            discs += angle < kRadius;
            const std::size_t i = (std::size_t(y) * kSize + std::size_t(x)) * 4;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(frame[i + std::size_t(c)], srgbByte(kGrey + kSunColor[c] * sunShare), 1)
                    << "pixel " << x << ", " << y << " channel " << c << ", " << angle
                    << " degrees from the sun";
        }
    const bool sunInView = glm::dot(sun, Vector3(0, 0, 1)) > std::cos(glm::radians(45.0f));
    EXPECT_EQ(discs > 0, sunInView);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, SkySun,
    ::testing::Values(SunCase{"Ahead", {0, 0, 1}},
                      // 30 degrees right and 20 up: the square around it reaches past the frame's corner.
                      SunCase{"UpAndToTheRight", {0.5f, 0.36f, 0.79f}},
                      // Only the halo's far side is in view.
                      SunCase{"JustOutOfView", {-0.87f, 0.0f, 0.5f}},
                      // The square around it lies behind the camera; the view shows no light of it.
                      SunCase{"Behind", {0, -0.2f, -1}}),
    [](const ::testing::TestParamInfo<SunCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yingling_test
