#include <gtest/gtest.h>

#include "CS/Cheat.h"
#include "CS/FPSManager.h"
#include "CS/MainManager.h"
#include "CS/MainOne/ChestManager.h"
#include "CS/MainOne/PooManager.h"
#include "CS/MainOne/key.h"
#include "CS/MainOneManager.h"
#include "CS/ShowNiGo.h"
#include "CS/StartGameManager.h"
#include "engine/core/services.h"
#include "flow_run.h"

namespace {

struct CheatCase {
    const char* text;
    const char* button;  // the load the cheat button requests, "" for none
};

TEST(SceneFlow, CheatButtonJumpsOnlyWithTheEndingCode) {
    const CheatCase cases[] = {
        {"QuillboxWarpFinal", "End"},      {"QuillboxWarpSection2", ""},
        {"quillboxwarpfinal", ""},         {" QuillboxWarpFinal", ""},
        {"QuillboxWarpFinal ", ""},        {"QuillboxWarpFina", ""},
        {"QuillboxWarpFinalQuillbox", ""}, {"", ""},
    };
    for (const CheatCase& c : cases) {
        flow::Run run;
        run.frames(1);
        run.component<engine::InputField>("Canvas/Settings/CheatInput").text = c.text;
        run.component<Cheat>("Managers").OnClickCheat();
        const auto& pending = run.host.engine().pendingLoad();
        EXPECT_EQ(pending.value_or(""), c.button) << "text '" << c.text << "'";
    }
}

TEST(SceneFlow, QuitButtonQuitsTheApplication) {
    flow::Run run;
    run.frames(1);
    EXPECT_FALSE(engine::Application::quitRequested());
    run.component<engine::Button>("Canvas/QuitButton").click();
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST(SceneFlow, RelaunchRestoresEveryStatic) {
    {
        flow::Run run;
        MainManager::LH = 13;
        MainManager::levelLSP = 11;
        MainOneManager::FuWenSL = 3;
        StartGameManager::sound = 0.25f;
        FPSManager::FPS = 120;
        ChestManager::PassWordTure = true;
        key::ToFPass = true;
        PooManager::ToFGetPoo = true;
        PooManager::DownHow = 7;
        PooManager::a = 1;
    }
    flow::Run relaunched;
    EXPECT_EQ(MainManager::LH, 2.0f);
    EXPECT_EQ(MainManager::levelLSP, 0.0f);
    EXPECT_EQ(MainOneManager::FuWenSL, 0.0f);
    EXPECT_EQ(StartGameManager::sound, 1.0f);
    EXPECT_EQ(FPSManager::FPS, 0);
    EXPECT_FALSE(ChestManager::PassWordTure);
    EXPECT_FALSE(key::ToFPass);
    EXPECT_FALSE(PooManager::ToFGetPoo);
    EXPECT_EQ(PooManager::DownHow, 0.0f);
    EXPECT_EQ(PooManager::a, 0.0f);
}

TEST(SceneFlow, TimerShownTenSecondsAfterTheLoadReturnsToTheTitleTwelveAndAHalfSecondsAfterIt) {
    flow::Run run{"End"};
    engine::GameObject& timer = run.scene().createObject("Timer");
    timer.addComponent<ShowNiGo>();
    timer.setActive(false);
    run.seconds(10);
    timer.setActive(true);
    run.seconds(2.45);
    EXPECT_EQ(run.sceneName(), "End");
    run.seconds(0.1);
    EXPECT_EQ(run.sceneName(), "Start");
}

}  // namespace
