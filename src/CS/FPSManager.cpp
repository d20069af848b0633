/*
 * Holds the chosen frame rate in a static, so that MainManager can read it in start, and mirrors
 * it in a label. The button handlers differ only in the number they pass to choose.
 */
#include "CS/FPSManager.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace {
std::string choiceText(int fps) {
    return "当前帧率:" + engine::toText(fps);
}
}  // namespace

// Every start puts the choice back to 60, even if 120 was picked earlier.
void FPSManager::start() {
    FPS = 60;
    NewFPS->text = choiceText(60);
}

// The engine's cap is left alone: the choice takes effect when the next level starts.
void FPSManager::choose(int fps) {
    FPS = fps;
    NewFPS->text = choiceText(FPS);
    engine::Log::info("FPS:" + engine::toText(FPS));
}

void FPSManager::FSP60() {
    choose(60);
}

void FPSManager::FPS90() {
    choose(90);
}

void FPSManager::FPS120() {
    choose(120);
}

void FPSManager::describe(engine::Describe<FPSManager>& d) {
    d.field("NewFPS", &FPSManager::NewFPS);
    d.handler("FSP60", &FPSManager::FSP60);
    d.handler("FPS90", &FPSManager::FPS90);
    d.handler("FPS120", &FPSManager::FPS120);
    d.staticField("FPS", &FPSManager::FPS);
}
