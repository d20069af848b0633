// A whole rendered frame of each scene at 1280 x 720 on the headless device, beside an empty frame (clear,
// sRGB encode, present) measured in the same run: the difference is what the scene costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/app/host.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace {

std::unique_ptr<engine::render::Renderer>& renderer() {
    static std::unique_ptr<engine::render::Renderer> r = [] {
        std::string error;
        auto made = engine::render::Renderer::createHeadless(1280, 720, error);
        if (!made) engine::Log::error("render bench: " + error);
        return made;
    }();
    return r;
}

void emptyFrame(benchmark::State& state) {
    if (!renderer()) return state.SkipWithError("no headless OpenGL");
    for (auto _ : state) {
        renderer()->renderEmptyFrame();
        renderer()->device().finish();
    }
}
BENCHMARK(emptyFrame)->Unit(benchmark::kMillisecond);

void sceneFrame(benchmark::State& state, const char* scene) {
    if (!renderer()) return state.SkipWithError("no headless OpenGL");
    engine::Log::setEcho(false);
    engine::Host host;
    if (!host.launch(scene)) return state.SkipWithError("the scene does not load");
    host.frame(0.02f);  // starts every component once, as a played frame would
    engine::render::stats() = {};
    for (auto _ : state) {
        renderer()->renderFrame();
        renderer()->device().finish();
    }
    // What one frame of the scene draws.
    const engine::render::RenderStats& s = engine::render::stats();
    const double frames = double(state.iterations());
    state.counters["draws"] = double(s.draws) / frames;
    state.counters["lights"] = double(s.lights) / frames;
    state.counters["cameras"] = double(s.cameras) / frames;
    state.counters["buffers"] = double(s.commandBuffers) / frames;
}
BENCHMARK_CAPTURE(sceneFrame, Start, "Start")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrame, Main, "Main")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrame, Main1, "Main1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrame, End, "End")->Unit(benchmark::kMillisecond);

}  // namespace
