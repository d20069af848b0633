/*
 * Runs two finds that share one message label, PlayerGet. Forx1() turns the level's voucher into a
 * dark picture on the screen, which OnClickHS() swaps for the readable one near LaZhu. The letter
 * buttons build up PZtext, and Forx() compares it with the word each frame, then pays out once.
 * The chest does not test for the voucher, so typing the word is enough.
 */
#include "CS/MainOne/PZBX.h"

#include "CS/MainManager.h"
#include "engine/core/log.h"
#include "engine/core/math.h"

void PZBX::start() {
    PZUI->setActive(false);
    ToF = false;
    Start1();
}

void PZBX::Start1() {
    PZTPUIHeise->setActive(false);
    PZTPUIZC->setActive(false);
    pzsfkdj = false;
}

void PZBX::update() {
    Forx();
    Forx1();
}

void PZBX::Forx() {
    PZUI->setActive(engine::distance(Player->transform().position(), Me->transform().position()) < 0.5f &&
                    !ToF);
    // No confirm button: the word is checked every frame, whether or not the panel is up.
    if (PZtext->text == "OWLIUX" && !ToF && !aa) {
        engine::Log::info("凭证正确");
        Chest->setTrigger("open");
        PlayerGet->text = "获得光之碎片*1";
        invoke("abc", 5);
        // Both totals are shared with the level manager: LH also sets the light's range, and
        // levelLSP counts towards the eleven that open the gate.
        MainManager::LH += 1;
        MainManager::levelLSP += 1;
        // PZtext still holds the word on the next frame, so without these flags the reward would
        // repeat every frame.
        ToF = true;
        aa = true;
    }
}

// Walking within 0.5 is enough to pick the voucher up; a goes from 0 to 1 and bars a second pickup
// while the player still stands there.
void PZBX::Forx1() {
    if (engine::distance(Player->transform().position(), PZTPHeise->transform().position()) < 0.5f &&
        !pzsfkdj && a == 0) {
        PlayerGet->text = "获得凭证*1";
        invoke("pp", 5);
        PZTPUIHeise->setActive(true);
        PZTPHeise->setActive(false);
        a += 1;
    }
}

// Letters only pile up: O, W, L, I, U, X must come in that order from an empty text, and a slip
// needs clear().
void PZBX::append(const char* letter) {
    PZtext->text = PZtext->text + letter;
}

void PZBX::OnClickL() {
    append("L");
}
void PZBX::OnClickU() {
    append("U");
}
void PZBX::OnClickX() {
    append("X");
}
void PZBX::OnClickI() {
    append("I");
}
void PZBX::onClickO() {
    append("O");
}
void PZBX::onClickW() {
    append("W");
}

void PZBX::clear() {
    PZtext->text.clear();
}

void PZBX::OnClickHS() {
    // Does not ask whether the voucher is held: the scene keeps this button on the dark picture.
    if (engine::distance(Player->transform().position(), LaZhu->transform().position()) < 1.0f) {
        pzsfkdj = true;
        PZTPUIHeise->setActive(false);
        PZTPUIZC->setActive(true);
    }
}

void PZBX::abc() {
    PlayerGet->text.clear();
}

void PZBX::pp() {
    PlayerGet->text.clear();
}

void PZBX::describe(engine::Describe<PZBX>& d) {
    d.field("Me", &PZBX::Me);
    d.field("Player", &PZBX::Player);
    d.field("PZUI", &PZBX::PZUI);
    d.field("ToF", &PZBX::ToF);
    d.field("PZtext", &PZBX::PZtext);
    d.field("Chest", &PZBX::Chest);
    d.field("aa", &PZBX::aa);
    d.field("PZTPHeise", &PZBX::PZTPHeise);
    d.field("PZTPUIHeise", &PZBX::PZTPUIHeise);
    d.field("PZTPUIZC", &PZBX::PZTPUIZC);
    d.field("LaZhu", &PZBX::LaZhu);
    d.field("PlayerGet", &PZBX::PlayerGet);
    d.field("pzsfkdj", &PZBX::pzsfkdj);
    d.field("a", &PZBX::a);
    d.handler("OnClickL", &PZBX::OnClickL);
    d.handler("OnClickU", &PZBX::OnClickU);
    d.handler("OnClickX", &PZBX::OnClickX);
    d.handler("OnClickI", &PZBX::OnClickI);
    d.handler("onClickO", &PZBX::onClickO);
    d.handler("onClickW", &PZBX::onClickW);
    d.handler("clear", &PZBX::clear);
    d.handler("OnClickHS", &PZBX::OnClickHS);
    d.delayed("abc", &PZBX::abc);
    d.delayed("pp", &PZBX::pp);
}
