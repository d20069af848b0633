/*
 * Schedules pp() once in start(); pp() loads the scene "Start" 2.5 s later.
 */
#include "CS/ShowNiGo.h"

#include "engine/core/services.h"

void ShowNiGo::start() {
    invoke("pp", 2.5f);
}

void ShowNiGo::pp() {
    engine::SceneManager::loadScene("Start");
}

void ShowNiGo::describe(engine::Describe<ShowNiGo>& d) {
    d.delayed("pp", &ShowNiGo::pp);
}
