// The fog's reuse of its cells over frames, on llvmpipe: a still camera converges to the volumes that
// refreshing every cell gives, a light that moves leaves no trail behind once the refresh period is over,
// still or moving, and a cut shows nothing of the frames before it.
#include <algorithm>
#include <cmath>

#include "fog_gpu_fixture.h"

namespace fog_test {
namespace {

class FogReuse : public FogGpu {
public:
    using FogGpu::frame;

protected:
    // A fog of constant density, ambient light and a lamp of range 5 at view depth 12 on the middle column,
    // whose light is a sharp peak to look for.
    VolumetricFog& addLitFog() {
        VolumetricFog& fog = addFogCamera(40.0f);
        fog.m_ConstantFog = 0.3f;
        fog.m_AmbientLightIntensity = 1.0f;
        addRegistries();
        m_lamp = &addPointFogLight("Lamp", rayAtDepth(fog, 80, 45, 12.0f), 5.0f, {1, 1, 1, 1}, 4.0f)
                      .gameObject()
                      .transform();
        return fog;
    }

    struct Volumes {
        std::vector<engine::Color> light, inject;
    };
    Volumes volumes() { return {lit(), injected()}; }

    // What refreshing every cell gives for the view and the scene as they are now.
    Volumes fullRefresh(VolumetricFog& fog) {
        cut(fog);
        frame();
        return volumes();
    }

    // The largest difference of channels first..last of any cell.
    static float largestDifference(const std::vector<engine::Color>& a, const std::vector<engine::Color>& b,
                                   int first = 0, int last = 3) {
        EXPECT_EQ(a.size(), b.size());
        EXPECT_FALSE(a.empty());
        float largest = 0.0f;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            for (int c = first; c <= last; ++c) largest = std::max(largest, std::abs(a[i][c] - b[i][c]));
        return largest;
    }

    // The light volume's brightest red, the lamp's peak.
    static float peak(const std::vector<engine::Color>& light) {
        float best = 0.0f;
        for (const engine::Color& c : light) best = std::max(best, c.r);
        return best;
    }

