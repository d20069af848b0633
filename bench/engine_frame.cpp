// Cost of one logic frame: an empty scene as the baseline, beside 1,000 updating components with 10,000
// delayed calls pending (each component asks for one every frame; 1,000 fall due each frame).
#include <benchmark/benchmark.h>

#include "../tests/support/steady_scene.h"
#include "engine/core/log.h"

namespace {

void frames(benchmark::State& state, int components, int pendingFrames) {
    engine::Log::setEcho(false);
    engine::Engine engine;
    steady::loadSteadyScene(engine, components, pendingFrames);
    for (auto _ : state) engine.frame(steady::kDt);
    state.counters["pending"] = static_cast<double>(engine.scheduler().pending());
    state.counters["components"] = components;
}

void BM_EmptyFrame(benchmark::State& state) {
    frames(state, 0, 0);
}
void BM_Frame1000Components10000Calls(benchmark::State& state) {
    frames(state, 1000, 10);
}

}  // namespace

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_Frame1000Components10000Calls);
