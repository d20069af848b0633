/*
 * Checks the player's distance every frame and, on pickup, shows the rune's UI object and raises
 * the shared rune count that the riddle chest compares with 3.
 */
#include "CS/MainOne/FuWenManager.h"

#include "CS/MainOneManager.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/services.h"

void FuWenManager::start() {
    MeUIGameObject->setActive(false);
}

void FuWenManager::update() {
    Forx();
}

void FuWenManager::Forx() {
    if (!(engine::distance(player->transform().position(), Me->transform().position()) < 0.5f)) return;
    MeUIGameObject->setActive(true);
    MainOneManager::FuWenSL += 1;
    engine::Log::info("符文加一，当前符文数量为" + engine::toText(MainOneManager::FuWenSL));
    // The rune counts once only if this component sits on Me, because destroying that object is
    // what ends the checks.
    engine::destroy(*Me);
}

void FuWenManager::describe(engine::Describe<FuWenManager>& d) {
    d.field("player", &FuWenManager::player);
    d.field("Me", &FuWenManager::Me);
    d.field("MeUIGameObject", &FuWenManager::MeUIGameObject);
}
