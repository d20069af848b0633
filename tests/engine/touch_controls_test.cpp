// Where the touch controls tell a player to drag: the look area's arrows stand on the jump button's axis,
// above it, inside the look area, on frames of every shape; and a drag that starts on them turns the view.
#include "engine/ui/touch_controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Vector2;
using engine::ui::TouchControls;

struct Frame {
    int width, height;
};

class LookArrows : public ::testing::TestWithParam<Frame> {};

TEST_P(LookArrows, StandAboveTheJumpButtonInsideTheLookArea) {
    const Frame frame = GetParam();
    const TouchControls::Layout l = TouchControls::layout(frame.width, frame.height);
    const Vector2 low = l.lookCenter - Vector2(l.lookHintReach),
                  high = l.lookCenter + Vector2(l.lookHintReach);
    EXPECT_GE(low.x, l.lookLeft);
    EXPECT_LE(high.x, float(frame.width));
    EXPECT_GE(low.y, 0.0f);
    EXPECT_EQ(l.lookCenter.x, l.jumpCenter.x) << "on the jump button's axis";
    EXPECT_LT(high.y, l.jumpCenter.y - l.jumpRadius) << "above the jump button, clear of it";
    EXPECT_GT(glm::length(l.lookCenter - l.stickCenter), l.stickReach) << "a drag there is not the stick's";
}

TEST_P(LookArrows, ADragStartingOnThemTurnsTheView) {
    const Frame frame = GetParam();
    const TouchControls::Layout l = TouchControls::layout(frame.width, frame.height);
    TouchControls controls;
    ASSERT_TRUE(controls.pointerDown(l, 1, l.lookCenter));
    controls.pointerMove(1, l.lookCenter + Vector2(40.0f, -20.0f) * l.scale);
    const Vector2 turn = controls.takeLook();
    EXPECT_GT(turn.x, 0.0f);
    EXPECT_LT(turn.y, 0.0f);
    EXPECT_FALSE(controls.takeJump());
    EXPECT_EQ(controls.walk(), Vector2(0.0f));
}

INSTANTIATE_TEST_SUITE_P(Frames, LookArrows,
                         ::testing::Values(Frame{1280, 720}, Frame{1920, 1080}, Frame{800, 600},
                                           Frame{2560, 1080}, Frame{720, 1280}),
                         [](const ::testing::TestParamInfo<Frame>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
