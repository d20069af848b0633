#include "CS/MainOneManager.h"

#include "CS/FPSManager.h"
#include "CS/MainManager.h"
#include "CS/MainOne/PooManager.h"
#include "CS/StartGameManager.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/services.h"

void MainOneManager::start() {
    // UpdateA is private; the slider reaches it through this entry, added below once the slider is placed.
    static const engine::MethodInfo kUpdateA{"UpdateA", {}, [](engine::Component& c, float value) {
                                                 static_cast<MainOneManager&>(c).UpdateA(value);
                                             }};
    SoundC->setValue(StartGameManager::sound);
    Setting->setActive(false);
    SoundC->onValueChanged.push_back(engine::Binding{engine::Ref<engine::Component>(this), &kUpdateA});
    FuHao2G->setActive(false);
    Load->setActive(false);
    LoadBb->setActive(false);
    Failed->setActive(false);
    MainManager::LH = 3;
    MainManager::levelLSP = 1;
    SoundC->setValue(StartGameManager::sound);
    MainOneMusic->setVolume(StartGameManager::sound);
    FuWenSL = 0;
    engine::Application::setTargetFrameRate(FPSManager::FPS);
}

void MainOneManager::update() {
    const bool atGate = engine::distance(Player->position(), FuHao2T->position()) < 1.2f;
    FuHao2G->setActive(atGate);
    Load->setActive(atGate);

    // Fragments gathered here are levelLSP - 1; values that are not whole steps leave the marker as it is.
    for (int count = 2; count <= 10; ++count)
        if (MainManager::levelLSP == static_cast<float>(count))
            FuHao2TT->text = "还需" + engine::toText(count - 1) + "/10片";
    if (MainManager::levelLSP == 11) {
        FuHao2TT->text = "已解锁";
        LoadT->text = "前往下一区域";
    }

    LHT->text = "Light:" + engine::toText(MainManager::LH);
    if (MainManager::levelLSP != 11) LoadT->text = "未解锁";
    Jam->range = MainManager::LH;
    timer += engine::Time::deltaTime();

    if (PlayerGB->transform().position().y < 8) {
        // Runs on every frame below the fall height: one more restart is scheduled each frame, and the
        // first one to fall due wins. The tally counts the fall once because timer goes back to 0.
        Failed->setActive(true);
        MainManager::LH = 3;
        MainManager::levelLSP = 1;
        invoke("OnFailed", 1);
        if (timer >= 3) {
            PooManager::DownHow += 1;
            engine::Log::info("掉落次数加一，已掉落" + engine::toText(PooManager::DownHow));
            timer = 0;
        }
    }
}

void MainOneManager::QuitMain() {
    Setting->setActive(true);
}

void MainOneManager::Re() {
    Setting->setActive(false);
}

void MainOneManager::Quit() {
    // The load happens at the end of the frame, so the reset below is what the title scene finds.
    engine::SceneManager::loadScene("Start");
    MainManager::LH = 3;
    MainManager::levelLSP = 1;
}

void MainOneManager::LoadOnClick() {
    if (MainManager::levelLSP == 11) engine::SceneManager::loadScene("End");
}

void MainOneManager::LoadScene() {
    if (MainManager::levelLSP == 1) {
        LoadBb->setActive(true);
        invoke("OnLoad", 1);
    }
}

void MainOneManager::UpdateA(float value) {
    StartGameManager::sound = value;
    MainOneMusic->setVolume(value);
    engine::Log::info("现在音量为:" + engine::toText(StartGameManager::sound));
}

void MainOneManager::OnFailed() {
    engine::SceneManager::loadScene("Main1");
}

void MainOneManager::OnLoad() {
    engine::SceneManager::loadScene("Main1");
}

void MainOneManager::describe(engine::Describe<MainOneManager>& d) {
    d.field("Setting", &MainOneManager::Setting);
    d.field("SoundC", &MainOneManager::SoundC);
    d.field("FuHao2G", &MainOneManager::FuHao2G);
    d.field("FuHao2T", &MainOneManager::FuHao2T);
    d.field("FuHao2TT", &MainOneManager::FuHao2TT);
    d.field("Player", &MainOneManager::Player);
    d.field("LHT", &MainOneManager::LHT);
    d.field("Load", &MainOneManager::Load);
    d.field("LoadT", &MainOneManager::LoadT);
    d.field("LoadBb", &MainOneManager::LoadBb);
    d.field("Jam", &MainOneManager::Jam);
    d.field("PlayerGB", &MainOneManager::PlayerGB);
    d.field("Failed", &MainOneManager::Failed);
    d.field("MainOneMusic", &MainOneManager::MainOneMusic);
    d.field("timer", &MainOneManager::timer);
    d.handler("QuitMain", &MainOneManager::QuitMain);
    d.handler("Re", &MainOneManager::Re);
    d.handler("Quit", &MainOneManager::Quit);
    d.handler("LoadOnClick", &MainOneManager::LoadOnClick);
    d.handler("LoadScene", &MainOneManager::LoadScene);
    d.delayed("OnFailed", &MainOneManager::OnFailed);
    d.delayed("OnLoad", &MainOneManager::OnLoad);
    d.staticField("FuWenSL", &MainOneManager::FuWenSL);
}
