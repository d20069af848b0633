#pragma once
// Measured frame rate in a label, refreshed once per polling window of unscaled time since launch.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

class FPSCounter : public engine::Component {
public:
    engine::Ref<engine::Label> fpsText;
    // Not a scene value: the window is always one second.
    float pollingTime = 1;
    float time = 0;
    int frameCount = 0;

    static void describe(engine::Describe<FPSCounter>& d);

protected:
    void update() override;
};
