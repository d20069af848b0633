#include <gtest/gtest.h>

#include "CS/FPSManager.h"
#include "engine/core/services.h"
#include "flow_run.h"

namespace {

TEST(FrameRate, LevelCapIsTheChoiceInForceWhenTheLevelStarts) {
    flow::Run run;
    run.frames(1);
    run.component<FPSManager>("Managers").FPS120();
    run.host.engine().requestLoad("Main");
    run.frames(2);
    ASSERT_EQ(run.sceneName(), "Main");
    EXPECT_EQ(engine::Application::targetFrameRate(), 120);

    // Choosing inside the running level changes the label and the log, not the level's cap.
    engine::GameObject& holder = run.scene().createObject("Choice");
    auto& label = holder.addComponent<engine::Label>();
    auto& choice = holder.addComponent<FPSManager>();
    choice.NewFPS = &label;
    run.frames(1);  // its start puts the choice back to 60
    EXPECT_EQ(FPSManager::FPS, 60);
    choice.FPS90();
    EXPECT_EQ(label.text, "当前帧率:90");
    EXPECT_TRUE(run.logged("FPS:90"));
    EXPECT_EQ(engine::Application::targetFrameRate(), 120);

    // The next level start takes it; the ending sets no cap of its own.
    run.host.engine().requestLoad("Main");
    run.frames(2);
    EXPECT_EQ(engine::Application::targetFrameRate(), 90);
    run.host.engine().requestLoad("End");
    run.frames(2);
    ASSERT_EQ(run.sceneName(), "End");
    EXPECT_EQ(engine::Application::targetFrameRate(), 90);
}

TEST(FrameRate, LevelEnteredBeforeAnyChoiceHandsZeroToTheEngine) {
    flow::Run run{"Main"};
    ASSERT_TRUE(run.launched);
    run.frames(1);
    EXPECT_EQ(FPSManager::FPS, 0);
    EXPECT_EQ(engine::Application::targetFrameRate(), 0);
}

TEST(FrameRate, TitleCapsAt90WhateverWasChosen) {
    flow::Run run;
    run.frames(1);
    run.component<FPSManager>("Managers").FPS120();
    run.host.engine().requestLoad("Start");
    run.frames(2);
    EXPECT_EQ(engine::Application::targetFrameRate(), 90);
    EXPECT_EQ(FPSManager::FPS, 60);
}

}  // namespace
