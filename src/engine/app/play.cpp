/*
 * Runs the game for a player: play() settles whether a usable window exists and otherwise falls
 * back to the headless story, while playInWindow() sets up the host and owns the loop. Each turn
 * drains SDL's events into PlayInput, queues the input for the host, runs one host frame and lets
 * the pacer wait. A frame rate tour rides on the same loop, requesting scenes, printing their
 * figures and ending the run. SDL is shut down only once playInWindow() has returned and its host
 * and input are destroyed.
 */
#include "engine/app/play.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/app/backends.h"
#include "engine/app/frame_pacer.h"
#include "engine/app/frame_rate_tour.h"
#include "engine/app/game_controls.h"
#include "engine/app/host.h"
#include "engine/app/machine_load.h"
#include "engine/app/play_input.h"
#include "engine/app/quality_choice.h"
#include "engine/app/scenario.h"
#include "engine/audio/audio_device.h"
#include "engine/core/services.h"
#include "engine/gpu/sdl_window.h"
#include "engine/io/data_root.h"
#include "engine/render/profiler.h"
#include "engine/render/render_quality.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_renderer.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// A stall (the window dragged, the machine busy) counts as one long frame, not as a leap through the game.
constexpr float kLongestFrame = 0.1f;

// A variable that is set but empty counts as no display.
bool hasDisplay() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value) return true;
    return false;
}

int playHeadless(const std::string& why) {
    std::printf(
        "yingling: %s; playing the story headless instead (pictures of it: yingling --autoplay --render "
        "--screenshots DIR)\n",
        why.c_str());
    std::fflush(stdout);
    ScenarioOptions options;
    options.onProgress = [](const std::string& text) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    };
    // The scenario's status becomes the exit status, so a failed story is seen by whoever started
    // the program.
    return runScenarioFile(playthroughScenario(), options);
}

void printTourHeading(const render::Renderer& renderer) {
    std::printf("window frames a second, quality %s (window %dx%d, 3D image at %g of it), load average %s:\n",
                render::qualityName(render::quality()), renderer.width(), renderer.height(),
                render::qualitySettings().renderScale, loadAverage().c_str());
    std::fflush(stdout);
}

// Seconds per empty frame in this window (a clear, a plain encode, the swap), measured for `seconds`: the
// tour's frames are given over it, as the bench gives its scenes over an empty frame of the same run.
double emptyFrameSeconds(render::Renderer& renderer, double seconds) {
    for (int i = 0; i < 3; ++i) renderer.renderEmptyFrame();  // the encode's program is built in the first
    long frames = 0;
    double elapsed = 0.0;
    // Needs `seconds` above 0: the loop then runs at least once, and neither division below meets
    // a zero. With 2 s asked and 400 frames done in 2.004 s, the result is 5.01 ms a frame.
    for (const Clock::time_point started = Clock::now(); elapsed < seconds;) {
        // Pumping keeps the window answering the system without taking events off the queue; the
        // main loop polls them later.
        SDL_PumpEvents();
        renderer.renderEmptyFrame();
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    }
    std::printf("  empty  %6.1f  (%.2f ms a frame: a clear, a plain encode, the swap)\n", frames / elapsed,
                1000.0 * elapsed / frames);
    std::fflush(stdout);
    return elapsed / frames;
}

// One scene's figure, and with the profiler on where its rendered frames' time went.
void printMeasurement(const FrameRateTour::Measurement& m, double emptySeconds) {
    // 300 frames in 5 s are 16.7 ms each; over an empty frame of 2 ms that prints as 8.3 empty
    // frames. Without frames the figure is 0, not a division by zero.
    const double frameSeconds = m.frames > 0 ? m.seconds / m.frames : 0.0;
    std::printf("  %-6s %6.1f  (%ld frames in %.1f s, %.1f empty frames' time each, load average %s)\n",
                m.scene.c_str(), m.framesPerSecond(), m.frames, m.seconds, frameSeconds / emptySeconds,
                loadAverage().c_str());
    render::FrameProfiler& profiler = render::FrameProfiler::instance();
    if (profiler.enabled()) {
        profiler.flush();
        std::printf("%s", profiler.total().table().c_str());
    }
    std::fflush(stdout);
}

