/*
 * Drives the ending scene frame by frame and checks when its steps happen: the nod, the button,
 * the walk to T1, the closing calls, and the camera's climb, sky change and panel. Each test gets
 * a fresh launch from the Ending fixture, acts by clicking, moving or activating objects, and
 * reads trigger histories, active flags and positions. Trigger counts cover the whole history, so
 * later expectations include earlier triggers. Timed checks sit just before and just after the due
 * moment, counted in frames of 1/60 second.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CS/End/EndMainManager.h"
#include "CS/End/XiangjiManager.h"
#include "engine/anim/animator.h"
#include "engine/core/services.h"
#include "engine/core/transform.h"
#include "flow_run.h"

namespace {

long count(const engine::Animator& animator, const std::string& trigger) {
    const auto& history = animator.triggerHistory();
    return std::count(history.begin(), history.end(), trigger);
}

struct Ending : ::testing::Test {
    flow::Run run{"End"};
    engine::Animator& head() { return run.component<engine::Animator>("Player/Head"); }
    engine::Animator& spirit() { return run.component<engine::Animator>("NiPlayer"); }
    engine::Animator& light() { return run.component<engine::Animator>("LightFragment"); }
    EndMainManager& manager() { return run.component<EndMainManager>("Managers"); }
    engine::GameObject& camera() { return run.object("Carr2"); }
};

TEST_F(Ending, OpeningNodsAtFourSecondsAndOffersTheButtonAfterSixAndAHalf) {
    ASSERT_TRUE(run.launched);
    // 3.95 s is 237 frames and the next 0.1 s is 6 more, so the checks fall at 3.95 and 4.05 s, on
    // either side of the nod.
    run.seconds(3.95);
    EXPECT_EQ(count(head(), "down"), 0);
    run.seconds(0.1);
    EXPECT_EQ(count(head(), "down"), 1);
    run.seconds(2.4);  // 6.45 s
    EXPECT_FALSE(run.object("Canvas/MoveButton").activeSelf());
    run.seconds(0.1);
    EXPECT_TRUE(run.object("Canvas/MoveButton").activeSelf());
    run.seconds(10);
    EXPECT_EQ(count(head(), "down"), 1);
}

TEST_F(Ending, ArrivalStepsRepeatEveryFrameAndTheClosingCallsPileUp) {
    run.seconds(6.6);
    run.component<engine::Button>("Canvas/MoveButton").click();
    const engine::Vector3 destination = run.object("T1").transform().position();
    int walk = 0;
    // The cap of 300 frames, three times the expected walk, ends the loop if the figure never
    // lands exactly on T1.
    while (run.object("Player").transform().position() != destination && walk < 300) {
        run.frames(1);
        ++walk;
    }
    // Five units at 3 units a second.
    EXPECT_NEAR(walk, 100, 2);
    EXPECT_EQ(count(head(), "Move"), 1);  // the arrival frame's update ran after the landing step
    run.frames(10);
    EXPECT_EQ(count(head(), "Move"), 11);
    EXPECT_EQ(count(spirit(), "Go"), 0);
    // Ten frames have already passed since the arrival, so this brings the total to 3.45 s; the
    // next check comes at 3.55 s.
    run.seconds(3.5 - 10 / 60.0 - 0.05);
    EXPECT_EQ(count(spirit(), "Go"), 0);
    run.seconds(0.1);
    // One closing call was requested per frame since the arrival, so one fires per frame now.
    const long go = count(spirit(), "Go");
    EXPECT_GE(go, 3);
    run.frames(20);
    EXPECT_EQ(count(spirit(), "Go"), go + 20);
    EXPECT_EQ(count(light(), "Move"), go + 20);
    EXPECT_TRUE(run.object("Player").activeSelf());
    run.seconds(4);
    EXPECT_FALSE(run.object("Player").activeSelf());
    EXPECT_TRUE(camera().activeSelf());
}

TEST_F(Ending, FigureStartingOnItsDestinationArrivesWithoutAPressAndTheButtonThenDoesNothing) {
    // Moved before the first frame, so the first update already finds the figure on T1.
    run.object("Player").transform().setPosition(run.object("T1").transform().position());
    run.frames(1);
    EXPECT_EQ(count(head(), "Move"), 1);
    EXPECT_TRUE(run.object("Music").activeSelf());
    EXPECT_FALSE(run.object("M1").activeSelf());
    run.seconds(6.6);
    ASSERT_TRUE(run.object("Canvas/MoveButton").activeSelf());
    run.component<engine::Button>("Canvas/MoveButton").click();
    EXPECT_TRUE(run.object("Canvas/MoveButton").activeSelf());
    EXPECT_EQ(manager().thing, 0.0f);
}

TEST_F(Ending, ClimbStopsAtEightyWhileTheOrbitGoesOn) {
    run.frames(1);
    camera().setActive(true);
    float previousY = camera().transform().position().y;
    float y = previousY;
    for (int i = 0; i < 60 * 15; ++i) {
        run.frames(1);
        y = camera().transform().position().y;
        // The frame that crosses 80 may overshoot; after it the height must not change at all.
        if (previousY >= 80) {
            EXPECT_EQ(y, previousY);
        }
        previousY = y;
    }
    EXPECT_GE(y, 80.0f);
    // The overshoot stays below one frame's step at 8 units a second, about 0.133.
    EXPECT_LT(y, 80.0f + 8.0f / 60.0f);
    const engine::Vector3 before = camera().transform().position();
    run.frames(1);
    EXPECT_NE(camera().transform().position().x, before.x);
}

TEST_F(Ending, CameraStartingAtOrAboveEightyChangesTheSkyAfterTwoSecondsAndShowsThePanelThreeLater) {
    run.frames(1);
    // The height is set before activation, so the camera starts with no climb left and 85 must
    // stay as it is.
    camera().transform().setPosition({0, 85, -16});
    camera().setActive(true);
    run.frames(1);  // the camera starts: the panel is hidden
    EXPECT_FALSE(run.object("Canvas/EndPanel").activeSelf());
    run.seconds(1.95);
    EXPECT_EQ(engine::SceneSky::material(), "");
    EXPECT_FLOAT_EQ(camera().transform().position().y, 85.0f);
    run.seconds(0.1);
    EXPECT_EQ(engine::SceneSky::material(), "sky_dawn");
    run.seconds(2.9);
    EXPECT_FALSE(run.object("Canvas/EndPanel").activeSelf());
    run.seconds(0.1);
    EXPECT_TRUE(run.object("Canvas/EndPanel").activeSelf());
    EXPECT_FLOAT_EQ(camera().transform().position().y, 85.0f);
}

TEST_F(Ending, TheNewSkyLastsUntilTheNextSceneLoad) {
    run.frames(1);
    engine::SceneSky::setMaterial("sky_dawn");
    // The click handler is called directly, on a camera this test never activates.
    run.component<XiangjiManager>("Carr2").OnClick();
    run.frames(1);
    EXPECT_EQ(run.sceneName(), "Start");
    EXPECT_EQ(engine::SceneSky::material(), "");
}

}  // namespace
