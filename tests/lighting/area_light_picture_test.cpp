// The area light on llvmpipe: a white floor under a rectangle light parallel to it against the closed-form
// irradiance of a rectangle, the same light made small against a point source, and its shadow map: a
// blocker darkens the floor behind it, an unoccluded floor is lit exactly as without shadows.
#include <cmath>

#include "AreaLight/Scripts/AreaLight.h"
#include "VolumetricFog/Scripts/FogLight.h"
#include "engine/core/services.h"
#include "engine/render/texture.h"
#include "lighting/light_picture_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

constexpr Vector3 kFacingDown{90, 0, 0};
constexpr double kPi = 3.14159265358979323846;

// Lambert's closed form for a polygon: the fraction of a cosine-weighted hemisphere (normal n) that the
// polygon covers, E / (pi L) for a uniform emitter of radiance L.
double formFactor(const std::vector<glm::dvec3>& corners, const glm::dvec3& p, const glm::dvec3& n) {
    double sum = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const glm::dvec3 a = glm::normalize(corners[i] - p);
        const glm::dvec3 b = glm::normalize(corners[(i + 1) % corners.size()] - p);
        sum +=
            std::acos(std::clamp(glm::dot(a, b), -1.0, 1.0)) * glm::dot(n, glm::normalize(glm::cross(a, b)));
    }
    return std::abs(sum) / (2 * kPi);
}

class AreaLightPictureTest : public LightPictureTest {
protected:
    void SetUp() override {
        // Disney's diffuse lobe is closest to Lambert's at a perceptual roughness of about 1/4.
        m_floorSmoothness = 0.75f;
        LightPictureTest::SetUp();
    }

    // A white light of radiance 1 facing the floor from `height`.
    AreaLight& addRectangle(float height, const Vector2& size) {
        AreaLight& light = addLight<AreaLight>("Rectangle", {0, height, 0}, kFacingDown);
        light.m_Intensity = 1;
        light.m_Size = {size.x, size.y, 4};
        return light;
    }
    // The corners of a light of `size` centred at (0, height, 0) in the y = height plane.
    static std::vector<glm::dvec3> cornersOf(float height, const Vector2& size) {
        const double x = size.x * 0.5, z = size.y * 0.5;
        return {{x, height, z}, {x, height, -z}, {-x, height, -z}, {-x, height, z}};
    }
};

TEST_F(AreaLightPictureTest, ParallelRectangleMatchesTheClosedFormIrradiance) {
    addFloor();
    addTopCamera();
    const float height = 1;
    const Vector2 size(1.5f, 1.0f);
    addRectangle(height, size);
    const auto picture = render();

    const auto corners = cornersOf(height, size);
    double worst = 0;
    for (int y = 0; y < kPixels; y += 3)
        for (int x = 0; x < kPixels; x += 3) {
            const Vector3 p = floorPoint(x, y);
            const double expected = formFactor(corners, glm::dvec3(p), {0, 1, 0});
            const double error = std::abs(red(picture, x, y) - expected);
            worst = std::max(worst, error / expected);
            // Within 4 % of the Lambertian value: Disney's diffuse lobe and its fitted transform, looked up
            // in half-float tables, differ that much from Lambert's cosine.
            EXPECT_NEAR(red(picture, x, y), expected, 0.04 * expected + 1e-4) << "at " << p.x << ", " << p.z;
        }
    RecordProperty("worstRelativeError", std::to_string(worst));
}

TEST_F(AreaLightPictureTest, SmallRectangleApproachesThePointSource) {
    addFloor();
    addTopCamera();
    const float height = 1;
    const Vector2 size(0.05f, 0.05f);
    addRectangle(height, size);
    const auto picture = render();

    // A small emitter of area A facing down: E / (pi L) = A cos(emitter) cos(floor) / (pi d^2) = A h^2 / (pi
    // d^4).
    const double area = double(size.x) * size.y;
    for (int y = 0; y < kPixels; y += 3)
        for (int x = 0; x < kPixels; x += 3) {
            const Vector3 p = floorPoint(x, y);
            const double d2 = double(p.x) * p.x + double(p.z) * p.z + double(height) * height;
            const double expected = area * height * height / (kPi * d2 * d2);
            EXPECT_NEAR(red(picture, x, y), expected, 0.04 * expected + 1e-6) << "at " << p.x << ", " << p.z;
        }
}

TEST_F(AreaLightPictureTest, LightFacingAwayLeavesTheFloorDark) {
    addFloor();
    addTopCamera();
    AreaLight& light = addLight<AreaLight>("Rectangle", {0, 1, 0}, {-90, 0, 0});
    light.m_Intensity = 1;
    light.m_RenderSource = false;  // its glowing face would look straight at the camera
    for (const Color& c : render()) EXPECT_EQ(c.r, 0.0f);
}

