// The area light on llvmpipe: a white floor under a rectangle light parallel to it against the closed-form
// irradiance of a rectangle, the same light made small against a point source, a specular floor seen at a
// slant against the GGX lobe integrated over the rectangle, and its shadow map: a blocker darkens the floor
// behind it, an unoccluded floor is lit exactly as without shadows, and the map the fog reads is blurred
// along both axes.
#include <algorithm>
#include <cmath>

#include "AreaLight/Scripts/AreaLight.h"
#include "VolumetricFog/Scripts/FogLight.h"
#include "engine/core/services.h"
#include "engine/render/physical_bounds.h"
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
    // Disney's diffuse lobe is closest to Lambert's at a perceptual roughness of about 1/4.
    AreaLightPictureTest() { m_floorSmoothness = 0.75f; }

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

// The brightest light a scene file may give (white, intensity 100) still draws finite values: the same
// closed form, scaled by that radiance, inside the 16-bit float frame it is lit in.
TEST_F(AreaLightPictureTest, TheBrightestLightAScenePermitsStaysFiniteAndInProportion) {
    addFloor();
    addTopCamera();
    const float height = 1;
    const Vector2 size(1.5f, 1.0f);
    AreaLight& light = addRectangle(height, size);
    light.m_Intensity = static_cast<float>(bounds::kStrongestIntensity);
    light.m_Color = Color(static_cast<float>(bounds::kBrightestChannel));
    const double radiance = std::pow((100.0 + 0.055) / 1.055, 2.4);  // the gamma-space 100, made linear
    ASSERT_LT(radiance, 65504.0);
    const auto picture = render();
    const auto corners = cornersOf(height, size);
    for (int y = 0; y < kPixels; y += 3)
        for (int x = 0; x < kPixels; x += 3) {
            const Vector3 p = floorPoint(x, y);
            ASSERT_TRUE(std::isfinite(red(picture, x, y))) << "at " << p.x << ", " << p.z;
            const double expected = radiance * formFactor(corners, glm::dvec3(p), {0, 1, 0});
            EXPECT_NEAR(red(picture, x, y), expected, 0.04 * expected + 1e-2) << "at " << p.x << ", " << p.z;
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

// A light standing on the floor with its lower part sunk below it: every floor point sees only the part
// above its horizon, so it must receive what the upper part alone sends, the polygon cut where it dips
// under the horizon (a light whose cut is closed along the wrong edge, or not at all, lights the floor
// too much or too little).
TEST_F(AreaLightPictureTest, LightCutByTheHorizonSendsWhatItsUpperPartSends) {
    addFloor();
    addTopCamera();
    const float x0 = -1.5f, centre = 0.3f;
    const Vector2 size(1.0f, 1.0f);
    AreaLight& light = addLight<AreaLight>("Standing", {x0, centre, 0}, {0, 90, 0});  // facing +x
    light.m_Intensity = 1;
    light.m_Size = {size.x, size.y, 4};
    light.m_RenderSource = false;
    const auto picture = render();

    // The corners sit 0.005 in front of the light's plane; the part above the floor spans y 0 .. 0.8.
    const double x = x0 + 0.005, top = centre + size.y * 0.5, z = size.x * 0.5;
    const std::vector<glm::dvec3> upper = {{x, top, z}, {x, top, -z}, {x, 0, -z}, {x, 0, z}};
    for (int py = 0; py < kPixels; py += 3)
        for (int px = 0; px < kPixels; px += 3) {
            const Vector3 p = floorPoint(px, py);
            if (p.x < x0 + 0.2f) continue;  // next to the light it is seen edge-on
            const double expected = formFactor(upper, glm::dvec3(p), {0, 1, 0});
            EXPECT_NEAR(red(picture, px, py), expected, 0.04 * expected + 1e-4)
                << "at " << p.x << ", " << p.z;
        }
}

// [SECTION] Specular reflection at a slant

struct SlantCase {
    const char* name;
    float nv;          // cosine of the view's angle to the floor's normal
    float smoothness;  // of the floor
    float f0;          // its reflectance at normal incidence
    double maxError;   // bound on the highlight's relative L1 distance to the integrated lobe
};

// A black floor with a specular reflectance, seen at a slant: all it shows is the GGX reflection of the
// rectangle, which the shader takes from the fitted transforms and Fresnel terms of the rows v > 0.
class AreaLightSlantPictureTest : public AreaLightPictureTest, public testing::WithParamInterface<SlantCase> {
protected:
    static constexpr float kHeight = 1;

    void SetUp() override {
        m_floorColor = {0, 0, 0, 1};
        m_floorSpecular = {GetParam().f0, GetParam().f0, GetParam().f0, 1};
        m_floorSmoothness = GetParam().smoothness;
        AreaLightPictureTest::SetUp();
    }
};

// A value as the G-buffer's 8-bit channels hold it.
double stored8(float value) {
    return std::round(value * 255.0) / 255.0;
}

// The rectangle's reflection at floor point p towards `view`, integrated over the rectangle cell by cell:
// GGX with height-correlated Smith masking-shadowing and Schlick's Fresnel from f0 to f90, for an emitter
// of radiance 1.
double ggxReflection(const std::vector<glm::dvec3>& corners, const glm::dvec3& p, const glm::dvec3& view,
                     double alpha, double f0, double f90) {
    constexpr int kSteps = 64;
    const glm::dvec3 origin = corners[0], across = corners[1] - corners[0], along = corners[3] - corners[0];
    const glm::dvec3 emitterNormal = glm::normalize(glm::cross(across, along));
    const double cellArea = glm::length(glm::cross(across, along)) / (kSteps * kSteps);
    const double a2 = alpha * alpha;
    auto lambda = [a2](double c) { return (std::sqrt(1 + a2 * (1 - c * c) / (c * c)) - 1) / 2; };
    const double nv = view.y;
    double sum = 0;
    for (int i = 0; i < kSteps; ++i)
        for (int j = 0; j < kSteps; ++j) {
            const glm::dvec3 q = origin + across * ((i + 0.5) / kSteps) + along * ((j + 0.5) / kSteps);
            const double d2 = glm::dot(q - p, q - p);
            const glm::dvec3 l = (q - p) / std::sqrt(d2);
            const double nl = l.y;
            if (nl <= 0) continue;
            const double solidAngle = cellArea * std::abs(glm::dot(l, emitterNormal)) / d2;
            const glm::dvec3 h = glm::normalize(view + l);
            const double d = a2 / (kPi * std::pow(h.y * h.y * (a2 - 1) + 1, 2));
            const double g = 1 / (1 + lambda(nv) + lambda(nl));
            const double fresnel = f0 + (f90 - f0) * std::pow(1 - glm::dot(view, h), 5);
            sum += d * g * fresnel / (4 * nv) * solidAngle;
        }
    return sum;
}

// Against the integral of the lobe over the rectangle, over the pixels where the highlight is brighter than
// a tenth of its peak. The bounds are what the fitted transforms give away against the true lobe, and for a
// dielectric also what a Fresnel term averaged over the lobe gives away against Schlick's per direction.
// Swapping the two Fresnel terms makes a 4 % reflectance some twenty times too bright and a metal's
// highlight dim; a transposed inverse matrix moves and skews the highlight.
TEST_P(AreaLightSlantPictureTest, SpecularFloorReflectsTheIntegratedGGXLobe) {
    const SlantCase& row = GetParam();
    addFloor();
    const float pitch = glm::degrees(std::asin(row.nv));
    // Centred on the floor point that mirrors the light's centre to the camera.
    const float mirror = -kHeight * std::sqrt(1 - row.nv * row.nv) / row.nv;
    Camera& camera = addSlantCamera(pitch, {0, 0, mirror});
    camera.orthographicSize = 1;
    const Vector2 size(1, 1);
    AreaLight& light = addRectangle(kHeight, size);
    light.m_RenderSource = false;  // the camera would see the back of its glowing face
    const auto picture = render();

    // The shader views each point from the camera's position, also for an orthographic camera.
    const glm::dvec3 eye(camera.transform().position());
    const double f0 = stored8(row.f0), roughness = 1 - stored8(row.smoothness);
    const double f90 = std::clamp(50 * f0, 0.0, 1.0);
    const auto corners = cornersOf(kHeight, size);
    std::vector<double> expected(picture.size());
    for (int y = 0; y < kPixels; ++y)
        for (int x = 0; x < kPixels; ++x) {
            const glm::dvec3 p(floorPoint(x, y));
            expected[y * kPixels + x] =
                ggxReflection(corners, p, glm::normalize(eye - p), roughness * roughness, f0, f90);
        }
    const double peak = *std::max_element(expected.begin(), expected.end());
    double difference = 0, total = 0;
    int compared = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] < 0.1 * peak) continue;
        difference += std::abs(picture[i].r - expected[i]);
        total += expected[i];
        ++compared;
    }
    EXPECT_GT(compared, 500);
    EXPECT_LT(difference / total, row.maxError);
}

