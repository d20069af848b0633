/*
 * Drives two pickups and a lock whose opening starts a timed sequence. update() only sets what is
 * visible from the player's distances; the OnClick handlers change the state. Taking the key sets
 * ToFOnclik and brings up KeyButtonUI, and pressing that at the lock starts the CarT() chain and
 * sets ToFPass. The paper is separate and needs neither key nor lock.
 */
#include "CS/MainOne/key.h"

#include "engine/core/log.h"
#include "engine/core/math.h"

void key::start() {
    KeyTsG->setActive(false);
    TakeKeyButton->setActive(false);
    KeyButtonUI->setActive(false);
    CarSet();
    ToFOnclik = false;
    ToFPOnlick = false;
    PassWordButtonUI->setActive(false);
    // Static, so it would otherwise stay true after a reload of the level.
    ToFPass = false;
}

void key::update() {
    PP();
    PPP();
    zz();
}

void key::PP() {
    KeyTsG->setActive(engine::distance(player->position(), KeyTsT->position()) < 1.0f);
}

void key::PPP() {
    // ToFOnclik keeps the button away after the pickup, since the distance to KeyT is still tested
    // every frame.
    if (engine::distance(player->position(), KeyT->position()) < 1.0f && !ToFOnclik) {
        TakeKeyButton->setActive(true);
        TakeKeyButtonText->text = "拾取";
    } else {
        TakeKeyButton->setActive(false);
        TakeKeyButtonText->text.clear();
    }
}

void key::zz() {
    takezz->setActive(engine::distance(player->position(), PassWordP->transform().position()) < 0.5f &&
                      !ToFPOnlick);
}

void key::OnClickTakeKeyButton() {
    // No distance test: the button only shows next to the key.
    engine::Log::info("玩家已经拾取钥匙");
    KeyButtonUI->setActive(true);
    KeyG->setActive(false);
    ToFOnclik = true;
    PlayerGet->text = "获得钥匙*1";
    invoke("PlayerGet11", 5);
}

// The screen button can be pressed anywhere, but at 1.0 or more from KeyTsT nothing happens and it
// stays for another try. At the lock it is hidden, which keeps a second press from starting a
// second chain.
void key::OnClickKeyButtonUI() {
    if (engine::distance(player->position(), KeyTsT->position()) < 1.0f) {
        KeyTsTe->text = "已解锁";
        KeyButtonUI->setActive(false);
        CarT();
        // Turns true at the press itself, while the last stage appears 7 s later.
        ToFPass = true;
    }
}

void key::OnClickZZButton() {
    PassWordP->setActive(false);
    PassWordButtonUI->setActive(true);
    engine::Log::info("玩家已取得纸张");
    // From the next update() on, zz() reads this flag and hides takezz.
    ToFPOnlick = true;
    PlayerGet->text = "获得纸张*1";
    invoke("PlayerGet22", 5);
}

// Hides the seven stages plus LSP0 and LSPB, which come back along with stages two and seven.
void key::CarSet() {
    Car1->setActive(false);
    Car2->setActive(false);
    Car3->setActive(false);
    Car4->setActive(false);
    Car5->setActive(false);
    Car6->setActive(false);
    Car7->setActive(false);
    LSP0->setActive(false);
    LSPB->setActive(false);
}

// The ride: a chain of calls one second apart, counted from the press at the lock.
void key::CarT() {
    invoke("Car1Tr", 1);
}

void key::Car1Tr() {
    Car1->setActive(true);
    invoke("Car2Tr", 1);
}

// Runs two seconds after the press; LSP0 appears together with this stage.
void key::Car2Tr() {
    Car2->setActive(true);
    LSP0->setActive(true);
    invoke("Car3Tr", 1);
}

void key::Car3Tr() {
    Car3->setActive(true);
    invoke("Car4Tr", 1);
}

void key::Car4Tr() {
    Car4->setActive(true);
    invoke("Car5Tr", 1);
}

void key::Car5Tr() {
    Car5->setActive(true);
    invoke("Car6Tr", 1);
}

void key::Car6Tr() {
    Car6->setActive(true);
    invoke("Car7Tr", 1);
}

// Ends the chain at 7 s: it schedules nothing further.
void key::Car7Tr() {
    Car7->setActive(true);
    LSPB->setActive(true);
}

void key::PlayerGet11() {
    PlayerGet->text.clear();
}

void key::PlayerGet12() {
    PlayerGet->text.clear();
}

void key::PlayerGet22() {
    PlayerGet->text.clear();
}

void key::describe(engine::Describe<key>& d) {
    d.field("player", &key::player);
    d.field("KeyTsT", &key::KeyTsT);
    d.field("KeyTsTe", &key::KeyTsTe);
    d.field("KeyTsG", &key::KeyTsG);
    d.field("KeyT", &key::KeyT);
    d.field("KeyG", &key::KeyG);
    d.field("TakeKeyButton", &key::TakeKeyButton);
    d.field("TakeKeyButtonText", &key::TakeKeyButtonText);
    d.field("KeyButtonUI", &key::KeyButtonUI);
    d.field("ToFOnclik", &key::ToFOnclik);
    d.field("PlayerGet", &key::PlayerGet);
    d.field("Car1", &key::Car1);
    d.field("Car2", &key::Car2);
    d.field("Car3", &key::Car3);
    d.field("Car4", &key::Car4);
    d.field("Car5", &key::Car5);
    d.field("Car6", &key::Car6);
    d.field("Car7", &key::Car7);
    d.field("LSP0", &key::LSP0);
    d.field("LSPB", &key::LSPB);
    d.field("PassWordP", &key::PassWordP);
    d.field("ToFPOnlick", &key::ToFPOnlick);
    d.field("PassWordButtonUI", &key::PassWordButtonUI);
    d.field("takezz", &key::takezz);
    d.handler("OnClickTakeKeyButton", &key::OnClickTakeKeyButton);
    d.handler("OnClickKeyButtonUI", &key::OnClickKeyButtonUI);
    d.handler("OnClickZZButton", &key::OnClickZZButton);
    // Each name this class passes to invoke() has its entry among these; change a string in one
    // place and the other must follow.
    d.delayed("Car1Tr", &key::Car1Tr);
    d.delayed("Car2Tr", &key::Car2Tr);
    d.delayed("Car3Tr", &key::Car3Tr);
    d.delayed("Car4Tr", &key::Car4Tr);
    d.delayed("Car5Tr", &key::Car5Tr);
    d.delayed("Car6Tr", &key::Car6Tr);
    d.delayed("Car7Tr", &key::Car7Tr);
    d.delayed("PlayerGet11", &key::PlayerGet11);
    d.delayed("PlayerGet12", &key::PlayerGet12);
    d.delayed("PlayerGet22", &key::PlayerGet22);
    d.staticField("ToFPass", &key::ToFPass);
}
