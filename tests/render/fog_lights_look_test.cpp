// The levels' lights as a player sees them in the fog: the moon falls through the ancient tree's crown in
// shafts, and the lanterns, a fragment, the candle and the rail each glow in a halo. Each case renders a
// player's view twice, as the scene has it and with that light's part in the fog taken away (for the moon
// its shadow in the fog, so the fog is lit evenly), and asks that the light's part shows: a share of the
// picture's pixels changes by more than kVisible levels in a channel. The shares are about half of what the
// scenes give (320 x 180, high preset): a light tuned away to a faint haze fails, a light re-tuned within
// reason does not. The moon's asks for more than the third of the view that a low moon beside the crown,
// in a fog thin above the ground, changes as an even haze.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "VolumetricFog/Scripts/FogLight.h"
#include "VolumetricFog/Scripts/VolumetricFog.h"
#include "engine/app/host.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "support/case_name.h"
#include "support/scene_view.h"

namespace yingling_test {
namespace {

constexpr int kWidth = 320, kHeight = 180;
constexpr int kVisible = 8;

struct LightInFog {
    const char* name;
    const char* scene;
    const char* script;  // scenario lines that bring the view
    std::vector<const char*> objects;
    bool shadowOnly;      // take away the light's shadow in the fog, not the light
    double changedShare;  // of the picture's pixels, at least
};

// Level one's first view, from where the player starts, up at the tree; level two's candle and rail as
// the playthrough's pictures show them.
constexpr const char* kTreeView = "frames 1\nlook MainManager.FuHao1T 2 3 4\nframes 1";
constexpr const char* kCandleView = "frames 1\ngoto PZBX.LaZhu 0 0.3 -1.6\nlook PZBX.LaZhu\nframes 1";
constexpr const char* kRailView =
    "frames 1\ngoto LanCeManager.LanCe -1.4 0.4 -0.6\nlook LanCeManager.Ta2 -3 -1.2 -1.8\nframes 1";

const LightInFog kLights[] = {
    {"the moon through the crown", "Main", kTreeView, {"Moon"}, true, 0.5},
    {"the lanterns", "Main", kTreeView, {"Art/LanternLeftLight", "Art/LanternRightLight"}, false, 0.018},
    {"a fragment", "Main", kTreeView, {"Fragment"}, false, 0.08},
    {"the candle", "Main1", kCandleView, {"Candle"}, false, 0.4},
    {"the rail", "Main1", kRailView, {"Launcher/Rail"}, false, 0.15},
};

void collectFogLights(engine::GameObject& object, std::vector<FogLight*>& lights) {
    for (FogLight* light : object.getComponents<FogLight>()) lights.push_back(light);
    for (engine::Transform* child : object.transform().children())
        collectFogLights(child->gameObject(), lights);
}

// Of the pixels, those where a colour channel differs by more than kVisible levels.
double changedShare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return 1.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
        if (worst > kVisible) ++changed;
    }
    return double(changed) / (double(kWidth) * kHeight);
}

class LightsInFog : public testgpu::HighPresetViews<LightInFog, kWidth, kHeight> {
protected:
    static std::vector<std::uint8_t> render() {
        s_renderer->renderFrame();
        return s_renderer->readFrame();
    }
    // The fog refreshes its cells over a few frames of a still view; after these it holds every change.
    static std::vector<std::uint8_t> renderSettled() {
        for (int i = 1; i < VolumetricFog::kRefreshPeriod; ++i) s_renderer->renderFrame();
        return render();
    }
};

TEST_P(LightsInFog, ShowInThePlayersView) {
    if (!s_renderer) GTEST_SKIP() << s_renderer.skipReason();
    const LightInFog& light = GetParam();
    engine::Host host;
    ASSERT_TRUE(testgpu::playToView(host, light.scene, light.name, light.script));
    const std::vector<std::uint8_t> lit = renderSettled();
    ASSERT_EQ(changedShare(lit, renderSettled()), 0.0) << "the same view drawn again differs by itself";

    std::vector<FogLight*> lights;
    for (const char* path : light.objects) {
        engine::GameObject* object = host.engine().scene().find(path);
        ASSERT_NE(object, nullptr) << path;
        collectFogLights(*object, lights);
    }
    ASSERT_FALSE(lights.empty());
    for (FogLight* fogLight : lights) {
        if (light.shadowOnly)
            fogLight->m_Shadows = false;
        else
            fogLight->setEnabled(false);
    }
    // Drawn again at the same moment of game time, so the fog's drifting noise is where it was.
    const double share = changedShare(lit, renderSettled());
    EXPECT_GE(share, light.changedShare) << light.name << ": it shows in " << share * 100 << " % of the view";
}

INSTANTIATE_TEST_SUITE_P(Levels, LightsInFog, ::testing::ValuesIn(kLights),
                         [](const auto& info) { return testnames::caseName(info.param.name); });

}  // namespace
}  // namespace yingling_test
