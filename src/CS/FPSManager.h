#pragma once
// Frame-rate choice: three buttons pick the cap that the next level start hands to the engine.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

class FPSManager : public engine::Component {
public:
    // Chosen cap in frames per second; 0 until an FPSManager has started in this process.
    static inline int FPS = 0;

    engine::Ref<engine::Label> NewFPS;

    void FSP60();
    void FPS90();
    void FPS120();

    static void describe(engine::Describe<FPSManager>& d);

protected:
    void start() override;

private:
    void choose(int fps);
};