    engine::Transform* m_lamp = nullptr;
};

TEST_F(FogReuse, AStillCameraConvergesToTheFullRefreshWithinTheRefreshPeriodAndNotBefore) {
    // The lamp moves 3 across the view after the first frame: each frame refreshes one slab of groups in
    // kRefreshPeriod, so one frame short of the period part of the old peak is still there; after it, every
    // cell holds what a full refresh gives, bit for bit (the camera keeps the other cells as they are).
    VolumetricFog& fog = addLitFog();
    frame();
    const float before = peak(lit());
    ASSERT_GT(before, 1.0f);
    m_lamp->setPosition(m_lamp->position() + engine::Vector3(3.0f, 0.0f, 0.0f));
    for (int i = 0; i + 1 < VolumetricFog::kRefreshPeriod; ++i) frame();
    const Volumes almost = volumes();
    frame();
    const Volumes settled = volumes();
    const Volumes full = fullRefresh(fog);
    EXPECT_GT(largestDifference(almost.light, full.light), 0.1f * before)
        << "the refresh is spread over frames";
    EXPECT_EQ(largestDifference(settled.light, full.light), 0.0f);
    EXPECT_EQ(largestDifference(settled.inject, full.inject), 0.0f);
}

TEST_F(FogReuse, EveryFrameOfAStillCameraScattersItsOwnInjectVolume) {
    // A still camera integrates anew only from the slab it refreshes on: each frame's scatter volume must
    // still be the integral of that frame's inject volume along every column, front to back (a slice of
    // optical depth a and in-scatter S lets exp(-a) through and adds S (1 - exp(-a)) times what reaches it).
    VolumetricFog& fog = addLitFog();
    (void)fog;
    frame();
    m_lamp->setPosition(m_lamp->position() + engine::Vector3(3.0f, 0.0f, 0.0f));
    float latestStart = 0.0f;
    for (int f = 0; f <= VolumetricFog::kRefreshPeriod; ++f) {
        frame();
        latestStart = std::max(latestStart, m_scatter->values().getFloat(id("_FirstSlice")).value_or(0.0f));
        const std::vector<engine::Color> inject = injected();
        const std::vector<engine::Color> scatter = readVolume("_VolumeScatter", *m_scatter);
        ASSERT_EQ(inject.size(), scatter.size());
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                engine::Vector3 light(0.0f);
                float transmittance = 1.0f;
                for (int z = 0; z < kDepth; ++z) {
                    const engine::Color& c = cell(inject, x, y, z);
                    const float through = std::exp(-c.a);
                    light += engine::Vector3(c.r, c.g, c.b) * (transmittance * (1.0f - through));
                    transmittance *= through;
                    const engine::Color& got = cell(scatter, x, y, z);
                    const bool same = std::abs(got.r - light.x) <= kTolerance + 2e-3f * light.x &&
                                      std::abs(got.a - transmittance) <= kTolerance;
                    if (!same && ++wrong <= 3)
                        ADD_FAILURE()
                            << "frame " << f << " cell " << x << "," << y << "," << z << ": " << got.r << ", "
                            << got.a << " instead of " << light.x << ", " << transmittance;
                }
            }
        EXPECT_EQ(wrong, 0) << "frame " << f;
    }
    EXPECT_GT(latestStart, 0.0f) << "a still frame starts the scatter past the first slice";
}

struct WalkCase {
    const char* name;
    engine::Vector3 step;  // of the camera each frame
    float turn;            // degrees about the vertical each frame
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class FogWalk : public FogReuse, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(FogWalk, ALightThatMovesLeavesNoTrailBehindAMovingCamera) {
    // The lamp jumps 3 across the view while the camera moves. The light cells that are not refreshed take
    // last frame's light where they now lie, reading only within their own group's slices, so once every
    // slab has been refreshed since the jump nothing is left of the old light (which a read across the
    // groups' edges would keep passing on, a sixth of the peak and more): the light differs from what a
    // full refresh gives only by the reads between cells and at the groups' edges, a few hundredths of the
    // peak. The inject kernel refreshes every cell's extinction while the camera moves.
    const WalkCase& c = GetParam();
    VolumetricFog& fog = addLitFog();
    engine::Transform& camera = fog.transform();
    frame();
    const float before = peak(lit());
    m_lamp->setPosition(m_lamp->position() + engine::Vector3(3.0f, 0.0f, 0.0f));
    for (int i = 0; i < VolumetricFog::kRefreshPeriod; ++i) {
        camera.setPosition(camera.position() + c.step);
        camera.setEulerAngles(camera.eulerAngles() + engine::Vector3(0.0f, c.turn, 0.0f));
        frame();
    }
    const Volumes reused = volumes();
    const Volumes full = fullRefresh(fog);
    EXPECT_LT(largestDifference(reused.light, full.light, 0, 2), 0.06f * before);
    EXPECT_EQ(largestDifference(reused.inject, full.inject, 3, 3), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Fog, FogWalk,
                         ::testing::Values(WalkCase{"WalkingAndTurning", {0.01f, 0.0f, 0.04f}, 0.25f},
                                           WalkCase{"BackingAway", {0.0f, 0.0f, -0.05f}, 0.0f},
                                           WalkCase{"Turning", {0.0f, 0.0f, 0.0f}, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
    const char* name;
    void (*apply)(VolumetricFog& fog, FogReuse& test);
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class FogCut : public FogReuse, public ::testing::WithParamInterface<CutCase> {};

TEST_P(FogCut, ShowsNothingOfTheFramesBefore) {
    // A few frames with the lamp in one place, then the lamp elsewhere and the cut: the very next frame holds
    // what refreshing every cell gives.
    VolumetricFog& fog = addLitFog();
    for (int i = 0; i < 3; ++i) frame();
    m_lamp->setPosition(m_lamp->position() + engine::Vector3(-2.0f, 1.0f, 4.0f));
    GetParam().apply(fog, *this);
    frame();
    const Volumes after = volumes();
    const Volumes full = fullRefresh(fog);
    EXPECT_EQ(largestDifference(after.light, full.light), 0.0f);
    EXPECT_EQ(largestDifference(after.inject, full.inject), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Fog, FogCut,
    ::testing::Values(CutCase{"ACameraThatJumps",
                              [](VolumetricFog& fog, FogReuse&) {
                                  fog.transform().setPosition(
                                      fog.transform().position() +
                                      engine::Vector3(0.0f, 0.0f, 1.01f * VolumetricFog::kCutDistance));
                              }},
                      CutCase{"AFrameTheFogDidNotRender",
                              [](VolumetricFog& fog, FogReuse& test) {
                                  fog.cam()->setEnabled(false);
                                  test.frame();
                                  fog.cam()->setEnabled(true);
                              }},
                      CutCase{"ANewFieldOfView",
                              [](VolumetricFog& fog, FogReuse&) { fog.cam()->fieldOfView += 5.0f; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fog_test
