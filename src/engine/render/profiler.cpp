#include "engine/render/profiler.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/render/render_context.h"

namespace engine::render {

namespace {

// A GPU a few frames behind is normal; one much further behind means its timestamps are lost.
constexpr std::size_t kMostFramesInFlight = 8;

double milliseconds(FrameProfiler::Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

std::string ProfileReport::table() const {
    const bool gpu = gpuFrameMs >= 0.0;
    const double whole = gpu ? gpuFrameMs : cpuFrameMs;
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "%-22s %8s %8s\n", "stage", "CPU ms", "GPU ms");
    out += line;
    for (const ProfileRow& row : rows) {
        const double share = whole > 0.0 ? (gpu ? row.gpuMs : row.cpuMs) / whole : 0.0;
        const int bar = static_cast<int>(std::clamp(share, 0.0, 1.0) * 30.0 + 0.5);
        if (gpu)
            std::snprintf(line, sizeof line, "%-22s %8.2f %8.2f %s\n", row.stage.c_str(), row.cpuMs,
                          row.gpuMs, std::string(static_cast<std::size_t>(bar), '#').c_str());
        else
            std::snprintf(line, sizeof line, "%-22s %8.2f %8s %s\n", row.stage.c_str(), row.cpuMs, "-",
                          std::string(static_cast<std::size_t>(bar), '#').c_str());
        out += line;
    }
    if (gpu)
        std::snprintf(line, sizeof line, "%-22s %8.2f %8.2f\n", "frame", cpuFrameMs, gpuFrameMs);
    else
        std::snprintf(line, sizeof line, "%-22s %8.2f %8s\n", "frame", cpuFrameMs, "-");
    out += line;
    std::snprintf(line, sizeof line, "(mean of %d frame%s)\n", frames, frames == 1 ? "" : "s");
    out += line;
    return out;
}

// One for the process, as its overlay and the benchmarks read it: it times whichever renderer draws, and each
// frame remembers the context it was drawn on to read its GPU times there.
FrameProfiler& FrameProfiler::instance() {
    static FrameProfiler profiler;
    return profiler;
}

void FrameProfiler::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!enabled) m_overlayShown = false;
    m_inFrame = false;
    m_frame.marks.clear();
}

void FrameProfiler::setOverlayShown(bool shown) {
    m_overlayShown = shown;
    if (shown) setEnabled(true);
}

int FrameProfiler::stageId(std::string_view name) {
    if (m_stages.empty())
        for (std::string_view s :
             {stage::kShadowMaps, stage::kGBuffer, stage::kLighting, stage::kAreaTubeLights,
              stage::kFogInject, stage::kFogScatter, stage::kFogApply, stage::kSky, stage::kTransparent,
              stage::kPostProcessing, stage::kUi, stage::kPresent, stage::kOther})
            m_stages.emplace_back(s);
    for (std::size_t i = 0; i < m_stages.size(); ++i)
        if (m_stages[i] == name) return static_cast<int>(i);
    m_stages.emplace_back(name);
    return static_cast<int>(m_stages.size() - 1);
}

void FrameProfiler::mark(int stage) {
    Device& device = activeDevice();
    m_frame.marks.push_back({stage, Clock::now(), device.writeTimestamp()});
}

void FrameProfiler::beginFrame() {
    if (!m_enabled) return;
    m_frame.marks.clear();
    m_frame.deviceSerial = RenderContext::current().serial();
    m_inFrame = true;
    mark(m_open.empty() ? stageId(stage::kOther) : m_open.back());
}

void FrameProfiler::endFrame() {
    if (!m_enabled || !m_inFrame) return;
    mark(-1);
    m_inFrame = false;
    m_inFlight.push_back(std::move(m_frame));
    m_frame = {};
    resolveReady(false);
    // Timestamps that never come back (a device that lost them) must not hold every later frame.
    while (m_inFlight.size() > kMostFramesInFlight) resolveReady(true);
}

void FrameProfiler::enter(std::string_view name) {
    m_open.push_back(stageId(name));
    if (m_inFrame) mark(m_open.back());
}

void FrameProfiler::leave() {
    if (m_open.empty()) return;
    m_open.pop_back();
    if (m_inFrame) mark(m_open.empty() ? stageId(stage::kOther) : m_open.back());
}