void toggleFullscreen(SDL_Window* window) {
    // SDL's desktop fullscreen flag includes the bit of plain fullscreen, so this is true in
    // either mode and the key leaves both.
    const bool fullscreen = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int playInWindow(std::unique_ptr<render::Renderer> owned, gpu::WindowContext& context,
                 const PlayOptions& options) {
    PlayInput input(context.window());  // outlives the host, whose UI drawing reads it
    // Taken before ownership moves into the host below; the loop goes on using the renderer
    // through this reference.
    render::Renderer& renderer = *owned;
    ui::attachUserInterface(renderer, &GameControls::playerPresent, &input.controls().ui(),
                            &input.controls().touch());
    // Before the game's own launch: measuring launches levels of its own.
    applyQuality(options.quality, &renderer);
    Host host;
    host.setRenderer(render::hostRenderer(std::move(owned)));
    host.setPhysics(createPhysics(host));
    host.setAudio(AudioDevice::open(host.engine()));
    std::optional<FrameRateTour> tour;
    double emptySeconds = 0.0;
    // The empty frame is timed before the launch of "Start", in the same window and at the quality
    // chosen above, so that the scenes' figures compare with it.
    if (options.tourSeconds > 0.0) {
        printTourHeading(renderer);
        emptySeconds = emptyFrameSeconds(renderer, options.tourSeconds);
        tour.emplace(std::vector<std::string>{"Start", "Main", "Main1", "End"}, options.tourSeconds);
        // Switched on only now, which keeps the empty frames out of the stage times.
        render::FrameProfiler::instance().setEnabled(options.profile);
    }
    const Clock::time_point launched = Clock::now();
    // The start time is captured by value. The clock is set before the launch, so code that runs
    // during it already reads real seconds counted from `launched`.
    host.engine().setUnscaledClock(
        [launched] { return std::chrono::duration<double>(Clock::now() - launched).count(); });
    if (!host.launch("Start")) return 1;

    FramePacer pacer;
    int waitsForRefresh = -1;  // not yet told
    Clock::time_point last = Clock::now();
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) return 0;
            // Key repeats are ignored; otherwise holding F11 would flip the mode again and again.
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11 && !event.key.repeat)
                toggleFullscreen(context.window());
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F3 && !event.key.repeat) {
                render::FrameProfiler& profiler = render::FrameProfiler::instance();
                profiler.setOverlayShown(!profiler.overlayShown());
            }
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // Asks for the drawable's size because the event carries the window's, which can
                // be smaller on a high-density display.
                const glm::ivec2 size = context.drawableSize();
                renderer.setSize(size.x, size.y);
            }
            // Comes after the resize above, so pointer positions are scaled to the new size.
            input.handle(event, renderer.width(), renderer.height());
        }
        // A cap is kept by the pacer, so the display's refresh must not hold frames back as well.
        const int cap = Application::targetFrameRate();
        // A cap of 60 gives 0, no cap gives 1. The starting -1 equals neither, so the first turn
        // always tells the context; later turns do so only when the answer changes.
        if (const int waits = cap > 0 ? 0 : 1; waits != waitsForRefresh) {
            context.waitForRefresh(waits == 1);
            waitsForRefresh = waits;
        }
        const Clock::time_point now = Clock::now();
        // A stall of 2 s becomes 0.1 s, and a turn too short to measure still advances by 0.0001
        // s. As `last` takes the real time, what was cut off is not made up later.
        const float deltaTime =
            std::clamp(std::chrono::duration<float>(now - last).count(), 1e-4f, kLongestFrame);
        last = now;
        // Capturing by reference is fine here: the frame on the next line runs the queued input
        // while these locals live.
        host.queueInput([&] { input.apply(host, renderer.width(), renderer.height()); });
        host.frame(deltaTime);
        if (Application::quitRequested()) return 0;
        if (tour) {
            const double shown = std::chrono::duration<double>(Clock::now() - launched).count();
            // frameShown() moves the tour on, so its state is noted first; comparing afterwards
            // shows whether counting has just begun or a measurement was just added.
            const bool counted = tour->counting();
            const std::size_t measured = tour->measurements().size();
            const std::string next = tour->frameShown(shown, host.engine().scene().name());
            // Drops what was profiled before counting began, so a scene's table holds its counted
            // frames only.
            if (tour->counting() && !counted) render::FrameProfiler::instance().reset();
            if (tour->measurements().size() > measured)
                printMeasurement(tour->measurements().back(), emptySeconds);
            if (tour->finished()) return 0;
            // `next` is copied because the request runs in the following frame's input stage, when
            // this turn's string is gone.
            if (!next.empty()) host.queueInput([&host, next] { host.engine().requestLoad(next); });
        }
        pacer.wait(cap);
    }
}

}  // namespace

int play(const PlayOptions& options) {
    // A measurement of the window has nothing to measure without one.
    const auto noWindow = [&](const std::string& why) {
        // The story can stand in for play but not for a measurement, so a tour without a window
        // ends with status 3.
        if (options.tourSeconds <= 0.0) return playHeadless(why);
        std::fprintf(stderr, "yingling: --window-fps needs a window: %s\n", why.c_str());
        return 3;
    };
    if (!hasDisplay()) return noWindow("no display");
    std::string error;
    gpu::WindowContext* window = nullptr;
    auto renderer = makeWindowedRenderer("萤铃 Yingling", 1280, 720, window, error);
    if (!renderer) {
        // SDL is closed before the fallback starts; the reason survives in `error`, a string of
        // our own.
        SDL_Quit();
        return noWindow(error);
    }
    // When the display cannot be reached SDL falls back to drivers that draw where nobody looks.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        // The renderer goes first, as its window and context come from SDL. `driver` is a copy, so
        // the message can still name it after SDL_Quit().
        renderer.reset();
        SDL_Quit();
        return noWindow("no display (SDL's video driver is \"" + driver + "\")");
    }
    const int status = playInWindow(std::move(renderer), *window, options);
    SDL_Quit();
    return status;
}

}  // namespace engine
