/*
 * Builds a small timing table inside an ImGui draw list: a header, one row per profiled stage with
 * a bar, and a closing row for the whole frame. requireProfileOverlay has to run before the atlas
 * build, because drawProfileOverlay draws only with a font that is already baked. Both ask the
 * shared FrameProfiler whether the overlay is shown, so while hidden it costs neither glyphs nor
 * shapes.
 */
#include "engine/ui/profile_overlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/profiler.h"
#include "engine/ui/font_atlas.h"

namespace engine::ui {

namespace {

constexpr float kTextSize = 15.0f;
constexpr float kRowHeight = 19.0f;
constexpr float kPad = 8.0f;
constexpr float kTopFraction = 0.1f;  // of the window's height
constexpr float kNameWidth = 170.0f, kNumberWidth = 64.0f, kBarWidth = 120.0f;
// Every character a row can hold: stage names, numbers and the header.
constexpr const char* kGlyphs = " 0123456789.-()/%abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

void requireProfileOverlay(FontAtlas& fonts) {
    if (render::FrameProfiler::instance().overlayShown()) fonts.require(kGlyphs, kTextSize);
}

void drawProfileOverlay(ImDrawList& list, const FontAtlas& fonts, int width, int height) {
    const render::FrameProfiler& profiler = render::FrameProfiler::instance();
    if (!profiler.overlayShown()) return;
    ImFont* font = fonts.fontFor(kTextSize);
    if (!font) return;
    const render::ProfileReport report = profiler.recent();
    // A negative frame time stands for no GPU figure; the bars then show shares of the CPU frame
    // instead.
    const bool gpu = report.gpuFrameMs >= 0.0;
    const double whole = gpu ? report.gpuFrameMs : report.cpuFrameMs;

    // The three pads go left of the names, before the bar and right of it: 24 + 170 + 128 + 120 =
    // 442 pixels.
    const float panelWidth = kPad * 3 + kNameWidth + kNumberWidth * 2 + kBarWidth;
    // The two extra rows are the header and the closing frame row; five stages give 16 + 19 * 7 =
    // 149 pixels.
    const float panelHeight = kPad * 2 + kRowHeight * float(report.rows.size() + 2);
    // Below the HUD's top row (the light level, the FPS label, the settings button), which stays readable.
    const ImVec2 origin(float(width) - panelWidth - kPad, std::round(float(height) * kTopFraction));
    list.AddRectFilled(origin, ImVec2(origin.x + panelWidth, origin.y + panelHeight), IM_COL32(0, 0, 0, 180),
                       4.0f);
    const ImU32 ink = IM_COL32(235, 235, 235, 255);
    char text[64];
    auto cell = [&](float x, float y, const char* s, bool right, float cellWidth) {
        const float w = right ? font->CalcTextSizeA(kTextSize, 1e6f, 0.0f, s).x : 0.0f;
        list.AddText(font, kTextSize, ImVec2(x + (right ? cellWidth - w : 0.0f), y), ink, s);
    };
    // Hands back the shared text buffer, so each result must be drawn before the next call
    // overwrites it.
    auto number = [&](double ms) {
        if (ms < 0.0)
            std::snprintf(text, sizeof text, "-");
        else
            std::snprintf(text, sizeof text, "%.2f", ms);
        return text;
    };
    const float xName = origin.x + kPad, xCpu = xName + kNameWidth, xGpu = xCpu + kNumberWidth;
    const float xBar = xGpu + kNumberWidth + kPad;
    float y = origin.y + kPad;
    std::snprintf(text, sizeof text, "stage (%d frames)", report.frames);
    cell(xName, y, text, false, kNameWidth);
    cell(xCpu, y, "CPU ms", true, kNumberWidth);
    cell(xGpu, y, "GPU ms", true, kNumberWidth);
    y += kRowHeight;
    for (const render::ProfileRow& row : report.rows) {
        cell(xName, y, row.stage.c_str(), false, kNameWidth);
        cell(xCpu, y, number(row.cpuMs), true, kNumberWidth);
        cell(xGpu, y, number(row.gpuMs), true, kNumberWidth);
        // 4 ms of a 16 ms frame is a share of 0.25 and fills 30 of the bar's 120 pixels. The clamp
        // turns a stage's negative time into an empty bar, and the test on whole avoids dividing
        // by zero.
        const double share = whole > 0.0 ? std::clamp((gpu ? row.gpuMs : row.cpuMs) / whole, 0.0, 1.0) : 0.0;
        const float barTop = y + 3.0f, barBottom = y + kRowHeight - 4.0f;
        list.AddRectFilled(ImVec2(xBar, barTop), ImVec2(xBar + kBarWidth, barBottom),
                           IM_COL32(255, 255, 255, 40));
        list.AddRectFilled(ImVec2(xBar, barTop), ImVec2(xBar + kBarWidth * float(share), barBottom),
                           IM_COL32(255, 190, 60, 230));
        y += kRowHeight;
    }
    cell(xName, y, "frame", false, kNameWidth);
    cell(xCpu, y, number(report.cpuFrameMs), true, kNumberWidth);
    cell(xGpu, y, number(report.gpuFrameMs), true, kNumberWidth);
}

}  // namespace engine::ui
