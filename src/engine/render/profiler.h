#pragma once
// FrameProfiler: where a rendered frame's time goes, stage by stage. Work is put in a stage by a
// ProfileScope around it; scopes nest and time counts to the innermost open one, so the stages of a frame
// add up to the whole frame ("Other" holds what no scope claims). CPU time is the main thread's clock; GPU
// time comes from timestamps the device writes into its command stream, read back a few frames later so
// that nothing waits for the GPU.
//
// Off until switched on: a scope then costs one test.
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

// The frame's stages in the order a frame runs them; the table lists them so, then any other stage opened.
namespace stage {
inline constexpr std::string_view kShadowMaps = "Shadow maps";
inline constexpr std::string_view kGBuffer = "G-buffer";
inline constexpr std::string_view kLighting = "Deferred lighting";
inline constexpr std::string_view kAreaTubeLights = "Area and tube lights";
inline constexpr std::string_view kFogInject = "Fog inject";
inline constexpr std::string_view kFogScatter = "Fog scatter";
inline constexpr std::string_view kFogApply = "Fog apply";
inline constexpr std::string_view kSky = "Sky";
inline constexpr std::string_view kTransparent = "Transparent";
inline constexpr std::string_view kPostProcessing = "Post-processing";
inline constexpr std::string_view kUi = "UI";
inline constexpr std::string_view kPresent = "Present";
inline constexpr std::string_view kOther = "Other";
}  // namespace stage

struct ProfileRow {
    std::string stage;
    double cpuMs = 0.0;
    double gpuMs = 0.0;  // negative: the device keeps no GPU time
};

struct ProfileReport {
    std::vector<ProfileRow> rows;  // stages with time, in frame order
    int frames = 0;
    double cpuFrameMs = 0.0;  // from the frame's start to its end on the main thread
    double gpuFrameMs = -1.0;
    // A table: one row a stage with CPU and GPU milliseconds per frame and a bar of its GPU share.
    std::string table() const;
};

class FrameProfiler {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRecentFrames = 30;

    static FrameProfiler& instance();

    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    // What the F3 overlay shows; showing it switches the profiler on.
    void setOverlayShown(bool shown);
    bool overlayShown() const { return m_overlayShown; }

    void beginFrame();
    void endFrame();
    void enter(std::string_view stage);
    void leave();

    // Means per frame: over every frame resolved since reset(), or over the last kRecentFrames.
    ProfileReport total() const { return report(m_total); }
    ProfileReport recent() const;
    void reset();
    // Waits for every frame still in flight, so that total() covers all frames rendered so far.
    void flush();

private:
    struct Mark {
        int stage;  // what runs from this mark to the next; -1 at the end of the frame
        Clock::time_point cpu;
        std::uint32_t gpu;  // device timestamp ticket; 0 when the device keeps none
    };
    struct Frame {
        std::vector<Mark> marks;
        std::uint64_t deviceSerial = 0;
    };
    struct Times {
        std::vector<double> cpu, gpu;  // by stage id, milliseconds
        double cpuFrame = 0.0, gpuFrame = 0.0;
        int frames = 0, framesWithGpu = 0;
    };

    int stageId(std::string_view name);
    void mark(int stage);
    bool resolve(Frame& frame, bool wait, Times& out);
    void resolveReady(bool wait);
    static void add(Times& sum, const Times& frame);
    ProfileReport report(const Times& sum) const;

    bool m_enabled = false;
    bool m_overlayShown = false;
    bool m_inFrame = false;
    std::vector<std::string> m_stages;  // by id
    std::vector<int> m_open;            // scope stack
    Frame m_frame;
    std::deque<Frame> m_inFlight;
    std::deque<Times> m_recent;
    Times m_total;
};

// Puts the work of its lifetime in `stage` (see the names above).
class ProfileScope {
public:
    explicit ProfileScope(std::string_view stage) : m_on(FrameProfiler::instance().enabled()) {
        if (m_on) FrameProfiler::instance().enter(stage);
    }
    ~ProfileScope() {
        if (m_on) FrameProfiler::instance().leave();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool m_on;
};

}  // namespace engine::render
