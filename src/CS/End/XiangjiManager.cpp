/*
 * Turns around the target every frame and climbs until y reaches 80, then lets two delayed steps
 * finish the scene. The turning goes on during and after those steps, since nothing here stops it.
 */
#include "CS/End/XiangjiManager.h"

#include "engine/core/services.h"

void XiangjiManager::start() {
    White->setActive(false);
    End->setActive(false);
}

void XiangjiManager::update() {
    const float dt = engine::Time::deltaTime();
    transform().rotateAround(target->position(), {0, 1, 0}, rotationSpeed * dt);
    // The last step may end slightly above 80; the test below uses >= so that this still counts as
    // arrived.
    if (transform().position().y < 80) transform().translate(transform().up() * (upwardSpeed * dt));
    // Requested every frame once the height is reached, so pp runs every frame from 2 s later.
    if (transform().position().y >= 80) invoke("pp", 2);
}

void XiangjiManager::pp() {
    engine::SceneSky::setMaterial(newsky);
    invoke("pp1", 3);
}

// First runs about 5 s after the height is reached: 2 s to pp and 3 s more.
void XiangjiManager::pp1() {
    End->setActive(true);
}

void XiangjiManager::OnClick() {
    engine::SceneManager::loadScene("Start");
}

void XiangjiManager::describe(engine::Describe<XiangjiManager>& d) {
    d.field("target", &XiangjiManager::target);
    d.field("rotationSpeed", &XiangjiManager::rotationSpeed);
    d.field("upwardSpeed", &XiangjiManager::upwardSpeed);
    d.field("White", &XiangjiManager::White);
    d.field("newsky", &XiangjiManager::newsky);
    d.field("End", &XiangjiManager::End);
    d.handler("OnClick", &XiangjiManager::OnClick);
    d.delayed("pp", &XiangjiManager::pp);
    d.delayed("pp1", &XiangjiManager::pp1);
}