bool FrameProfiler::resolve(Frame& frame, bool wait, Times& out) {
    // The frame's times are kept by the device it was drawn on, as long as that lives.
    RenderContext* drawnOn = RenderContext::find(frame.deviceSerial);
    std::vector<std::uint64_t> gpu(frame.marks.size(), 0);
    bool hasGpu = drawnOn && !frame.marks.empty() && frame.marks.back().gpu;
    if (hasGpu) {
        const RenderContext::Running running(*drawnOn);
        Device& device = RenderContext::current().device();
        // Results come back in order, so the last mark's being ready means all are.
        const std::optional<std::uint64_t> last = device.readTimestamp(frame.marks.back().gpu, wait);
        if (!last && !wait) return false;
        gpu.back() = last.value_or(0);
        hasGpu = last.has_value();
        for (std::size_t i = 0; i + 1 < frame.marks.size(); ++i) {
            const std::optional<std::uint64_t> t = device.readTimestamp(frame.marks[i].gpu, true);
            gpu[i] = t.value_or(0);
            hasGpu = hasGpu && t.has_value();
        }
    }
    out.cpu.assign(m_stages.size(), 0.0);
    out.gpu.assign(m_stages.size(), 0.0);
    out.frames = 1;
    out.framesWithGpu = hasGpu ? 1 : 0;
    for (std::size_t i = 0; i + 1 < frame.marks.size(); ++i) {
        const auto stage = static_cast<std::size_t>(frame.marks[i].stage);
        out.cpu[stage] += milliseconds(frame.marks[i + 1].cpu - frame.marks[i].cpu);
        if (hasGpu && gpu[i + 1] >= gpu[i]) out.gpu[stage] += double(gpu[i + 1] - gpu[i]) * 1e-6;
    }
    if (!frame.marks.empty()) {
        out.cpuFrame = milliseconds(frame.marks.back().cpu - frame.marks.front().cpu);
        if (hasGpu && gpu.back() >= gpu.front()) out.gpuFrame = double(gpu.back() - gpu.front()) * 1e-6;
    }
    return true;
}

void FrameProfiler::resolveReady(bool wait) {
    while (!m_inFlight.empty()) {
        Times times;
        if (!resolve(m_inFlight.front(), wait, times)) return;
        m_inFlight.pop_front();
        add(m_total, times);
        m_recent.push_back(std::move(times));
        if (m_recent.size() > kRecentFrames) m_recent.pop_front();
        if (wait) return;
    }
}

void FrameProfiler::flush() {
    while (!m_inFlight.empty()) resolveReady(true);
}

void FrameProfiler::add(Times& sum, const Times& frame) {
    sum.cpu.resize(std::max(sum.cpu.size(), frame.cpu.size()), 0.0);
    sum.gpu.resize(std::max(sum.gpu.size(), frame.gpu.size()), 0.0);
    for (std::size_t i = 0; i < frame.cpu.size(); ++i) {
        sum.cpu[i] += frame.cpu[i];
        sum.gpu[i] += frame.gpu[i];
    }
    sum.cpuFrame += frame.cpuFrame;
    sum.gpuFrame += frame.gpuFrame;
    sum.frames += frame.frames;
    sum.framesWithGpu += frame.framesWithGpu;
}

ProfileReport FrameProfiler::recent() const {
    Times sum;
    for (const Times& t : m_recent) add(sum, t);
    return report(sum);
}

ProfileReport FrameProfiler::report(const Times& sum) const {
    ProfileReport out;
    out.frames = sum.frames;
    if (sum.frames == 0) return out;
    const double n = sum.frames;
    // A mean over frames of which some lack GPU times would understate it: no GPU column then.
    const bool gpu = sum.framesWithGpu == sum.frames;
    out.cpuFrameMs = sum.cpuFrame / n;
    out.gpuFrameMs = gpu ? sum.gpuFrame / n : -1.0;
    for (std::size_t i = 0; i < sum.cpu.size() && i < m_stages.size(); ++i) {
        const double gpuMs = gpu ? sum.gpu[i] / n : -1.0;
        // A stage this scene never entered has no time at all.
        if (sum.cpu[i] <= 0.0 && gpuMs <= 0.0) continue;
        out.rows.push_back({m_stages[i], sum.cpu[i] / n, gpuMs});
    }
    return out;
}

void FrameProfiler::reset() {
    // Frames in flight hold device timestamps that are given back only by reading them.
    flush();
    m_recent.clear();
    m_total = {};
}

}  // namespace engine::render