INSTANTIATE_TEST_SUITE_P(ViewAngles, AreaLightSlantPictureTest,
                         testing::Values(SlantCase{"Metal73Degrees", 0.3f, 0.5f, 1.0f, 0.12},
                                         SlantCase{"Metal60Degrees", 0.5f, 0.5f, 1.0f, 0.08},
                                         SlantCase{"Metal46Degrees", 0.7f, 0.5f, 1.0f, 0.05},
                                         SlantCase{"SmootherMetal60Degrees", 0.5f, 0.7f, 1.0f, 0.05},
                                         SlantCase{"Dielectric60Degrees", 0.5f, 0.5f, 0.04f, 0.45}),
                         [](const testing::TestParamInfo<SlantCase>& info) { return info.param.name; });

// [SECTION] Where the light cannot reach

struct ReachCase {
    const char* name;
    Vector3 light;  // where a light facing +x stands, 1 x 1, its centre 0.5 above the floor
    bool floor;
    bool lit;  // every floor point in the picture (x and z in -2..2) is lit, else none is
};

// Behind its rectangle, more than 10 beside its axis, more than 20 along it and where no surface was drawn
// (the sky) the light adds exactly nothing; everything in front of it within its reach gets some light.
class AreaLightReachPictureTest : public AreaLightPictureTest,
                                  public testing::WithParamInterface<ReachCase> {};

