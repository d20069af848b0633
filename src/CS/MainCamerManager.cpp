/*
 * Copies the player's x and y every frame without smoothing, so the object follows at once.
 */
#include "CS/MainCamerManager.h"

void MainCamerManager::update() {
    const engine::Vector3 player = PlayerTransform->position();
    transform().setPosition({player.x, player.y, transform().position().z});
}

void MainCamerManager::describe(engine::Describe<MainCamerManager>& d) {
    d.field("PlayerTransform", &MainCamerManager::PlayerTransform);
}
