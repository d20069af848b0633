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
#include "engine/app/scenario.h"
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

// Scripted lines run on `run`'s host; the failure text, "" when every line passed.
std::string runLines(flow::Run& run, const std::string& lines) {
    engine::Scenario scenario;
    std::string error;
    if (!scenario.parse("t.txt", lines, error)) return error;
    return scenario.run(run.host, {}) == engine::Scenario::Passed ? "" : scenario.failure();
}

struct FirstFrameCase {
    const char* name;
    const char* press;    // lines ending with a press in the first frame after a launch or a load
    const char* failure;  // what the press meets, "" when it lands
    const char* after;    // lines that must pass on the state the press left
};

// Start code runs before the first frame's input: what a press in that frame does stays done, and a
// button that a component hides at start cannot be pressed, though the scene file shows it.
TEST(SceneFlow, APressInTheFirstFrameMeetsStartedComponents) {
    const FirstFrameCase cases[] = {
        {"settings panel opened at launch", "press StartGameManager.OnSet\n", "",
         "expect shown StartGameManager.Set true\n"},
        {"move button of the ending before its opening",
         "physics off\nload End\npress EndMainManager.ButtonOnClick\n",
         "t.txt:3: expected the button Canvas/MoveButton to be shown at the frame's input, got hidden by "
         "then",
         "expect field EndMainManager.thing 0\nwait 6.45\nexpect shown EndMainManager.MoveButton false\n"
         "expect field EndMainManager.thing 0\n"},
        {"key taken as level two loads", "physics off\nload Main1\npress key.OnClickTakeKeyButton\n",
         "t.txt:3: expected the button Canvas/TakeKey to be shown at the frame's input, got hidden by then",
         "expect shown key.KeyG true\nexpect shown key.KeyButtonUI false\nexpect field key.ToFOnclik false\n"
         "expect text key.PlayerGet\nexpect nolog 玩家已经拾取钥匙\n"},
    };
    for (const FirstFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        flow::Run run;
        ASSERT_TRUE(run.launched);
        EXPECT_EQ(runLines(run, c.press), c.failure);
        EXPECT_EQ(runLines(run, c.after), "");
    }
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
