// The fog of Main1's camera on the headless device: the inject and scatter kernels and the apply pass, each
// timed beside a plain GPU copy of the bytes it writes (its bandwidth floor), in the same run and the same
// iteration. "x_floor" is how many copies of those bytes the pass costs; "cpu_x_floor" the same in CPU time
// of all threads (llvmpipe's work), which a busy machine disturbs less.
//   inject:  one frame's inject pass, which refreshes a part of the 160 x 90 x 128 RGBA16F inject volume
//            (14.7 MB) and keeps or carries over the rest: of a still camera, and of one that walks and
//            turns; floor: copying such a volume
//   scatter: reads it and writes the scatter volume of the same size; floor: the same copy
//   apply:   reads a 1280 x 720 RGBA16F image (and the depth) and writes one; floor: copying the image
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "VolumetricFog/Scripts/VolumetricFog.h"
#include "engine/app/backends.h"
#include "engine/app/host.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/graphics.h"
#include "engine/render/renderer.h"

namespace {

struct FogBench {
    std::unique_ptr<engine::render::Renderer> ownRenderer;
    engine::render::Renderer* renderer = nullptr;
    std::unique_ptr<engine::Host> host;
    VolumetricFog* fog = nullptr;
    std::unique_ptr<engine::RenderTexture> volumeA, volumeB, image, imageCopy, depth;
    std::unique_ptr<engine::Material> apply;
    std::string error;

    FogBench() {
        engine::Log::setEcho(false);
        renderer = engine::render::Renderer::current();
        if (!renderer) {
            ownRenderer = engine::makeHeadlessRenderer(1280, 720, error);
            renderer = ownRenderer.get();
        }
        if (!renderer) return;
        renderer->setSize(1280, 720);
        host = std::make_unique<engine::Host>();
        if (!host->launch("Main1")) {
            error = "Main1 does not load";
            return;
        }
        host->frame(0.02f);
        renderer->renderFrame();  // the fog makes its volumes and binds its inputs
        fog = host->engine().scene().findFirstObjectOfType<VolumetricFog>();
        if (!fog || !fog->m_InjectLightingAndDensity || !fog->m_Scatter || !fog->m_ApplyToOpaqueShader) {
            error = "Main1 has no fog camera with its kernels and apply shader";
            fog = nullptr;
            return;
        }
        engine::RenderTextureDescriptor volume;
        volume.width = 160;
        volume.height = 90;
        volume.volumeDepth = 128;
        volume.dimension = engine::TextureDimension::Tex3D;
        volume.colorFormat = engine::TextureFormat::RGBA16F;
        volumeA = std::make_unique<engine::RenderTexture>(volume);
        volumeB = std::make_unique<engine::RenderTexture>(volume);
        image = std::make_unique<engine::RenderTexture>(1280, 720, 0, engine::TextureFormat::RGBA16F);
        imageCopy = std::make_unique<engine::RenderTexture>(1280, 720, 0, engine::TextureFormat::RGBA16F);
        depth = std::make_unique<engine::RenderTexture>(1280, 720, 0, engine::TextureFormat::Depth);
        for (auto* t : {volumeA.get(), volumeB.get(), image.get(), imageCopy.get(), depth.get()}) t->create();
        // As the camera's images are.
        for (auto* t : {image.get(), depth.get()}) t->setFilterMode(engine::FilterMode::Point);
        engine::Shader::setGlobalTexture("_CameraDepthTexture", depth.get());
        apply = std::make_unique<engine::Material>(fog->m_ApplyToOpaqueShader.get());
        apply->setTexture("_MainTex", image.get());
    }

    void finish() { renderer->device().finish(); }
};

FogBench& bench() {
    static FogBench b;
    return b;
}

// CPU seconds of every thread of the process: llvmpipe's work whatever else the machine is doing.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
    double wall = 0.0;
    double cpu = 0.0;
};

Timing measure(const std::function<void()>& work, FogBench& b) {
    const double cpuStart = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    b.finish();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            processCpuSeconds() - cpuStart};
}

// Times `pass` (reported) and `floor` (the copy) alternately and reports their ratio.
void besideFloor(benchmark::State& state, const std::function<void(FogBench&)>& pass,
                 const std::function<void(FogBench&)>& floor) {
    FogBench& b = bench();
    if (!b.fog) return state.SkipWithError(b.error.empty() ? "no fog" : b.error.c_str());
    Timing passTotal, floorTotal;
    for (auto _ : state) {
        const Timing p = measure([&] { pass(b); }, b);
        const Timing f = measure([&] { floor(b); }, b);
        passTotal.wall += p.wall;
        passTotal.cpu += p.cpu;
        floorTotal.wall += f.wall;
        floorTotal.cpu += f.cpu;
        state.SetIterationTime(p.wall);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = 1e3 * floorTotal.wall / n;
    state.counters["x_floor"] = passTotal.wall / floorTotal.wall;
    // The same in CPU time, steadier on a busy machine.
    state.counters["cpu_ms"] = 1e3 * passTotal.cpu / n;
    state.counters["cpu_x_floor"] = passTotal.cpu / floorTotal.cpu;
}

void copyVolume(FogBench& b) {
    engine::Graphics::copyTexture(*b.volumeA, *b.volumeB);
}

// One frame of the fog's inject pass, its set-up with it: the light at half resolution across the view,
// then the cells in groups of 16 x 2 x 16, of the groups this frame refreshes; the frame after.
void injectFrame(FogBench& b) {
    b.fog->Inject();
    b.host->engine().advanceRenderedFrameCount();
}

void BM_FogInject(benchmark::State& state) {
    besideFloor(state, injectFrame, copyVolume);
}
void BM_FogInjectMovingCamera(benchmark::State& state) {
    // A walk of 5 cm and a turn of half a degree each frame, there and back: the cells not refreshed are
    // carried over from last frame's volume.
    FogBench& b = bench();
    if (!b.fog) return state.SkipWithError(b.error.empty() ? "no fog" : b.error.c_str());
    engine::Transform& camera = b.fog->transform();
    const engine::Vector3 start = camera.position();
    const engine::Vector3 euler = camera.eulerAngles();
    int step = 0;
    besideFloor(
        state,
        [&](FogBench& fogBench) {
            const float s = static_cast<float>(step < 10 ? step : 20 - step);
            step = (step + 1) % 20;
            camera.setPosition(start + camera.forward() * (0.05f * s));
            camera.setEulerAngles(euler + engine::Vector3(0.0f, 0.5f * s, 0.0f));
            injectFrame(fogBench);
        },
        copyVolume);
    camera.setPosition(start);
    camera.setEulerAngles(euler);
}
void BM_FogScatter(benchmark::State& state) {
    // One thread per column of cells in groups of 32 x 2.
    besideFloor(
        state, [](FogBench& b) { b.fog->m_Scatter->dispatch(0, 5, 45, 1); }, copyVolume);
}
void BM_FogApply(benchmark::State& state) {
    besideFloor(
        state,
        [](FogBench& b) { engine::Graphics::blit(b.image.get(), b.imageCopy.get(), b.apply.get(), -1); },
        [](FogBench& b) { engine::Graphics::copyTexture(*b.image, *b.imageCopy); });
}

}  // namespace

BENCHMARK(BM_FogInject)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FogInjectMovingCamera)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FogScatter)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FogApply)->UseManualTime()->Unit(benchmark::kMillisecond);
