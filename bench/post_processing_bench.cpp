// The frame's post-processing at 1280 x 720 on the headless device with the settings the game's scenes use:
// the bloom chain alone and the whole encode (bloom, tone map, dither) into the default target, beside a
// full-screen copy of the 1280 x 720 RGBA16F frame drawn in the same run (`frameCopy`): their ratio to it
// is what they cost. Every pass runs whatever the picture holds, so the frame is left black.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/app/backends.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/graphics.h"
#include "engine/render/post_processing.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace {

engine::render::Renderer* renderer() {
    static std::unique_ptr<engine::render::Renderer> own;
    if (engine::render::Renderer* current = engine::render::Renderer::current()) return current;
    std::string error;
    own = engine::makeHeadlessRenderer(1280, 720, error);
    if (!own) engine::Log::error("post-processing bench: " + error);
    return own.get();
}

// A scene with post-processing for as long as one benchmark runs, so that no other benchmark's frames
// pay for it.
template <class Work>
void timed(benchmark::State& state, Work work) {
    engine::render::Renderer* r = renderer();
    if (!r) return state.SkipWithError("no headless OpenGL");
    r->setSize(1280, 720);
    engine::Engine engine;
    engine.setSceneFactory([](const std::string& name) { return std::make_unique<engine::Scene>(name); });
    engine.loadSceneNow("Post-processing bench");
    engine.scene().createObject("Post").addComponent<engine::PostProcessing>();
    engine::RenderTexture frame(1280, 720, 0, engine::TextureFormat::RGBA16F);
    engine::RenderTexture copy(1280, 720, 0, engine::TextureFormat::RGBA16F);
    frame.create();
    copy.create();
    for (auto _ : state) {
        work(frame, copy);
        r->device().finish();
    }
}

void frameCopy(benchmark::State& state) {
    timed(state, [](engine::RenderTexture& frame, engine::RenderTexture& copy) {
        engine::Graphics::blit(&frame, &copy, nullptr);
    });
}
void bloom(benchmark::State& state) {
    timed(state, [](engine::RenderTexture& frame, engine::RenderTexture&) {
        engine::RenderTexture::releaseTemporary(
            engine::render::renderBloom(frame, engine::PostProcessing::current()->bloom()));
    });
}
void encodeWithPostProcessing(benchmark::State& state) {
    timed(state, [](engine::RenderTexture& frame, engine::RenderTexture&) {
        engine::render::encodeFrame(frame, engine::PostProcessing::current());
    });
}

}  // namespace

BENCHMARK(frameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(bloom)->Unit(benchmark::kMillisecond);
BENCHMARK(encodeWithPostProcessing)->Unit(benchmark::kMillisecond);
