// The fog's density on llvmpipe against values derived by hand: every cell's optical depth is its fog
// amount x 0.16384 x the length of the ray inside it, the amount made of constant fog, height fog and the
// ellipsoids.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>

#include "fog_gpu_fixture.h"

namespace fog_test {
namespace {

// 16-bit floats, plus the cell centre's position as the test and the kernel round it.
bool nearlyEqual(float got, float expected) {
    return std::abs(got - expected) <= 3e-3f * expected + 1e-7f;
}

// ---- height fog ------------------------------------------------------------------------------------------

struct HeightFog {
    const char* name;
    float constant, amount, exponent, offset;
};

void PrintTo(const HeightFog& c, std::ostream* os) {
    *os << c.name;
}

class FogHeight : public FogGpu, public ::testing::WithParamInterface<HeightFog> {};

TEST_P(FogHeight, TheAmountIsFullBelowTheOffsetAndThinsExponentiallyAboveIt) {
    // amount(y) = constant + amount x exp(-exponent x max(y - offset, 0)).
    const HeightFog& c = GetParam();
    VolumetricFog& fog = addFogCamera(40.0f);
    fog.m_ConstantFog = c.constant;
    fog.m_HeightFogAmount = c.amount;
    fog.m_HeightFogExponent = c.exponent;
    fog.m_HeightFogOffset = c.offset;
    frame();
    const std::vector<engine::Color> inject = injected();
    ASSERT_FALSE(inject.empty());
    int below = 0, above = 0, wrong = 0;
    for (int z = 0; z < kDepth; z += 3)
        for (int y = 0; y < kHeight; y += 4)
            for (int x = 2; x < kWidth; x += 25) {
                const engine::Vector3 p = cellCentre(fog, x, y, z);
                const float height = c.amount * std::exp(-c.exponent * std::max(p.y - c.offset, 0.0f));
                const float expected =
                    (c.constant + height) * kExtinctionPerAmount * cellLength(fog, x, y, z);
                const float got = cell(inject, x, y, z).a;
                if (!nearlyEqual(got, expected) && ++wrong <= 5)
                    ADD_FAILURE() << "cell " << x << "," << y << "," << z << " at height " << p.y << ": "
                                  << got << " instead of " << expected;
                ++(p.y < c.offset ? below : above);
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(below, 100);
    EXPECT_GT(above, 100);
}

INSTANTIATE_TEST_SUITE_P(Fog, FogHeight,
                         ::testing::Values(HeightFog{"ThinningAboveOne", 0.0f, 0.8f, 0.5f, 1.0f},
                                           HeightFog{"SteepAboveMinusOneAndAHalf", 0.1f, 0.3f, 2.0f, -1.5f},
                                           HeightFog{"FlatWithoutExponent", 0.05f, 0.4f, 0.0f, 3.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- ellipsoids ------------------------------------------------------------------------------------------

struct Ellipsoid {
    const char* name;
    FogEllipsoid::Blend blend;
    float density, feather, stretch;
    engine::Vector3 euler;
};

void PrintTo(const Ellipsoid& c, std::ostream* os) {
    *os << c.name;
}

class FogEllipsoidDensity : public FogGpu, public ::testing::WithParamInterface<Ellipsoid> {};

TEST_P(FogEllipsoidDensity, AddsOrScalesTheUniformFogItSitsIn) {
    // Uniform fog 0.5 and one ellipsoid of radius 2 at (0, 0, 12), stretched along its up axis. In the
    // ellipsoid's own frame q = (x^2 + (y / stretch)^2 + z^2) / 2^2; its shape is 1 inside (1 - feather) of
    // the radius, easing to 0 at the edge: s = smoothstep((1 - sqrt(q)) / feather). Additive gives
    // 0.5 + density s, multiplicative 0.5 x mix(1, density, s).
    const Ellipsoid& c = GetParam();
    VolumetricFog& fog = addFogCamera(40.0f);
    const float uniform = 0.5f, radius = 2.0f;
    const engine::Vector3 centre(0, 0, 12);
    fog.m_ConstantFog = uniform;
    addRegistries();
    FogEllipsoid& e = object("Mist", centre, c.euler).addComponent<FogEllipsoid>();
    e.m_Blend = c.blend;
    e.m_Density = c.density;
    e.m_Radius = radius;
    e.m_Stretch = c.stretch;
    e.m_Feather = c.feather;
    frame();
    const std::vector<engine::Color> inject = injected();
    ASSERT_FALSE(inject.empty());
    const engine::Quaternion toLocal = glm::inverse(e.transform().rotation());
    int inside = 0, outside = 0, wrong = 0;
    for (int z = 0; z < kDepth; ++z)
        for (int y = 20; y < 70; y += 2)
            for (int x = 50; x < 110; x += 2) {
                const engine::Vector3 p = cellCentre(fog, x, y, z);
                const engine::Vector3 local = toLocal * (p - centre);
                const float r = glm::length(engine::Vector3(local.x, local.y / c.stretch, local.z)) / radius;
                if (c.feather == 0.0f && std::abs(r - 1.0f) < 0.02f) continue;  // the hard edge itself
                float shape = 0.0f;
                if (r < 1.0f) {
                    const float u = std::clamp((1.0f - r) / std::max(c.feather, 1e-4f), 0.0f, 1.0f);
                    shape = u * u * (3.0f - 2.0f * u);
                }
                const float amount = c.blend == FogEllipsoid::Blend::Additive
                                         ? uniform + c.density * shape
                                         : uniform * (1.0f + (c.density - 1.0f) * shape);
                const float expected = amount * kExtinctionPerAmount * cellLength(fog, x, y, z);
                const float got = cell(inject, x, y, z).a;
                if (!nearlyEqual(got, expected) && ++wrong <= 5)
                    ADD_FAILURE() << "cell " << x << "," << y << "," << z << " at r " << r << ": " << got
                                  << " instead of " << expected;
                ++(shape > 0.5f ? inside : outside);
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inside, 50);
    EXPECT_GT(outside, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Fog, FogEllipsoidDensity,
    ::testing::Values(
        Ellipsoid{"AdditiveHardSphere", FogEllipsoid::Blend::Additive, 2.0f, 0.0f, 1.0f, {0, 0, 0}},
        Ellipsoid{
            "MultiplicativeHardSphere", FogEllipsoid::Blend::Multiplicative, 3.0f, 0.0f, 1.0f, {0, 0, 0}},
        Ellipsoid{
            "MultiplicativeSoftClearing", FogEllipsoid::Blend::Multiplicative, 0.2f, 1.0f, 1.5f, {0, 0, 0}},
        Ellipsoid{"AdditiveHalfSoftTiltedFlat", FogEllipsoid::Blend::Additive, 1.0f, 0.5f, 0.5f, {0, 0, 60}},
        // Thin and turned about two axes: the thread groups' lists bound it by its own box, not its sphere's.
        Ellipsoid{
            "AdditiveThinSlabTurnedTwice", FogEllipsoid::Blend::Additive, 2.0f, 0.2f, 0.2f, {35, 0, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FogGpu, AnEllipsoidsNoiseIsItsOwnWhetherOrNotTheOthersShareItsScale) {
    // Two noisy ellipsoids apart, first of one noise scale (read once per cell for both), then the right one
    // of another: the left one's cells keep their noise to the bit, the right one's change.
    VolumetricFog& fog = addFogCamera(40.0f);
    ASSERT_NO_FATAL_FAILURE(useFogNoise(fog));
    addRegistries();
    auto addMist = [&](float x) -> FogEllipsoid& {
        FogEllipsoid& e = object("Mist", {x, 0, 12}).addComponent<FogEllipsoid>();
        e.m_Radius = 2.5f;
        e.m_Stretch = 1.0f;
        e.m_Feather = 0.0f;
        e.m_NoiseAmount = 1.0f;
        e.m_NoiseScale = 0.7f;
        return e;
    };
    addMist(-3.5f);
    FogEllipsoid& right = addMist(3.5f);
    frame();
    EXPECT_TRUE(m_inject->isKeywordEnabled("FOG_ELLIPSOIDS_SHARE_NOISE"));
    const std::vector<engine::Color> shared = injected();
    right.m_NoiseScale = 1.3f;
    settle();
    EXPECT_FALSE(m_inject->isKeywordEnabled("FOG_ELLIPSOIDS_SHARE_NOISE"));
    const std::vector<engine::Color> own = injected();
    ASSERT_EQ(shared.size(), own.size());
    int left = 0, leftChanged = 0, rightChanged = 0;
    float lo = 1e30f, hi = 0;
    for (int z = 0; z < kDepth; ++z)
        for (int y = 0; y < kHeight; y += 2)
            for (int x = 0; x < kWidth; x += 2) {
                const engine::Vector3 p = cellCentre(fog, x, y, z);
                const float a = cell(shared, x, y, z).a, b = cell(own, x, y, z).a;
                if (glm::length(p - engine::Vector3(-3.5f, 0, 12)) < 2.3f) {
                    ++left;
                    leftChanged += a != b;
                    const float perLength = a / cellLength(fog, x, y, z);
                    lo = std::min(lo, perLength);
                    hi = std::max(hi, perLength);
                } else if (glm::length(p - engine::Vector3(3.5f, 0, 12)) < 2.3f) {
                    rightChanged += std::abs(a - b) > 1e-3f * a;
                }
            }
    EXPECT_GT(left, 100);
    EXPECT_EQ(leftChanged, 0);
    EXPECT_GT(rightChanged, 100);
    EXPECT_GT(hi, 2 * lo) << "the noise varies across the ellipsoid";
}

// ---- thread groups that list no ellipsoid
// ------------------------------------------------------------------

struct MistPlace {
    const char* name;
    float u, v, w;  // where its centre lies: viewport point and slice coordinate
    float radius;
    int groups;  // how many thread groups of 16 x 2 x 16 cells it reaches at least
};

void PrintTo(const MistPlace& c, std::ostream* os) {
    *os << c.name;
}

class FogMistGroups : public FogGpu, public ::testing::WithParamInterface<MistPlace> {};

TEST_P(FogMistGroups, CellsAreTheSameAsWhenEveryGroupTakesTheEllipsoidsVariant) {
    // A noisy mist in part of the frustum: the groups that list it and the ones that do not are dispatched
    // apart. Then a veil of density 0 with the same noise, added after it, reaches every group, so one
    // dispatch of the variant with ellipsoids covers the volume, and adds nothing: every cell must hold
    // what it held.
    const MistPlace& c = GetParam();
    VolumetricFog& fog = addFogCamera(40.0f);
    ASSERT_NO_FATAL_FAILURE(useFogNoise(fog));
    fog.m_ConstantFog = 0.2f;
    fog.m_NoiseFogAmount = 0.5f;
    addRegistries();
    const float far = fog.farClip(), n = fog.nearClip() / far;
    auto addMist = [&](const char* name, const engine::Vector3& at, float radius, float density) {
        FogEllipsoid& e = object(name, at).addComponent<FogEllipsoid>();
        e.m_Radius = radius;
        e.m_Stretch = 1.0f;
        e.m_Feather = 0.0f;
        e.m_Density = density;
        e.m_NoiseAmount = 0.8f;
        e.m_NoiseScale = 0.7f;
    };
    addMist("Mist", viewportAtDepth(fog, c.u, c.v, far * sliceDepth(c.w, n)), c.radius, 2.0f);
    frame();
    EXPECT_EQ(m_inject->dispatchCount(), 3) << "the light, the groups without the mist, those with it";
    const std::vector<engine::Color> split = injected();

    addMist("Veil", {0, 0, 0}, 1000.0f, 0.0f);
    cut(fog);
    frame();
    EXPECT_EQ(m_inject->dispatchCount(), 5);
    EXPECT_EQ(m_inject->lastDispatchGroups(), glm::ivec3(10 * 45 * 8, 1, 1));
    EXPECT_TRUE(m_inject->isKeywordEnabled("FOG_ELLIPSOIDS"));
    EXPECT_TRUE(m_inject->isKeywordEnabled("FOG_ELLIPSOIDS_SHARE_NOISE"));
    const std::vector<engine::Color> whole = injected();
    ASSERT_EQ(split.size(), whole.size());
    ASSERT_FALSE(split.empty());

    auto same = [](float a, float b) { return std::abs(a - b) <= 1e-6f + 1e-5f * std::abs(b); };
    std::set<int> mistyGroups;
    int wrong = 0;
    for (int z = 0; z < kDepth; ++z)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const engine::Color& a = cell(split, x, y, z);
                const engine::Color& b = cell(whole, x, y, z);
                if (!(same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b) && same(a.a, b.a)) && ++wrong <= 5)
                    ADD_FAILURE() << "cell " << x << "," << y << "," << z << ": optical depth " << a.a
                                  << " instead of " << b.a;
                // The fog alone holds at most 0.2 of amount (its noise only thins it); the mist adds up to 2.
                if (a.a > 0.3f * kExtinctionPerAmount * cellLength(fog, x, y, z))
                    mistyGroups.insert((z / 16 * 45 + y / 2) * 10 + x / 16);
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(static_cast<int>(mistyGroups.size()), c.groups);
}

INSTANTIATE_TEST_SUITE_P(Fog, FogMistGroups,
                         ::testing::Values(MistPlace{"InACornerOfTheView", 0.15f, 0.2f, 0.4f, 1.5f, 1},
                                           // Centred where eight groups meet: column 80, row 46, slice 64.
                                           MistPlace{"WhereEightGroupsMeet", 0.5f, 46.0f / 90.0f, 0.5f, 0.4f,
                                                     8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fog_test