TEST_P(AreaLightReachPictureTest, LightsExactlyWhatItReaches) {
    const ReachCase& row = GetParam();
    if (row.floor) addFloor();
    addTopCamera();
    AreaLight& light = addLight<AreaLight>("Standing", row.light, {0, 90, 0});
    light.m_Intensity = 1;
    light.m_Size = {1, 1, 4};
    light.m_RenderSource = false;
    const auto picture = render();
    for (int y = 0; y < kPixels; ++y)
        for (int x = 0; x < kPixels; ++x) {
            const Vector3 p = floorPoint(x, y);
            if (row.lit)
                EXPECT_GT(red(picture, x, y), 0.0f) << "at " << p.x << ", " << p.z;
            else
                EXPECT_EQ(red(picture, x, y), 0.0f) << "at " << p.x << ", " << p.z;
        }
}

INSTANTIATE_TEST_SUITE_P(Places, AreaLightReachPictureTest,
                         testing::Values(ReachCase{"InFrontWithinReach", {-3, 0.5f, 0}, true, true},
                                         ReachCase{"Behind", {3, 0.5f, 0}, true, false},
                                         ReachCase{"Beside", {-3, 0.5f, 13}, true, false},
                                         ReachCase{"BeyondReach", {-23, 0.5f, 0}, true, false},
                                         ReachCase{"Sky", {-3, 0.5f, 0}, false, false}),
                         [](const testing::TestParamInfo<ReachCase>& info) { return info.param.name; });

