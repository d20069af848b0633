#pragma once
// PostProcessing: how a scene's frame becomes the picture on the display, on one component of the scene
// (the first active one counts). With it the frame is rendered in high dynamic range to the end: light above
// `bloomThreshold` blooms, the frame is exposed and tone-mapped by a filmic shoulder instead of clipped, and
// dithered before its 8-bit encode. Without it the frame's colours are clamped to 0..1 and encoded as they
// were lit, which is what pictures checked value by value rely on.
//
// Bloom moves light, it never adds any: `bloomIntensity` is the share of the light above the threshold that
// is taken from where it was and spread around it (0 turns bloom off); `bloomScatter` is how much of it
// goes to the wider levels of the spread rather than staying close.
#include "engine/core/component.h"
#include "engine/core/describe.h"

namespace engine {

class RenderTexture;

struct BloomSettings {
    float threshold = 1.0f;  // linear brightness of the brightest channel where bloom starts
    float knee = 0.5f;       // half-width of the soft start around the threshold
    float intensity = 0.0f;  // 0..1
    float scatter = 0.7f;    // 0..1
};

class PostProcessing : public Component {
public:
    float exposure = 1.0f;
    float bloomThreshold = 1.0f;
    float bloomKnee = 0.5f;
    float bloomIntensity = 0.3f;
    float bloomScatter = 0.7f;

    static void describe(Describe<PostProcessing>& d);
    static PostProcessing* current();

    BloomSettings bloom() const;
};

namespace render {

// The bloom of `frame`: the light above the threshold, at a quarter of the frame's size, spread over levels
// down to a few texels. A temporary the caller releases; null when the settings have no bloom or no texture
// can be had.
RenderTexture* renderBloom(RenderTexture& frame, const BloomSettings& settings);

// Encodes the linear `frame` into the device's default target as `post` says; without one, a plain
// clamped sRGB encode.
void encodeFrame(RenderTexture& frame, const PostProcessing* post);

}  // namespace render

}  // namespace engine
