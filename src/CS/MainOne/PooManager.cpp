/*
 * Hands out an item at a spot in the level once the fall tally is high enough. Each frame pp()
 * picks the panel's text, pp1() hands over or redisplays the item, and only then is the tally
 * tested, so a tally reaching 6 takes effect one frame later.
 */
#include "CS/MainOne/PooManager.h"

#include "engine/core/math.h"

void PooManager::start() {
    Poo->setActive(false);
    TsWenGameObject->setActive(false);
}

void PooManager::update() {
    pp();
    pp1();
    if (DownHow >= 6) ToFGetPoo = true;
}

float PooManager::distanceToSpot() const {
    return engine::distance(Player->transform().position(), PooGetGameObject->transform().position());
}

void PooManager::pp() {
    const float d = distanceToSpot();
    if (d < 1.0f) {
        if (!ToFGetPoo) {
            TsWenGameObject->setActive(true);
            TsWenTMP->text = "神秘道具，需要达成“掉下去6次”来获得该道具";
        }
        if (ToFGetPoo) {
            TsWenGameObject->setActive(true);
            TsWenTMP->text = "已获得神秘道具";
        }
    }
    // At exactly 1.0 neither branch runs and the panel keeps its state.
    if (d > 1.0f) {
        TsWenGameObject->setActive(false);
        TsWenTMP->text.clear();
    }
}

// The first visit after earning turns a from 0 to 1, so the message comes once per process. Since
// start() hides Poo at each load and a is static, the last line shows it again wherever the player
// stands.
void PooManager::pp1() {
    if (distanceToSpot() < 1.0f && ToFGetPoo && a == 0) {
        Poo->setActive(true);
        a += 1;
        PlayerGet->text = "获得便便*1";
        invoke("pp2", 5);
    }
    if (ToFGetPoo && a != 0) Poo->setActive(true);
}

void PooManager::pp2() {
    PlayerGet->text.clear();
}

void PooManager::describe(engine::Describe<PooManager>& d) {
    d.field("Player", &PooManager::Player);
    d.field("PooGetGameObject", &PooManager::PooGetGameObject);
    d.field("TsWenGameObject", &PooManager::TsWenGameObject);
    d.field("Poo", &PooManager::Poo);
    d.field("TsWenTMP", &PooManager::TsWenTMP);
    d.field("PlayerGet", &PooManager::PlayerGet);
    d.delayed("pp2", &PooManager::pp2);
    d.staticField("ToFGetPoo", &PooManager::ToFGetPoo);
    d.staticField("DownHow", &PooManager::DownHow);
    d.staticField("a", &PooManager::a);
}
