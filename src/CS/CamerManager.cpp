/*
 * Runs the title sequence from the start press to the level load. The press sets a flag and starts
 * a chain of delayed captions in which each step requests the next. Meanwhile update keeps
 * requesting glide steps, and these begin to fire only after the last caption has cleared.
 */
#include "CS/CamerManager.h"

#include "engine/core/math.h"
#include "engine/core/services.h"

void CamerManager::start() {
    MuSicStart->setActive(false);
    engine::Application::setTargetFrameRate(90);
}

void CamerManager::OnStart() {
    isMoving = true;
    engine::destroy(StartButton->gameObject());
    Logo->text = "";
    engine::destroy(SetButton->gameObject());
    Light->text = "";
    invoke("ts1", 1);
}

void CamerManager::update() {
    // One more glide step is requested every frame; 17.5 s later they fire at the rate they were asked.
    if (isMoving) invoke("CarmerMove", 17.5f);
    // The glide moves this object towards t1, but arrival is read from Ct and Tt, so the scene has
    // to make both pairs stand for the same two positions.
    if (engine::distance(Ct->position(), Tt->position()) == 0.0f) LoadMain();
}

void CamerManager::CarmerMove() {
    transform().setPosition(engine::moveTowards(transform().position(), t1->transform().position(),
                                                speed * engine::Time::deltaTime()));
}

void CamerManager::LoadMain() {
    engine::SceneManager::loadScene("Main");
}

void CamerManager::ts1() {
    BeTs->text = "“萤铃”是一缕从宇宙中坠落的微弱光芒";
    MuSicStart->setActive(true);
    invoke("ts2", 3.5f);
}

void CamerManager::ts2() {
    BeTs->text = "落在了一棵神秘的古树上";
    invoke("ts3", 2);
}

void CamerManager::ts3() {
    BeTs->text = "这棵树曾经庇护着整个森林，但由于黑暗的力量";
    invoke("ts4", 3.5f);
}

void CamerManager::ts4() {
    BeTs->text = "陷入了沉寂";
    invoke("ts5", 1.5f);
}

void CamerManager::ts5() {
    BeTs->text = "你需要根据指引，唤醒沉睡的光辉";
    invoke("ts6", 2.5f);
}

void CamerManager::ts6() {
    BeTs->text = "重现昔日的生机与美丽";
    invoke("ts7", 2.5f);
}

void CamerManager::ts7() {
    BeTs->text = "";
}

// The strings given to invoke are the names listed as delayed here, so a renamed step has to
// change in both places.
void CamerManager::describe(engine::Describe<CamerManager>& d) {
    d.field("t1", &CamerManager::t1);
    d.field("speed", &CamerManager::speed);
    d.field("isMoving", &CamerManager::isMoving);
    d.field("Logo", &CamerManager::Logo);
    d.field("BeTs", &CamerManager::BeTs);
    d.field("StartButton", &CamerManager::StartButton);
    d.field("SetButton", &CamerManager::SetButton);
    d.field("Light", &CamerManager::Light);
    d.field("Ct", &CamerManager::Ct);
    d.field("Tt", &CamerManager::Tt);
    d.field("MuSicStart", &CamerManager::MuSicStart);
    d.handler("OnStart", &CamerManager::OnStart);
    d.handler("CarmerMove", &CamerManager::CarmerMove);
    d.handler("LoadMain", &CamerManager::LoadMain);
    d.delayed("CarmerMove", &CamerManager::CarmerMove);
    d.delayed("ts1", &CamerManager::ts1);
    d.delayed("ts2", &CamerManager::ts2);
    d.delayed("ts3", &CamerManager::ts3);
    d.delayed("ts4", &CamerManager::ts4);
    d.delayed("ts5", &CamerManager::ts5);
    d.delayed("ts6", &CamerManager::ts6);
    d.delayed("ts7", &CamerManager::ts7);
}