class AreaLightShadowPictureTest : public AreaLightPictureTest {
protected:
    // A frustum light two units above the floor whose volume takes in the whole picture.
    AreaLight& addShadowedLight() {
        AreaLight& light = addRectangle(2, {1, 1});
        light.m_Angle = 90;
        light.m_Size.z = 3;
        return light;
    }
    // Shadowed and unshadowed pictures of the same scene.
    std::pair<std::vector<Color>, std::vector<Color>> renderBoth(AreaLight& light) {
        light.m_Shadows = true;
        auto shadowed = render();
        light.m_Shadows = false;
        auto unshadowed = render();
        return {shadowed, unshadowed};
    }
};

TEST_F(AreaLightShadowPictureTest, BlockerDarkensTheFloorBehindIt) {
    addFloor();
    Camera& camera = addTopCamera();
    AreaLight& light = addShadowedLight();
    // A slab over x < 0 halfway down, on a layer the camera does not draw, so the floor under it stays in
    // view. Its edge hides the whole light from floor points with x < -0.5 and none of it beyond x = 0.5.
    GameObject& slab = addSolid("Slab", PrimitiveType::Cube, {-2, 1, 0}, {4, 0.05f, 6});
    slab.getComponent<MeshRenderer>()->layer = 1;
    camera.cullingMask = 1u;
    const auto [shadowed, unshadowed] = renderBoth(light);

    int umbra = 0, lit = 0;
    for (int y = 0; y < kPixels; y += 2)
        for (int x = 0; x < kPixels; x += 2) {
            const Vector3 p = floorPoint(x, y);
            const float with = red(shadowed, x, y), without = red(unshadowed, x, y);
            ASSERT_GT(without, 0.0f);
            if (p.x < -1.0f) {
                EXPECT_LT(with, 0.02f * without) << "light leaks at " << p.x << ", " << p.z;
                ++umbra;
            } else if (p.x > 1.0f) {
                EXPECT_NEAR(with, without, 0.01f * without) << "at " << p.x << ", " << p.z;
                ++lit;
            }
        }
    EXPECT_GT(umbra, 100);
    EXPECT_GT(lit, 100);
}

TEST_F(AreaLightShadowPictureTest, UnoccludedFloorShowsNoAcneLevelOrTilted) {
    addTopCamera();
    AreaLight& light = addShadowedLight();
    for (float tilt : {0.0f, 30.0f}) {
        GameObject& floor = addSolid("Floor", PrimitiveType::Plane, {0, 0, 0});
        floor.transform().setEulerAngles({tilt, 0, 0});
        const auto [shadowed, unshadowed] = renderBoth(light);
        int compared = 0;
        for (std::size_t i = 0; i < shadowed.size(); ++i) {
            if (unshadowed[i].r <= 0.0f) continue;
            EXPECT_NEAR(shadowed[i].r, unshadowed[i].r, 0.01f * unshadowed[i].r)
                << "tilt " << tilt << ", pixel " << i;
            ++compared;
        }
        EXPECT_GT(compared, kPixels * kPixels / 2) << "tilt " << tilt;
        engine::destroy(floor);
    }
}

TEST_F(AreaLightShadowPictureTest, BlurredMapHoldsTheCasterDepthAsAFractionOfTheVolume) {
    addFloor();
    addTopCamera();
    // A box light 2 above the floor, 4 deep: the floor lies halfway through its volume; the top of a slab
    // over x < 0, 0.975 below the light, at 0.975 / 4.
    AreaLight& light = addRectangle(2, {2, 2});
    light.m_Shadows = true;
    FogLight& fog = light.gameObject().addComponent<FogLight>();
    fog.m_BlurIterations = 1;
    addSolid("Slab", PrimitiveType::Cube, {-2, 1, 0}, {4, 0.05f, 6});
    render();
    RenderTexture* map = light.GetBlurredShadowmap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->width(), 256);
    const std::vector<Color> texels = map->readPixels();
    int checked = 0;
    for (int y = 8; y < 256; y += 16)
        for (int x = 8; x < 256; x += 16) {
            const float u = (x + 0.5f) / 256.0f;
            if (std::abs(u - 0.5f) < 0.1f) continue;  // the slab's edge, blurred
            const float expected = u < 0.5f ? 0.975f / 4 : 0.5f;
            const Color& t = texels[static_cast<std::size_t>(y) * 256 + x];
            EXPECT_NEAR(t.r, expected, 0.003f) << "texel " << x << ", " << y;
            EXPECT_NEAR(t.g, expected, 0.003f) << "texel " << x << ", " << y;
            ++checked;
        }
    EXPECT_GT(checked, 150);
}

}  // namespace
}  // namespace yingling_test
