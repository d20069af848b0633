/*
 * Plays the ending as a chain of delayed steps around one walk. The opening steps lead to the move
 * button, whose press sets the walk flag, and update then moves the figure while that flag is 1.
 * Arrival is detected by distance alone and queues the closing steps.
 */
#include "CS/End/EndMainManager.h"

#include "CS/MainOne/PooManager.h"
#include "engine/core/math.h"
#include "engine/core/services.h"
#include "engine/core/transform.h"

void EndMainManager::start() {
    MoveButton->setActive(false);
    invoke("Anim", 4);
    Carr2->setActive(false);
    Music->setActive(false);
    // Read once, so the object's visibility reflects what PooManager's static holds when the
    // ending starts.
    poo->setActive(PooManager::ToFGetPoo);
}

void EndMainManager::Anim() {
    head->setTrigger("down");
    invoke("NextAnim", 2.5f);
}

void EndMainManager::NextAnim() {
    invoke("Moveing", 0);
}

// Reached about 6.5 s after start: 4 s to Anim, 2.5 s to NextAnim, then a call with no delay.
void EndMainManager::Moveing() {
    MoveButton->setActive(true);
}

void EndMainManager::ButtonOnClick() {
    if (engine::distance(Player->transform().position(), T1->transform().position()) != 0.0f) {
        MoveButton->setActive(false);
        thing = 1;
    }
}

void EndMainManager::update() {
    engine::Transform& figure = Player->transform();
    const engine::Vector3 destination = T1->transform().position();
    // Walks 3 units per second, or 0.05 in a frame of 1/60 s. The zero-distance test below relies
    // on moveTowards landing exactly on the destination.
    if (thing == 1)
        figure.setPosition(
            engine::moveTowards(figure.position(), destination, 3 * engine::Time::deltaTime()));
    // The figure stays on its destination, so these steps repeat every frame from the arrival on.
    if (engine::distance(figure.position(), destination) == 0.0f) {
        head->setTrigger("Move");
        Music->setActive(true);
        M1->setActive(false);
        // Both delays count from arrival, so the figure is swapped for Carr2 4 s after pp has set
        // its triggers.
        invoke("pp", 3.5f);
        invoke("CaRo", 7.5f);
    }
}

void EndMainManager::pp() {
    NiPlayer->setTrigger("Go");
    LSP->setTrigger("Move");
}

void EndMainManager::CaRo() {
    Player->setActive(false);
    Carr2->setActive(true);
}

void EndMainManager::describe(engine::Describe<EndMainManager>& d) {
    d.field("head", &EndMainManager::head);
    d.field("thing", &EndMainManager::thing);
    d.field("MoveButton", &EndMainManager::MoveButton);
    d.field("Player", &EndMainManager::Player);
    d.field("T1", &EndMainManager::T1);
    d.field("LSP", &EndMainManager::LSP);
    d.field("Carr2", &EndMainManager::Carr2);
    d.field("NiPlayer", &EndMainManager::NiPlayer);
    d.field("poo", &EndMainManager::poo);
    d.field("Music", &EndMainManager::Music);
    d.field("M1", &EndMainManager::M1);
    d.handler("ButtonOnClick", &EndMainManager::ButtonOnClick);
    d.delayed("Anim", &EndMainManager::Anim);
    d.delayed("NextAnim", &EndMainManager::NextAnim);
    d.delayed("Moveing", &EndMainManager::Moveing);
    d.delayed("pp", &EndMainManager::pp);
    d.delayed("CaRo", &EndMainManager::CaRo);
}
