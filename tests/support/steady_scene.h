#pragma once
// A steady-state frame for the frame benchmark and the no-allocation test: `components` tickers, each
// asking every frame for one more delayed call that falls due `pendingFrames` frames later, so that once
// warmed up the scheduler holds components x pendingFrames calls and each frame runs `components` of them.
#include <memory>
#include <string>

#include "engine/core/describe.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace steady {

class Ticker : public engine::Component {
public:
    static inline float s_delay = 0.0f;
    int ticks = 0;
    static void describe(engine::Describe<Ticker>& d) { d.delayed("Tick", &Ticker::Tick); }

protected:
    void update() override { invoke("Tick", s_delay); }

private:
    void Tick() { ++ticks; }
};

inline const bool kTickerRegistered = engine::registerComponent<Ticker>("SteadyTicker");

inline constexpr float kDt = 1.0f / 64.0f;

// Loads the steady scene into `engine` and runs it until the scheduler holds its full load.
inline void loadSteadyScene(engine::Engine& engine, int components, int pendingFrames) {
    // Half a frame short of `pendingFrames` frames, so rounding never moves a call to another frame.
    Ticker::s_delay = (static_cast<float>(pendingFrames) - 0.5f) * kDt;
    engine.setSceneFactory([components](const std::string& name) {
        auto scene = std::make_unique<engine::Scene>(name);
        for (int i = 0; i < components; ++i)
            scene->createObject("Ticker" + std::to_string(i)).addComponent<Ticker>();
        return scene;
    });
    engine.loadSceneNow("Steady");
    for (int i = 0; i < pendingFrames + 2; ++i) engine.frame(kDt);
}

}  // namespace steady