class AreaLightShadowPictureTest : public AreaLightPictureTest {
protected:
    // A frustum light two units above the floor whose volume takes in the whole picture.
    AreaLight& addShadowedLight() {
        AreaLight& light = addRectangle(2, {1, 1});
        light.m_Angle = 90;
        light.m_Size.z = 3;
        return light;
    }
    // A slab over x < 0 halfway down, on a layer the camera does not draw, so the floor under it stays in
    // view. Its edge hides the whole light from floor points with x < -0.5 and none of it beyond x = 0.5.
    GameObject& addHiddenSlab(Camera& camera) {
        GameObject& slab = addSolid("Slab", PrimitiveType::Cube, {-2, 1, 0}, {4, 0.05f, 6});
        slab.getComponent<MeshRenderer>()->layer = 1;
        camera.cullingMask = 1u;
        return slab;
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
    addHiddenSlab(camera);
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

// The depth map is kept from frame to frame while nothing in it moves; a blocker moved to the other side
// takes its shadow along in the very next frame.
TEST_F(AreaLightShadowPictureTest, AMovedBlockerTakesItsShadowAlongTheSameFrame) {
    addFloor();
    Camera& camera = addTopCamera();
    AreaLight& light = addShadowedLight();
    GameObject& slab = addHiddenSlab(camera);
    const auto [left, unshadowed] = renderBoth(light);
    light.m_Shadows = true;
    render();  // a frame that keeps the map
    slab.transform().setPosition({2, 1, 0});
    const std::vector<Color> right = render();

    int checked = 0;
    for (int y = 0; y < kPixels; y += 2)
        for (int x = 0; x < kPixels; x += 2) {
            const float p = floorPoint(x, y).x;
            if (std::abs(p) < 1.0f) continue;
            const float without = red(unshadowed, x, y);
            EXPECT_LT(red(p < 0 ? left : right, x, y), 0.02f * without) << "no shadow at " << p;
            EXPECT_NEAR(red(p < 0 ? right : left, x, y), without, 0.01f * without)
                << "a shadow left at " << p;
            ++checked;
        }
    EXPECT_GT(checked, 200);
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

// A narrow light: its depth map's volume meets the floor in the square |x|, |z| < 1.04 (the volume's near
// end 1 / (2 tan 15 degrees) behind the rectangle), and the slab over x < 0 shadows all of that square's
// left part out to its edge. Outside the square the shadow is not known and the floor is lit as without
// shadows; inside, the umbra reaches the edge.
TEST_F(AreaLightShadowPictureTest, OutsideItsMapsVolumeTheLightIsUnshadowedAndInsideTheUmbraReachesTheEdge) {
    addFloor();
    Camera& camera = addTopCamera();
    AreaLight& light = addRectangle(2, {1, 1});
    light.m_Angle = 30;
    light.m_Size.z = 3;
    addHiddenSlab(camera);
    const auto [shadowed, unshadowed] = renderBoth(light);
    const float edge = (0.5f / std::tan(glm::radians(15.0f)) + 2.0f) * std::tan(glm::radians(15.0f));
    int outside = 0, umbra = 0;
    for (int y = 0; y < kPixels; ++y)
        for (int x = 0; x < kPixels; ++x) {
            const Vector3 p = floorPoint(x, y);
            const float inner = std::max(std::abs(p.x), std::abs(p.z));
            const float with = red(shadowed, x, y), without = red(unshadowed, x, y);
            if (inner > edge + 0.05f) {
                EXPECT_NEAR(with, without, 1e-6f * without) << "at " << p.x << ", " << p.z;
                ++outside;
            } else if (inner < edge - 0.05f && p.x < -0.7f) {
                EXPECT_LT(with, 0.02f * without) << "light leaks at " << p.x << ", " << p.z;
                ++umbra;
            }
        }
    EXPECT_GT(outside, 1000);
    EXPECT_GT(umbra, 50);
}

// Two shadowed lights side by side whose volumes overlap: each adds to the picture what it adds alone, so
// neither leaves behind in the stencil what keeps the other from its pixels.
TEST_F(AreaLightShadowPictureTest, TwoShadowedLightsAddWhatEachAddsAlone) {
    addFloor();
    addTopCamera();
    std::vector<AreaLight*> lights;
    for (float x : {-0.6f, 0.6f}) {
        AreaLight& light = addLight<AreaLight>("Rectangle", {x, 2, 0}, kFacingDown);
        light.m_Intensity = 1;
        light.m_Size = {1, 1, 3};
        light.m_Angle = 60;
        light.m_Shadows = true;
        light.m_RenderSource = false;
        lights.push_back(&light);
    }
    const auto both = render();
    lights[1]->setEnabled(false);
    const auto first = render();
    lights[0]->setEnabled(false);
    lights[1]->setEnabled(true);
    const auto second = render();
    for (std::size_t i = 0; i < both.size(); ++i) {
        const float sum = first[i].r + second[i].r;
        ASSERT_GT(sum, 0.0f) << "pixel " << i;
        // Two roundings to the lit image's half floats apart.
        EXPECT_NEAR(both[i].r, sum, 2e-3f * sum) << "pixel " << i;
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

// A slab over the quadrant x < 0, z < 0, 0.975 below a box light 4 deep, over a floor halfway through the
// volume: in the map, depth 0.975 / 4 below texel w / 2 along either axis, 0.5 from there on. Along a line
// far from the other edge, one blur iteration of size 1 is seven binomial taps across the edge, in log
// space for the ESM (r) and plainly for the depth (g); the X pass smears the edge along x, the Y pass the
// one along y.
TEST_F(AreaLightShadowPictureTest, BlurSmearsTheCastersEdgeAlongEachAxis) {
    addFloor();
    addTopCamera();
    AreaLight& light = addRectangle(2, {2, 2});
    light.m_Shadows = true;
    FogLight& fog = light.gameObject().addComponent<FogLight>();
    fog.m_BlurIterations = 1;
    fog.m_BlurSize = 1;
    addSolid("Slab", PrimitiveType::Cube, {-2, 1, -2}, {4, 0.05f, 4});
    render();
    RenderTexture* map = light.GetBlurredShadowmap();
    ASSERT_NE(map, nullptr);
    const int w = map->width();
    ASSERT_EQ(w, 256);
    const std::vector<Color> texels = map->readPixels();

    const double c = fog.m_ESMExponent;
    const double weights[7] = {1, 6, 15, 20, 15, 6, 1};
    auto depth = [w](int i) { return i < w / 2 ? 0.975 / 4 : 0.5; };
    struct Axis {
        const char* name;
        int dx, dy;  // one step along the axis
    };
    constexpr int kLine = 16;  // texels in from the slab's side, far from the other edge
    for (const Axis& axis : {Axis{"x", 1, 0}, Axis{"y", 0, 1}}) {
        SCOPED_TRACE(axis.name);
        for (int i = w / 2 - 8; i < w / 2 + 8; ++i) {
            double esm = 0, mean = 0;
            for (int k = 0; k < 7; ++k) {
                esm += weights[k] / 64 * std::exp(c * depth(i + k - 3));
                mean += weights[k] / 64 * depth(i + k - 3);
            }
            const int x = axis.dx ? i : kLine, y = axis.dy ? i : kLine;
            const Color& t = texels[static_cast<std::size_t>(y) * w + x];
            EXPECT_NEAR(t.r, std::log(esm) / c, 1e-3) << "texel " << i;
            EXPECT_NEAR(t.g, mean, 1e-3) << "texel " << i;
        }
    }
}

}  // namespace
}  // namespace yingling_test
