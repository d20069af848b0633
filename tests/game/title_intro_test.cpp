/*
 * Drives the title scene through a simulated run and checks the camera's path from the start
 * button to the first level. A press begins a hold of about 17.5 seconds, then the camera glides
 * to its target, and arrival loads Main. Each test gets its own run and steps frames explicitly,
 * so timings are counted in simulated time.
 */
#include <gtest/gtest.h>

#include "CS/CamerManager.h"
#include "engine/core/services.h"
#include "engine/core/transform.h"
#include "flow_run.h"

namespace {

struct TitleIntro : ::testing::Test {
    flow::Run run;
    engine::Transform& camera() { return run.object("Main Camera").transform(); }
    engine::Vector3 target() { return run.object("GlideTarget").transform().position(); }
    void pressStart() { run.component<engine::Button>("Canvas/StartButton").click(); }
};

TEST_F(TitleIntro, CapsTheFrameRateAt90AndHidesTheIntroMusic) {
    ASSERT_TRUE(run.launched);
    run.frames(1);
    EXPECT_EQ(engine::Application::targetFrameRate(), 90);
    EXPECT_FALSE(run.object("IntroMusic").activeSelf());
}

TEST_F(TitleIntro, WithoutAPressNothingMoves) {
    run.frames(1);
    const engine::Vector3 home = camera().position();
    run.seconds(40);
    EXPECT_EQ(run.sceneName(), "Start");
    EXPECT_EQ(camera().position(), home);
    // An empty scheduler shows that no delayed start is still waiting beyond the 40 seconds.
    EXPECT_EQ(run.host.engine().scheduler().pending(), 0u);
}

TEST_F(TitleIntro, StartRemovesBothButtonsForGood) {
    run.frames(1);
    pressStart();
    run.frames(1);
    EXPECT_EQ(run.find("Canvas/StartButton"), nullptr);
    EXPECT_EQ(run.find("Canvas/SetButton"), nullptr);
    // The surviving quit button shows that the canvas itself was not removed with the other two.
    EXPECT_NE(run.find("Canvas/QuitButton"), nullptr);
}

TEST_F(TitleIntro, CameraHoldsFor17AndAHalfSecondsThenGlidesWithoutOvershootAndLandsExactly) {
    run.frames(1);
    const engine::Vector3 home = camera().position();
    pressStart();
    // Stops 0.05 seconds, or three frames at 60 a second, before the hold ends.
    run.seconds(17.45);
    EXPECT_EQ(camera().position(), home);
    const engine::Vector3 goal = target();
    float previous = engine::distance(camera().position(), goal);
    int frames = 0;
    // The 600-frame cap ends the loop if arrival never loads Main.
    while (run.sceneName() == "Start" && frames < 600) {
        run.frames(1);
        if (run.sceneName() != "Start") break;
        const float now = engine::distance(camera().position(), goal);
        // 3 units a second at 60 frames a second: never more than one step, never past the target.
        EXPECT_LE(now, previous);
        EXPECT_LE(previous - now, 3.0f / 60.0f + 1e-5f);
        EXPECT_LE(camera().position().z, goal.z);
        previous = now;
        // The loading frame breaks out before this count, so three frames of hold plus 180 steps
        // give about 183.
        ++frames;
    }
    EXPECT_EQ(run.sceneName(), "Main");
    // Nine units at 0.05 a frame: 180 steps, and the arrival test runs on the frame after the last one.
    EXPECT_NEAR(frames, 184, 6);
}

TEST_F(TitleIntro, SharedPositionAtStartLoadsLevelOneOnTheFirstFrame) {
    camera().setPosition(target());
    run.frames(1);
    EXPECT_EQ(run.sceneName(), "Main");
}

TEST_F(TitleIntro, TargetTheCameraCannotReachLeavesTheGameInTheTitle) {
    // A scene-authoring fault: the arrival test measures against another object than the glide target.
    run.component<CamerManager>("Main Camera").Tt = &run.object("TreeGlow").transform();
    run.frames(1);
    pressStart();
    // Hold and glide take about 20.5 seconds, leaving over nine for a mistaken load to show.
    run.seconds(30);
    EXPECT_EQ(run.sceneName(), "Start");
    EXPECT_EQ(camera().position(), target());
}

}  // namespace
