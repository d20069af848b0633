// The levels' heads-up display: one style for both levels (the light level, the frame counter, the
// settings button, the gate's marker and panel sit at the same places in the same colours), and no button
// of a level under the touch controls drawn beneath the UI, so nothing a player must press is hidden or
// crossed by the stick, the jump button or the look area's arrows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/app/host.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/io/scene_loader.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"
#include "support/case_name.h"

namespace {

using engine::Vector2;
using engine::ui::ScreenRect;
using engine::ui::UiElement;

constexpr int kWidth = 1280, kHeight = 720;

const UiElement* element(const engine::ui::UiLayout& layout, const std::string& path) {
    for (const UiElement& e : layout.elements())
        if (e.object->path() == path) return &e;
    return nullptr;
}

TEST(Hud, BothLevelsShowTheSameHudAtTheSamePlacesInTheSameColours) {
    // As the scene files build them, before any script hides or fills a part.
    const auto one = engine::SceneLoader::byName("Main");
    const auto two = engine::SceneLoader::byName("Main1");
    ASSERT_TRUE(one && two);
    const auto layoutOne = engine::ui::UiLayout::of(*one, kWidth, kHeight);
    const auto layoutTwo = engine::ui::UiLayout::of(*two, kWidth, kHeight);
    for (const char* path :
         {"Canvas/Hud/LightLevel", "Canvas/Hud/FPS", "Canvas/Hud/SettingsButton",
          "Canvas/Hud/SettingsButton/Text", "Canvas/Hud/GateMarker/Text", "Canvas/Hud/GatePanel",
          "Canvas/Hud/GatePanel/Text", "Canvas/Hud/GatePanel/LoadButton"}) {
        const UiElement* a = element(layoutOne, path);
        const UiElement* b = element(layoutTwo, path);
        ASSERT_TRUE(a && b) << path;
        EXPECT_EQ(a->rect.min, b->rect.min) << path;
        EXPECT_EQ(a->rect.max, b->rect.max) << path;
        ASSERT_EQ(!a->label, !b->label) << path;
        if (a->label) {
            EXPECT_EQ(a->label->color, b->label->color) << path;
            EXPECT_EQ(a->label->fontSize, b->label->fontSize) << path;
            EXPECT_EQ(a->label->plate, b->label->plate) << path;
        }
        ASSERT_EQ(!a->image, !b->image) << path;
        if (a->image) {
            EXPECT_EQ(a->image->color, b->image->color) << path;
        }
    }
}

bool overlapsCircle(const ScreenRect& r, const Vector2& centre, float radius) {
    const Vector2 nearest = glm::clamp(centre, r.min, r.max);
    return glm::length(nearest - centre) < radius;
}

bool overlapsSquare(const ScreenRect& r, const Vector2& centre, float half) {
    return r.min.x < centre.x + half && r.max.x > centre.x - half && r.min.y < centre.y + half &&
           r.max.y > centre.y - half;
}

class LevelButtons : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelButtons, NoButtonSitsOnTheStickTheJumpButtonOrTheLookArrows) {
    // Every button as the file places it: the scripts only show and hide them.
    const auto scene = engine::SceneLoader::byName(GetParam());
    ASSERT_TRUE(scene);
    const auto layout = engine::ui::UiLayout::of(*scene, kWidth, kHeight);
    const auto controls = engine::ui::TouchControls::layout(kWidth, kHeight);
    int buttons = 0;
    for (const UiElement& e : layout.elements()) {
        if (!e.button) continue;
        ++buttons;
        const std::string where = e.object->path();
        EXPECT_FALSE(overlapsCircle(e.rect, controls.stickCenter, controls.stickRing))
            << where << " on the stick";
        EXPECT_FALSE(overlapsCircle(e.rect, controls.jumpCenter, controls.jumpRadius)) << where << " on jump";
        EXPECT_FALSE(overlapsSquare(e.rect, controls.lookCenter, controls.lookHintReach))
            << where << " on the look arrows";
    }
    EXPECT_GT(buttons, 3);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelButtons, ::testing::Values("Main", "Main1"),
                         [](const auto& info) { return testnames::caseName(info.param); });

}  // namespace
