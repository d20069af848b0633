// The light that area and tube lights scatter into the fog, on llvmpipe, against values derived by hand:
// every cell of the light volume holds the light arriving at its centre (isotropic scattering scales it by
// 1), which the inject kernel filters for its own cells.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "AreaLight/Scripts/AreaLight.h"
#include "TubeLight/Scripts/TubeLight.h"
#include "fog_gpu_fixture.h"

namespace fog_test {
namespace {

constexpr float kPi = 3.14159265358979f;

// ---- area lights -----------------------------------------------------------------------------------------

class FogAreaLight : public FogGpu {
protected:
    // A light of colour (1, 0.5, 0.25) x intensity 2, its quad not drawn.
    AreaLight& addArea(const engine::Vector3& position, const engine::Vector3& euler,
                       const engine::Vector3& size, float angle) {
        engine::GameObject& o = object("Area", position, euler);
        o.addComponent<engine::MeshFilter>();
        o.addComponent<engine::MeshRenderer>();
        AreaLight& area = o.addComponent<AreaLight>();
        area.m_Size = size;
        area.m_Angle = angle;
        area.m_Color = {1.0f, 0.5f, 0.25f, 1.0f};
        area.m_Intensity = 2.0f;
        area.m_RenderSource = false;
        return area;
    }
    static constexpr engine::Vector3 kColour{2.0f, 1.0f, 0.5f};

    // On the light's axis a rectangle of area A lights the fog at depth z in front of it as a Lambertian disc
    // of that area: A / (A + pi z^2), 1 on the rectangle itself.
    static float falloff(float area, float z) { return area / (area + kPi * z * z); }
};

struct AreaCase {
    const char* name;
    float angle;
    bool bounded;
};

void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.name;
}

class FogAreaLightVolume : public FogAreaLight, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(FogAreaLightVolume, FallsOffFromItsRectangleAndEndsAtItsFarFaceOnlyWhenBounded) {
    // A 3 x 2 rectangle at z = 8 shining along +z, away from the camera, 6 deep. A box light reaches the
    // cells within its 3 x 2 cross-section, a frustum light those within the rectangle scaled by
    // (z + n) / n, n = 1 / tan(angle / 2) the apex's distance behind it. Bounded, nothing passes z = 6;
    // unbounded, the light goes on past it.
    const AreaCase& c = GetParam();
    VolumetricFog& fog = addFogCamera(40.0f);
    addRegistries();
    const engine::Vector3 rectangle(0, 0, 8);
    const float width = 3, height = 2, depth = 6;
    AreaLight& area = addArea(rectangle, {0, 0, 0}, {width, height, depth}, c.angle);
    area.gameObject().addComponent<FogLight>().m_Bounded = c.bounded;
    frame();
    const std::vector<engine::Color> light = lit();
    ASSERT_FALSE(light.empty());

