/*
 * Drives level one from two sources: a chain of delayed tutorial texts, and an update that redraws
 * the gate, the light label and the light's range from the shared statics. Fragments and chests
 * only change those statics, and the display follows on a later update. Volume runs through
 * StartGameManager::sound, which start reads and the slider writes back.
 */
#include "CS/MainManager.h"

#include "CS/FPSManager.h"
#include "CS/StartGameManager.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/services.h"

// The empty braces leave the entry without a call that takes no value; the slider's float goes to
// the lambda. Its cast holds only for a MainManager, which is why start binds this object.
const engine::MethodInfo MainManager::kUpdateA{
    "UpdateA", {}, [](engine::Component& c, float value) { static_cast<MainManager&>(c).UpdateA(value); }};

void MainManager::start() {
    // Set before the binding is added, so that loading the stored volume does not run UpdateA.
    SoundC->setValue(StartGameManager::sound);
    Setting->setActive(false);
    SoundC->onValueChanged.push_back(engine::Binding{engine::Ref<engine::Component>(this), &kUpdateA});
    PlayerTs->text = "-你可以试着操控摇杆来使自己移动-";
    invoke("PlayerTs1", 3);
    FuHao1G->setActive(false);
    Load->setActive(false);
    LoadBb->setActive(false);
    // Already in place, so the slider does not fire.
    SoundC->setValue(StartGameManager::sound);
    MainMusic->setVolume(StartGameManager::sound);
    // Passes on 0 if no FPSManager has started yet in this process.
    engine::Application::setTargetFrameRate(FPSManager::FPS);
}

void MainManager::update() {
    const bool atTrunk = engine::distance(Player->position(), FuHao1T->position()) < 1.0f;
    FuHao1G->setActive(atTrunk);
    Load->setActive(atTrunk);
    // Unlocking needs one fragment. FuHao1TT is written only here, so until then it keeps the text
    // it already had, while LoadT gets its locked text below.
    if (levelLSP > 0) {
        FuHao1TT->text = "已解锁";
        LoadT->text = "前往下一区域";
    }
    LHT->text = "Light:" + engine::toText(LH);
    if (levelLSP < 1) LoadT->text = "未解锁";
    // The light level is used directly as the range: the initial 2 gives range 2, and one fragment
    // makes it 3.
    Jam->range = LH;
}

void MainManager::QuitMain() {
    Setting->setActive(true);
}

void MainManager::Re() {
    Setting->setActive(false);
}

void MainManager::Quit() {
    engine::SceneManager::loadScene("Start");
}

// Checks the fragment count but not the distance to the trunk. The loading object is shown for one
// second before the scene changes.
void MainManager::LoadScene() {
    if (levelLSP > 0) {
        LoadBb->setActive(true);
        invoke("OnLoad", 1);
    }
}

void MainManager::OnLoad() {
    engine::SceneManager::loadScene("Main1");
}

// Counted from start, the hints show from 0 to 3 s, 4 to 7 s and 8 to 10 s, with a one-second
// blank between them; the last step also hides the hint object.
void MainManager::PlayerTs1() {
    PlayerTs->text = "";
    invoke("PlayerTs2", 1);
}

void MainManager::PlayerTs2() {
    PlayerTs->text = "-试着点击右下方的按钮，你可能会跳起来-";
    invoke("PlayerTs3", 3);
}

void MainManager::PlayerTs3() {
    PlayerTs->text = "";
    invoke("PlayerTs4", 1);
}

void MainManager::PlayerTs4() {
    PlayerTs->text = "-现在前往树干的位置-";
    invoke("PlayerTs5", 2);
}

void MainManager::PlayerTs5() {
    PlayerTs->text = "";
    PlayerTsG->setActive(false);
}

// Storing the value in the static as well as in the audio source lets the next start restore it.
void MainManager::UpdateA(float value) {
    StartGameManager::sound = value;
    MainMusic->setVolume(value);
    engine::Log::info("现在音量为:" + engine::toText(StartGameManager::sound));
}

void MainManager::describe(engine::Describe<MainManager>& d) {
    d.field("Setting", &MainManager::Setting);
    d.field("SoundC", &MainManager::SoundC);
    d.field("PlayerTs", &MainManager::PlayerTs);
    d.field("PlayerTsG", &MainManager::PlayerTsG);
    d.field("FuHao1G", &MainManager::FuHao1G);
    d.field("FuHao1T", &MainManager::FuHao1T);
    d.field("FuHao1TT", &MainManager::FuHao1TT);
    d.field("Player", &MainManager::Player);
    d.field("LHT", &MainManager::LHT);
    d.field("Load", &MainManager::Load);
    d.field("LoadT", &MainManager::LoadT);
    d.field("LoadBb", &MainManager::LoadBb);
    d.field("Jam", &MainManager::Jam);
    d.field("MainMusic", &MainManager::MainMusic);
    d.handler("QuitMain", &MainManager::QuitMain);
    d.handler("Re", &MainManager::Re);
    d.handler("Quit", &MainManager::Quit);
    d.handler("LoadScene", &MainManager::LoadScene);
    d.delayed("PlayerTs1", &MainManager::PlayerTs1);
    d.delayed("PlayerTs2", &MainManager::PlayerTs2);
    d.delayed("PlayerTs3", &MainManager::PlayerTs3);
    d.delayed("PlayerTs4", &MainManager::PlayerTs4);
    d.delayed("PlayerTs5", &MainManager::PlayerTs5);
    d.delayed("OnLoad", &MainManager::OnLoad);
    d.staticField("LH", &MainManager::LH);
    d.staticField("levelLSP", &MainManager::levelLSP);
}
