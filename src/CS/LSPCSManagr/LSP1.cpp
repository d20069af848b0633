/*
 * Checks the player's distance every frame and turns a pickup into increments of MainManager's
 * statics.
 */
#include "CS/LSPCSManagr/LSP1.h"

#include "CS/MainManager.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/services.h"

void LSP1::update() {
    DS();
}

void LSP1::DS() {
    // Strict: a player exactly at the radius does not collect.
    if (!(engine::distance(Player->position(), MeT->position()) < 0.5f)) return;
    engine::destroy(*MeG);
    // The two totals serve different ends in MainManager: LH sets the light's range, while
    // levelLSP above 0 unlocks the gate.
    MainManager::LH += 1;
    engine::Log::info("Light:" + engine::toText(MainManager::LH));
    MainManager::levelLSP += 1;
}

void LSP1::describe(engine::Describe<LSP1>& d) {
    d.field("Player", &LSP1::Player);
    d.field("MeT", &LSP1::MeT);
    d.field("MeG", &LSP1::MeG);
    d.field("PlayerTs", &LSP1::PlayerTs);
}
