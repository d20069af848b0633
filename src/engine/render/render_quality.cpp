/*
 * Maps each quality preset to fixed settings and a name, and holds the run's choice in one
 * variable. Setting it only stores the value; the renderer compares the scale with its own at the
 * next frame and remakes its image then.
 */
#include "engine/render/render_quality.h"

namespace engine::render {

namespace {
Quality s_quality = Quality::High;
}

const QualitySettings& settingsOf(Quality quality) {
    static const QualitySettings low{1024, {64, 36, 32}, 0.5f};
    static const QualitySettings medium{2048, {96, 54, 64}, 0.75f};
    static const QualitySettings high{4096, {160, 90, 128}, 1.0f};
    switch (quality) {
        case Quality::Low:
            return low;
        case Quality::Medium:
            return medium;
        case Quality::High:
            break;
    }
    return high;
}

const char* qualityName(Quality quality) {
    switch (quality) {
        case Quality::Low:
            return "low";
        case Quality::Medium:
            return "medium";
        case Quality::High:
            break;
    }
    return "high";
}

std::optional<Quality> parseQuality(std::string_view name) {
    // Compares with what qualityName returns, so the two stay in step; the match is exact: "low"
    // gives Low, "LOW" gives nullopt.
    for (Quality q : {Quality::Low, Quality::Medium, Quality::High})
        if (name == qualityName(q)) return q;
    return std::nullopt;
}

Quality quality() {
    return s_quality;
}

const QualitySettings& qualitySettings() {
    return settingsOf(s_quality);
}

void setQuality(Quality quality) {
    s_quality = quality;
}

}  // namespace engine::render