    const float n = c.angle > 0 ? (height * 0.5f) / std::tan(c.angle * 0.5f * kPi / 180.0f) : 0.0f;
    int lit = 0, beyond = 0, wrong = 0;
    for (int z = 0; z < kLightDepth; ++z)
        for (int y = 10; y < 35; ++y)
            for (int x = 20; x < 60; ++x) {
                const engine::Vector3 local = lightCellCentre(fog, x, y, z) - rectangle;
                const float spread = c.angle > 0 ? (local.z + n) / n : 1.0f;
                const float u = std::abs(local.x) / (0.5f * width * spread);
                const float v = std::abs(local.y) / (0.5f * height * spread);
                // Not at the edges of the volume, where the cell's centre decides.
                if (std::abs(u - 1) < 0.05f || std::abs(v - 1) < 0.05f || std::abs(local.z) < 0.05f ||
                    std::abs(local.z - depth) < 0.05f)
                    continue;
                const bool inside = u < 1 && v < 1 && local.z > 0 && (!c.bounded || local.z < depth);
                const float expected = inside ? falloff(width * height, local.z) : 0.0f;
                const engine::Color& got = lightCell(light, x, y, z);
                for (int ch = 0; ch < 3; ++ch)
                    if (std::abs(got[ch] - kColour[ch] * expected) >
                            kTolerance + 2e-3f * kColour[ch] * expected &&
                        ++wrong <= 5)
                        ADD_FAILURE() << "cell " << x << "," << y << "," << z << " at local " << local.x
                                      << "," << local.y << "," << local.z << " channel " << ch << ": "
                                      << got[ch] << " instead of " << kColour[ch] * expected;
                if (inside) {
                    ++(local.z > depth ? beyond : lit);
                }
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 100);
    if (!c.bounded) {
        EXPECT_GT(beyond, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Fog, FogAreaLightVolume,
                         ::testing::Values(AreaCase{"BoxBounded", 0.0f, true},
                                           AreaCase{"BoxUnbounded", 0.0f, false},
                                           AreaCase{"FrustumBounded", 40.0f, true},
                                           AreaCase{"FrustumUnbounded", 40.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FogAreaLight, ABoxShadowsTheFogBelowItAndNotAboveOrBesideIt) {
    // A 6 x 6 box light at height 8 facing down, 8 deep (to the ground), with a slab at height 3.9 to 4.1
    // over x < 0. Its exponential shadow map holds the slab's top at depth (8 - 4.1) / 8 of the volume; a
    // cell at depth w below it keeps exp(80 (0.4875 - w)) of the light: less than 0.1 % a metre below the
    // slab, all of it above the slab and beside it.
    VolumetricFog& fog = addFogCamera(40.0f);
    addRegistries();
    const float top = 8, depth = 8, side = 6;
    AreaLight& area = addArea({0, top, 20}, {90, 0, 0}, {side, side, depth}, 0.0f);
    area.m_ShadowmapRes = AreaLight::TextureSize::x512;
    FogLight& fl = area.gameObject().addComponent<FogLight>();
    fl.m_Shadows = true;
    fl.m_ESMExponent = 80;
    addSolid("Slab", engine::PrimitiveType::Cube, {-1.5f, 4, 20}, {3, 0.2f, 8});
    frame();
    const std::vector<engine::Color> light = lit();
    ASSERT_FALSE(light.empty());

    int shadowed = 0, above = 0, beside = 0;
    for (int z = 0; z < kLightDepth; ++z)
        for (int y = 0; y < kLightHeight; ++y)
            for (int x = 0; x < kLightWidth; ++x) {
                const engine::Vector3 p = lightCellCentre(fog, x, y, z);
                // Inside the light's volume, away from its sides and from the slab's edge.
                if (std::abs(p.x) > 2.7f || std::abs(p.z - 20) > 2.7f || p.y < 0.3f || p.y > 7.7f) continue;
                const float lit = kColour.r * falloff(side * side, top - p.y);
                const float got = lightCell(light, x, y, z).r;
                if (p.x < -0.5f && p.y < 3.0f) {
                    EXPECT_LT(got, 1e-3f * lit + 1e-4f)
                        << "under the slab at " << p.x << "," << p.y << "," << p.z;
                    ++shadowed;
                } else if ((p.x < -0.5f && p.y > 4.6f) || p.x > 0.5f) {
                    EXPECT_NEAR(got, lit, kTolerance + 2e-3f * lit)
                        << "in the open at " << p.x << "," << p.y << "," << p.z;
                    ++(p.x < 0 ? above : beside);
                }
            }
    EXPECT_GT(shadowed, 50);
    EXPECT_GT(above, 50);
    EXPECT_GT(beside, 50);
}

// ---- tube lights -----------------------------------------------------------------------------------------

class FogTubeLight : public FogGpu {
protected:
    TubeLight& addTube(const engine::Vector3& position, const engine::Vector3& euler, float length,
                       float radius, float range) {
        engine::GameObject& o = object("Tube", position, euler);
        o.addComponent<engine::MeshFilter>();
        o.addComponent<engine::MeshRenderer>();
        TubeLight& tube = o.addComponent<TubeLight>();
        tube.m_Length = length;
        tube.m_Radius = radius;
        tube.m_Range = range;
        tube.m_Intensity = 1.0f;
        o.addComponent<FogLight>();
        return tube;
    }
};

struct TubeCase {
    const char* name;
    float length, radius, range;
    engine::Vector3 euler;
};

void PrintTo(const TubeCase& c, std::ostream* os) {
    *os << c.name;
}

// The case's tube, white and of intensity 1, 6 in front of a fog camera, after one frame: the light cells and
// the tube's centre and axis.
class FogTubeCase : public FogTubeLight, public ::testing::WithParamInterface<TubeCase> {
protected:
    struct LitTube {
        VolumetricFog& fog;
        std::vector<engine::Color> light;
        glm::dvec3 centre, axis;
    };
    LitTube renderTube() {
        const TubeCase& c = GetParam();
        VolumetricFog& fog = addFogCamera(40.0f);
        addRegistries();
        TubeLight& tube = addTube(rayAtDepth(fog, 80, 45, 6.0f), c.euler, c.length, c.radius, c.range);
        frame();
        return {fog, lit(), glm::dvec3(tube.transform().position()), glm::dvec3(tube.transform().up())};
    }
};

class FogTubeFalloff : public FogTubeCase {};

TEST_P(FogTubeFalloff, TheFogGetsTheSegmentsMeanInverseSquareWithinTheSurfacesWindow) {
    // A cell outside the capsule gets the mean of 1 / d^2 over the segment (Simpson's rule here) times the
    // window (1 - (s / R)^4)^2 at distance s beyond the tube's surface: the surfaces' falloff, with a
    // medium's 1 / d^2 for their cos / d^2.
    const TubeCase& c = GetParam();
    const auto [fog, light, centre, axis] = renderTube();
    ASSERT_FALSE(light.empty());
    auto expected = [&](const engine::Vector3& p, float beyond) {
        const double x = double(beyond) * beyond / (double(c.range) * c.range);
        const double window = std::pow(std::clamp(1 - x * x, 0.0, 1.0), 2);
        if (window == 0) return 0.0f;
        const int n = 400;
        double sum = 0;
        for (int i = 0; i <= n; ++i) {
            const glm::dvec3 q = centre + axis * (c.length * (double(i) / n - 0.5));
            const glm::dvec3 d = glm::dvec3(p) - q;
            sum += (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2)) / glm::dot(d, d);
        }
        return float(sum / (3.0 * n) * window);
    };
    int nearby = 0, far = 0, wrong = 0;
    for (int z = 0; z < kLightDepth; ++z)
        for (int y = 0; y < kLightHeight; ++y)
            for (int x = 0; x < kLightWidth; ++x) {
                const engine::Vector3 p = lightCellCentre(fog, x, y, z);
                const glm::dvec3 rel = glm::dvec3(p) - centre;
                const double along = std::clamp(glm::dot(rel, axis), -0.5 * c.length, 0.5 * c.length);
                const float dist = float(glm::length(rel - axis * along));
                if (dist < 2 * c.radius) continue;  // inside the source, or nearly
                const float e = expected(p, dist - c.radius);
                const float got = lightCell(light, x, y, z).r;
                if (std::abs(got - e) > 3e-3f * e + 1e-3f && ++wrong <= 5)
                    ADD_FAILURE() << "cell " << x << "," << y << "," << z << " " << dist
                                  << " from the segment: " << got << " instead of " << e;
                if (e > 0) ++(dist < 0.5f ? nearby : far);
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(nearby, 20);
    EXPECT_GT(far, 1000);
}

INSTANTIATE_TEST_SUITE_P(Fog, FogTubeFalloff,
                         ::testing::Values(TubeCase{"Sphere", 0.0f, 0.05f, 4.0f, {0, 0, 0}},
                                           TubeCase{"ShortTubeAcrossTheView", 2.0f, 0.04f, 3.0f, {0, 0, 90}},
                                           TubeCase{"LongTiltedRail", 6.0f, 0.04f, 2.5f, {20, 30, 70}}),
                         [](const auto& info) { return std::string(info.param.name); });

class FogTubeInside : public FogTubeCase {};

TEST_P(FogTubeInside, InsideTheCapsuleTheFogKeepsAboutTheValueOnItsSurface) {
    // Within the radius the segment's angle at the cell is capped at the widest the capsule's surface sees,
    // 2 atan(L / 2r), and |a| |b| floored at r^2: mean = (theta / sin theta) / max(|a| |b|, r^2), theta the
    // smaller of the two angles.
    const TubeCase& c = GetParam();
    const auto [fog, light, centre, axis] = renderTube();
    ASSERT_FALSE(light.empty());
    const glm::dvec3 start = centre - axis * (0.5 * c.length), end = centre + axis * (0.5 * c.length);
    const double r = c.radius, widest = 2 * std::atan2(double(c.length), 2 * r);
    int inside = 0, capped = 0, wrong = 0;
    for (int z = 0; z < kLightDepth; ++z)
        for (int y = 0; y < kLightHeight; ++y)
            for (int x = 0; x < kLightWidth; ++x) {
                const engine::Vector3 p = lightCellCentre(fog, x, y, z);
                const glm::dvec3 a = start - glm::dvec3(p), b = end - glm::dvec3(p);
                const double along = std::clamp(glm::dot(-a, axis), 0.0, double(c.length));
                if (glm::length(-a - axis * along) > 0.9 * r) continue;
                ++inside;
                const double angle = std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b));
                const double theta = std::min(angle, widest);
                capped += angle > widest;
                const double e = (theta > 1e-4 ? theta / std::sin(theta) : 1.0) /
                                 std::max(glm::length(a) * glm::length(b), r * r);
                const float got = lightCell(light, x, y, z).r;
                if (std::abs(got - e) > 3e-3 * e + 1e-3 && ++wrong <= 5)
                    ADD_FAILURE() << "cell " << x << "," << y << "," << z << ": " << got << " instead of "
                                  << e;
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inside, 10);
    EXPECT_GT(capped, 5);
}

INSTANTIATE_TEST_SUITE_P(Fog, FogTubeInside,
                         ::testing::Values(TubeCase{"ShortThickTube", 0.6f, 0.3f, 3.0f, {0, 0, 90}},
                                           TubeCase{"LongTiltedTube", 3.0f, 0.25f, 3.0f, {20, 30, 70}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PlaneCase {
    const char* name;
    int slot;
    float feather;  // m_Feather, tenths of a unit
};

void PrintTo(const PlaneCase& c, std::ostream* os) {
    *os << c.name;
}

class FogTubeShadowPlane : public FogTubeLight, public ::testing::WithParamInterface<PlaneCase> {};

TEST_P(FogTubeShadowPlane, CutsTheLightOffBeyondItAndFadesItInOverTheFeather) {
    // A sphere light 8 in front of the camera and a plane through x = 0.3 facing +x in one of the light's
    // two slots: the light is gone where x > 0.3 and fades in over the feather f behind it, a cell keeping
    // clamp((0.3 - x) / f, 0, 1) of what it gets without the plane.
    const PlaneCase& c = GetParam();
    VolumetricFog& fog = addFogCamera(40.0f);
    addRegistries();
    TubeLight& tube = addTube(rayAtDepth(fog, 80, 45, 8.0f), {0, 0, 0}, 0.0f, 0.05f, 4.0f);
    frame();
    const std::vector<engine::Color> open = lit();
    TubeLightShadowPlane& plane =
        object("Wall", {0.3f, 0, 0}, {0, 90, 0}).addComponent<TubeLightShadowPlane>();
    plane.m_Feather = c.feather;
    tube.m_ShadowPlanes[static_cast<std::size_t>(c.slot)] = engine::Ref<TubeLightShadowPlane>(&plane);
    settle();
    const std::vector<engine::Color> cut = lit();
    ASSERT_FALSE(open.empty());
    ASSERT_EQ(open.size(), cut.size());

    const float f = c.feather * 0.1f;
    int dark = 0, ramp = 0, full = 0, wrong = 0;
    for (int z = 0; z < kLightDepth; ++z)
        for (int y = 17; y < 28; ++y)
            for (int x = 20; x < 60; ++x) {
                const float unclipped = lightCell(open, x, y, z).r;
                if (unclipped < 0.02f) continue;
                const float px = lightCellCentre(fog, x, y, z).x;
                const float keep = std::clamp((0.3f - px) / f, 0.0f, 1.0f);
                const float got = lightCell(cut, x, y, z).r;
                if (std::abs(got - unclipped * keep) > 1e-3f * unclipped + 1e-4f && ++wrong <= 5)
                    ADD_FAILURE() << "cell " << x << "," << y << "," << z << " at x " << px << ": " << got
                                  << " instead of " << unclipped * keep;
                ++(keep == 0 ? dark : keep < 1 ? ramp : full);
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(dark, 100);
    EXPECT_GT(ramp, 100);
    EXPECT_GT(full, 100);
}

INSTANTIATE_TEST_SUITE_P(Fog, FogTubeShadowPlane,
                         ::testing::Values(PlaneCase{"NarrowFeatherInTheFirstSlot", 0, 5.0f},
                                           PlaneCase{"WideFeatherInTheSecondSlot", 1, 20.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fog_test
