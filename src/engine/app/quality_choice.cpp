#include "engine/app/quality_choice.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/app/backends.h"
#include "engine/app/host.h"
#include "engine/app/machine_load.h"
#include "engine/core/log.h"
#include "engine/render/render_quality.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// The levels with the most lights and fog; a preset that holds them holds the others.
constexpr const char* kHeaviestScenes[] = {"Main", "Main1"};
constexpr int kWarmUpFrames = 1;  // programs compile and temporaries are made in the first frame
// Odd, for a median: one frame slowed by another process on a shared machine does not decide the preset.
constexpr int kTimedFrames = 3;

// Frames per second of the slowest of the heaviest levels at the current preset; 0 when one cannot load.
double slowestFramesPerSecond(render::Renderer& renderer) {
    double slowest = -1.0;
    for (const char* scene : kHeaviestScenes) {
        Host trial;
        if (!trial.launch(scene)) return 0.0;
        trial.frame(0.02f);  // starts every component, as the first played frame does
        for (int i = 0; i < kWarmUpFrames; ++i) renderer.renderFrame();
        renderer.device().finish();
        // Each frame waits until it is drawn, as a window's swap makes a played frame wait.
        std::array<double, kTimedFrames> seconds{};
        for (double& frame : seconds) {
            const auto started = std::chrono::steady_clock::now();
            renderer.renderFrame();
            renderer.device().finish();
            frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        }
        std::nth_element(seconds.begin(), seconds.begin() + kTimedFrames / 2, seconds.end());
        const double median = seconds[kTimedFrames / 2];
        const double fps = median > 0.0 ? 1.0 / median : 1e9;
        if (slowest < 0.0 || fps < slowest) slowest = fps;
    }
    return slowest;
}

}  // namespace

bool isSoftwareRenderer(const std::string& rendererName) {
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader"})
        if (rendererName.find(software) != std::string::npos) return true;
    return false;
}

bool applyQuality(const std::string& asked, render::Renderer* given) {
    if (const auto preset = render::parseQuality(asked)) {
        render::setQuality(*preset);
        return true;
    }
    if (asked != "auto") return false;
    render::setQuality(render::Quality::High);
    std::unique_ptr<render::Renderer> own;
    if (!given) {
        std::string error;
        own = makeHeadlessRenderer(1280, 720, error);
        if (!own) {
            Log::warning("quality auto: high, with nothing to measure on (" + error + ")");
            return true;
        }
    }
    render::Renderer& renderer = given ? *given : *own;
    const std::string& name = renderer.device().info().renderer;
    if (!isSoftwareRenderer(name)) {
        Log::info("quality auto: high (" + name + " is a hardware GPU)");
        return true;
    }
    // The levels are timed unseen: a window shows a cleared frame meanwhile, not a glimpse of them.
    renderer.renderEmptyFrame();
    struct Unseen {
        render::Renderer& renderer;
        explicit Unseen(render::Renderer& r) : renderer(r) { renderer.setPresenting(false); }
        ~Unseen() { renderer.setPresenting(true); }
    } unseen(renderer);
    // From the cheapest up: on a software renderer the lower presets are the likely answer, and each trial
    // of a dearer one costs more time.
    render::Quality chosen = render::Quality::Low;
    std::string measured;
    for (render::Quality q : {render::Quality::Low, render::Quality::Medium, render::Quality::High}) {
        render::setQuality(q);
        const double fps = slowestFramesPerSecond(renderer);
        char line[64];
        std::snprintf(line, sizeof line, "%s%s %.1f", measured.empty() ? "" : ", ", render::qualityName(q),
                      fps);
        measured += line;
        if (fps < kAutoQualityFramesPerSecond) break;
        chosen = q;
    }
    render::setQuality(chosen);
    Log::info(std::string("quality auto: ") + render::qualityName(chosen) + " on " + name +
              " (frames per second of the slowest level: " + measured + "; load average " + loadAverage() +
              ")");
    return true;
}

}  // namespace engine
