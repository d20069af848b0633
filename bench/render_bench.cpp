// A whole rendered frame of each scene at 1280 x 720 on the headless device, beside an empty frame (clear,
// sRGB encode, present) measured in the same run: the difference is what the scene costs. Each scene also
// reports its frame split by stage (GPU milliseconds per frame, from the profiler) and `x_empty`, its frame
// over the empty frame's. `sceneFrameTurning` renders the same scenes while the camera looks left and right
// as a player does (15 degrees a second at 30 frames a second), so no frame can reuse the view of the one
// before.
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "engine/app/backends.h"
#include "engine/app/host.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/io/scene_loader.h"
#include "engine/render/camera.h"
#include "engine/render/profiler.h"
#include "engine/render/renderer.h"

namespace {

std::unique_ptr<engine::render::Renderer>& renderer() {
    static std::unique_ptr<engine::render::Renderer> r = [] {
        std::string error;
        auto made = engine::makeHeadlessRenderer(1280, 720, error);
        if (!made) engine::Log::error("render bench: " + error);
        return made;
    }();
    return r;
}

double s_emptyFrameSeconds = 0.0;  // of this run, once emptyFrame has run

void emptyFrame(benchmark::State& state) {
    if (!renderer()) return state.SkipWithError("no headless OpenGL");
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        renderer()->renderEmptyFrame();
        renderer()->device().finish();
    }
    s_emptyFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
                          double(state.iterations());
}

// "Fog inject" -> "fog_inject_ms"
std::string counterName(const std::string& stage) {
    std::string out;
    for (char c : stage) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            out += static_cast<char>(std::tolower(u));
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    return out + "_ms";
}
BENCHMARK(emptyFrame)->Unit(benchmark::kMillisecond);

// Renders frames of the scene loaded, the camera turning `turnDegrees` each frame, sweeping back and forth
// over 20 degrees (0 keeps it still).
void measureFrames(benchmark::State& state, float turnDegrees) {
    engine::render::stats() = {};
    engine::render::FrameProfiler& profiler = engine::render::FrameProfiler::instance();
    profiler.setEnabled(true);
    profiler.reset();
    engine::Camera* camera = engine::Camera::main();
    if (turnDegrees != 0.0f && !camera) return state.SkipWithError("the scene has no camera to turn");
    float turned = 0.0f;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (turnDegrees != 0.0f) {
            if (std::abs(turned + turnDegrees) > 10.0f) turnDegrees = -turnDegrees;
            turned += turnDegrees;
            engine::Transform& view = camera->transform();
            view.rotateAround(view.position(), engine::Vector3(0.0f, 1.0f, 0.0f), turnDegrees);
        }
        renderer()->renderFrame();
        renderer()->device().finish();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
                           double(state.iterations());
    if (s_emptyFrameSeconds > 0.0) state.counters["x_empty"] = seconds / s_emptyFrameSeconds;
    profiler.flush();
    for (const engine::render::ProfileRow& row : profiler.total().rows)
        state.counters[counterName(row.stage)] = row.gpuMs >= 0.0 ? row.gpuMs : row.cpuMs;
    profiler.setEnabled(false);
    // What one frame of the scene draws.
    const engine::render::RenderStats& s = engine::render::stats();
    const double frames = double(state.iterations());
    state.counters["draws"] = double(s.draws) / frames;
    state.counters["triangles"] = double(s.triangles) / frames;
    state.counters["lights"] = double(s.lights) / frames;
    state.counters["cameras"] = double(s.cameras) / frames;
    state.counters["buffers"] = double(s.commandBuffers) / frames;
    state.counters["shadow_redraws"] = double(s.shadowMapDraws) / frames;
}

void renderScene(benchmark::State& state, const char* scene, float turnDegrees) {
    if (!renderer()) return state.SkipWithError("no headless OpenGL");
    engine::Log::setEcho(false);
    engine::Host host;
    if (!host.launch(scene)) return state.SkipWithError("the scene does not load");
    host.frame(0.02f);  // starts every component once, as a played frame would
    measureFrames(state, turnDegrees);
}
void sceneFrame(benchmark::State& state, const char* scene) {
    renderScene(state, scene, 0.0f);
}
void sceneFrameTurning(benchmark::State& state, const char* scene) {
    renderScene(state, scene, 0.5f);
}
// The levels' night sky over the whole frame and nothing else, looking up where the sky changes most: beside
// the empty frame, what drawing the sky costs (`sky_ms` its pass alone).
void skyFrame(benchmark::State& state) {
    if (!renderer()) return state.SkipWithError("no headless OpenGL");
    engine::Log::setEcho(false);
    engine::Engine engine;
    engine.setSceneFactory([](const std::string& name) {
        return engine::SceneLoader::fromText(
            name,
            R"({"objects":[{"name":"Sky","components":[{"type":"RenderSettings","skyMaterial":"sky_night"}]},)"
            R"({"name":"Camera","rotation":[-20,0,0],"components":[{"type":"Camera","fieldOfView":55}]}]})",
            name + ".json");
    });
    if (!engine.loadSceneNow("Sky")) return state.SkipWithError("the sky scene does not load");
    measureFrames(state, 0.0f);
}
BENCHMARK(skyFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(sceneFrame, Start, "Start")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrame, Main, "Main")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrame, Main1, "Main1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrame, End, "End")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrameTurning, Start, "Start")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrameTurning, Main, "Main")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrameTurning, Main1, "Main1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrameTurning, End, "End")->Unit(benchmark::kMillisecond);

}  // namespace
