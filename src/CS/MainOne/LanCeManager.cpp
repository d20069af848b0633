/*
 * Ties a start button to a platform that travels between two stations. Each frame update() first
 * settles the button from the player's distance and ChestManager::PassWordTure, then moves the
 * platform towards the station chosen by A. OnClick() only writes A, so a press moves nothing by
 * itself: Move() acts on it frame by frame.
 */
#include "CS/MainOne/LanCeManager.h"

#include "CS/MainOne/ChestManager.h"
#include "engine/core/math.h"
#include "engine/core/services.h"

void LanCeManager::start() {
    LanCeTs->text.clear();
    StartLanceButtonGameObject->setActive(false);
}

void LanCeManager::update() {
    StartLanCe();
    Move();
}

// Without the crystal the button still appears, with a label naming what is missing; OnClick()
// then ignores the press.
void LanCeManager::StartLanCe() {
    const float d = engine::distance(playertransform->position(), LanCe->transform().position());
    if (d < 2.0f) {
        if (ChestManager::PassWordTure) {
            StartLanceButtonGameObject->setActive(true);
            LanCeTs->text = "启动";
        }
        if (!ChestManager::PassWordTure) {
            StartLanceButtonGameObject->setActive(true);
            LanCeTs->text = "需要晶石";
        }
    }
    // At exactly 2.0 neither branch runs and the button keeps its state.
    if (d > 2.0f) StartLanceButtonGameObject->setActive(false);
}

void LanCeManager::Move() {
    // Moved on every frame while heading somewhere, also after arrival: it then stays on the station.
    const float step = 2 * engine::Time::deltaTime();
    engine::Transform& platform = LanCe->transform();
    if (A == 1)
        platform.setPosition(engine::moveTowards(platform.position(), Ta1->transform().position(), step));
    if (A == 2)
        platform.setPosition(engine::moveTowards(platform.position(), Ta2->transform().position(), step));
}

// Chooses a station the platform is not already near. At Ta1 d1 is 0, so only the second test can
// pass and A becomes 2. More than 2 units from both, both tests pass and the later line leaves A
// at 2.
void LanCeManager::OnClick() {
    const engine::Vector3 at = LanCe->transform().position();
    const float d1 = engine::distance(at, Ta1->transform().position());
    const float d2 = engine::distance(at, Ta2->transform().position());
    const bool c = ChestManager::PassWordTure;
    if (d1 > 2.0f && c) A = 1;
    if (d2 > 2.0f && c) A = 2;
}

void LanCeManager::describe(engine::Describe<LanCeManager>& d) {
    d.field("playertransform", &LanCeManager::playertransform);
    d.field("LanCe", &LanCeManager::LanCe);
    d.field("LanCeTs", &LanCeManager::LanCeTs);
    d.field("StartLanceButtonGameObject", &LanCeManager::StartLanceButtonGameObject);
    d.field("Ta1", &LanCeManager::Ta1);
    d.field("A", &LanCeManager::A);
    d.field("Ta2", &LanCeManager::Ta2);
    d.field("Player", &LanCeManager::Player);
    d.handler("OnClick", &LanCeManager::OnClick);
}
