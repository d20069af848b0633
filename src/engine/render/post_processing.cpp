#include "engine/render/post_processing.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/compute.h"
#include "engine/render/frame_state.h"
#include "engine/render/material.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"

namespace engine {

void PostProcessing::describe(Describe<PostProcessing>& d) {
    d.field("exposure", &PostProcessing::exposure).min(0);
    d.field("bloomThreshold", &PostProcessing::bloomThreshold).min(0);
    d.field("bloomKnee", &PostProcessing::bloomKnee).min(0);
    d.field("bloomIntensity", &PostProcessing::bloomIntensity).min(0).max(1);
    d.field("bloomScatter", &PostProcessing::bloomScatter).min(0).max(1);
}

PostProcessing* PostProcessing::current() {
    Scene* scene = render::sceneInView();
    return scene ? scene->findFirstObjectOfType<PostProcessing>() : nullptr;
}

BloomSettings PostProcessing::bloom() const {
    return {bloomThreshold, bloomKnee, bloomIntensity, bloomScatter};
}

namespace render {

namespace {

// A quarter of the frame's size down to this many levels: the widest spreads a light over about a tenth of
// a 720p picture. Half size would add a level too narrow to see for twice the cost of all the others.
constexpr int kBloomLevels = 5;
constexpr int kGroupSize = 8;  // the kernels' thread groups are 8 x 8

// The kernels as this context found them, looked up (and their absence logged) once.
struct BloomKernels {
    bool lookedUp = false;
    ComputeShader* kernels = nullptr;
};

ComputeShader* bloomKernels() {
    BloomKernels& found = RenderContext::current().local<BloomKernels>();
    if (!found.lookedUp) {
        found.lookedUp = true;
        found.kernels = ComputeShader::find("Hidden/Bloom");
        if (!found.kernels) Log::error("Missing compute shader Hidden/Bloom: frames have no bloom");
    }
    return found.kernels;
}

// The levels Spread makes in one group, as many as its kSpreadLevels: all but the first two.
constexpr int kSpreadLevels = kBloomLevels - 2;

// Where Spread keeps its levels, kept by the context and grown to the longest chain asked for.
struct SpreadScratch {
    std::unique_ptr<ComputeBuffer> texels;
};

// Lays `sizes` out one after another in the scratch for Spread, which it returns.
ComputeBuffer* layOutSpread(ComputeShader& kernels, int levelsId, std::span<const glm::ivec2> sizes) {
    std::vector<int> levels(4 * kSpreadLevels, 0);
    int texels = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        levels[4 * k] = texels;
        levels[4 * k + 1] = sizes[k].x;
        levels[4 * k + 2] = sizes[k].y;
        texels += sizes[k].x * sizes[k].y;
    }
    kernels.setFloats(levelsId, std::vector<float>(levels.begin(), levels.end()));
    SpreadScratch& scratch = RenderContext::current().local<SpreadScratch>();
    if (!scratch.texels || scratch.texels->count() < texels)
        scratch.texels = std::make_unique<ComputeBuffer>(texels, int(sizeof(glm::vec4)));
    return scratch.texels.get();
}

RenderTexture* bloomTarget(int width, int height) {
    RenderTextureDescriptor desc{std::max(1, width), std::max(1, height), 1, TextureDimension::Tex2D,
                                 TextureFormat::RGBA16F};
    desc.enableRandomWrite = true;
    RenderTexture* t = RenderTexture::getTemporary(desc);
    if (t) {
        t->setName("Bloom level");
        t->setFilterMode(FilterMode::Bilinear);
        t->setWrapMode(WrapMode::Clamp);
    }
    return t;
}

}  // namespace

RenderTexture* renderBloom(RenderTexture& frame, const BloomSettings& settings) {
    ComputeShader* kernels = bloomKernels();
    if (!kernels || settings.intensity <= 0.0f) return nullptr;
    static const int kSource = propertyId("_Source"), kLevel = propertyId("_Level"),
                     kTarget = propertyId("_Target"), kSpread = propertyId("_BloomSpread"),
                     kLevels = propertyId("_SpreadLevels");
    const int prefilter = kernels->findKernel("Prefilter"), downsample = kernels->findKernel("Downsample"),
              upsample = kernels->findKernel("Upsample"), spread = kernels->findKernel("Spread");
    if (prefilter < 0 || downsample < 0 || upsample < 0 || spread < 0) return nullptr;
    kernels->setFloat("_BloomThreshold", settings.threshold);
    kernels->setFloat("_BloomKnee", settings.knee);
    kernels->setFloat("_BloomScatter", settings.scatter);

    std::vector<RenderTexture*> lent;
    auto lend = [&](int width, int height) {
        RenderTexture* t = bloomTarget(width, height);
        if (t) lent.push_back(t);
        return t;
    };
    auto keepOnly = [&](RenderTexture* kept) {
        for (RenderTexture* t : lent)
            if (t != kept) RenderTexture::releaseTemporary(t);
        return kept;
    };
    auto run = [&](int kernel, Texture* source, RenderTexture* target) {
        kernels->setTexture(kernel, kSource, source);
        kernels->setTexture(kernel, kTarget, target);
        kernels->dispatch(kernel, (target->width() + kGroupSize - 1) / kGroupSize,
                          (target->height() + kGroupSize - 1) / kGroupSize, 1);
    };

    std::vector<glm::ivec2> sizes;
    for (int w = frame.width() / 4, h = frame.height() / 4;
         static_cast<int>(sizes.size()) < kBloomLevels && w >= 2 && h >= 2; w /= 2, h /= 2)
        sizes.emplace_back(w, h);
    if (sizes.empty()) return nullptr;
    // The levels made by dispatches of their own; with three or more, Spread makes the rest, from the
    // third on, and gathers them into the third.
    const std::size_t own = sizes.size() >= 3 ? 2 : sizes.size();
    std::vector<RenderTexture*> down;
    for (std::size_t i = 0; i < own; ++i) {
        RenderTexture* level = lend(sizes[i].x, sizes[i].y);
        if (!level) return keepOnly(nullptr);
        down.push_back(level);
    }

    static const int kFrame = propertyId("_Frame");
    kernels->setTexture(prefilter, kFrame, &frame);
    run(prefilter, nullptr, down[0]);
    for (std::size_t i = 1; i < down.size(); ++i) run(downsample, down[i - 1], down[i]);

    RenderTexture* wide = down.back();
    std::size_t gatherFrom = down.size() - 1;
    if (sizes.size() > own) {
        RenderTexture* gathered = lend(sizes[own].x, sizes[own].y);
        if (!gathered) return keepOnly(nullptr);
        kernels->setBuffer(spread, kSpread, layOutSpread(*kernels, kLevels, std::span(sizes).subspan(own)));
        kernels->setTexture(spread, kSource, down.back());
        kernels->setTexture(spread, kTarget, gathered);
        kernels->dispatch(spread, 1, 1, 1);
        wide = gathered;
        gatherFrom = down.size();
    }
    // Gathered from the smallest level up, each level blended over the wider spread below it.
    for (std::size_t i = gatherFrom; i-- > 0;) {
        RenderTexture* gathered = lend(down[i]->width(), down[i]->height());
        if (!gathered) return keepOnly(nullptr);
        kernels->setTexture(upsample, kLevel, down[i]);
        run(upsample, wide, gathered);
        wide = gathered;
    }
    return keepOnly(wide);
}

void encodeFrame(RenderTexture& frame, const PostProcessing* post) {
    Material* encode = engineMaterial("Hidden/FinalEncode", "frames stay black");
    if (!encode) return;
    RenderTexture* bloom = nullptr;
    if (post) {
        const BloomSettings settings = post->bloom();
        bloom = renderBloom(frame, settings);
        encode->enableKeyword("POST_PROCESS");
        encode->setFloat("_Exposure", post->exposure);
        encode->setFloat("_BloomIntensity", bloom ? settings.intensity : 0.0f);
        encode->setFloat("_BloomThreshold", settings.threshold);
        encode->setFloat("_BloomKnee", settings.knee);
        encode->setTexture("_BloomTex", bloom ? static_cast<Texture*>(bloom) : Texture2D::black());
    } else {
        encode->disableKeyword("POST_PROCESS");
    }
    if (glm::ivec2(frame.width(), frame.height()) == activeDevice().backbufferSize())
        encode->disableKeyword("FRAME_STRETCHED");
    else
        encode->enableKeyword("FRAME_STRETCHED");
    blitToDefaultTarget(&frame, *encode);
    if (bloom) {
        encode->properties().remove(propertyId("_BloomTex"));
        RenderTexture::releaseTemporary(bloom);
    }
}

}  // namespace render

}  // namespace engine
