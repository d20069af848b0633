#include "CS/FPSDisplay.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/services.h"

void FPSCounter::update() {
    frameCount += 1;
    const float now = engine::Time::realtimeSinceStartup();
    if (now - time < pollingTime) return;
    // Frames over the nominal window, not over the time that passed; halves round to even.
    const int rate = static_cast<int>(std::nearbyint(static_cast<float>(frameCount) / pollingTime));
    fpsText->text = "FPS: " + engine::toText(rate);
    frameCount = 0;
    time = now;
}

void FPSCounter::describe(engine::Describe<FPSCounter>& d) {
    d.field("fpsText", &FPSCounter::fpsText);
}
