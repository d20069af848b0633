// FogLight's capture of a directional light's shadow for the fog (see FogLight.h).
#include <algorithm>
#include <bit>
#include <string>

#include "VolumetricFog/Scripts/FogLight.h"
#include "engine/core/log.h"
#include "engine/render/graphics.h"
#include "engine/render/light.h"
#include "engine/render/render_quality.h"
#include "engine/render/system_info.h"

namespace {
// The engine's directional shadow map: 4096 texels a side at the default quality, less at the lower presets,
// where the chain starts from what the light really renders instead of blowing a smaller map up.
int lightShadowmapSize() {
    return engine::render::qualitySettings().shadowMapSize;
}
constexpr int kPassDownscaleShadowmap = 4;
constexpr int kPassDownscaleMoments = 5;

std::unique_ptr<engine::Material> makeHiddenMaterial(engine::Shader* shader) {
    if (!shader) engine::Log::error("Missing shader");
    auto material = std::make_unique<engine::Material>(shader);
    material->setHideFlags(engine::HideFlags::HideAndDontSave);
    return material;
}
}  // namespace

int FogLight::directionalShadowmapSize(TextureSize res) {
    return std::min(static_cast<int>(res), lightShadowmapSize() / 2);
}

int FogLight::directionalDownscaleSteps(TextureSize res) {
    const int ratio = lightShadowmapSize() / std::max(1, directionalShadowmapSize(res));
    return ratio < 1 ? 0 : std::bit_width(static_cast<unsigned>(ratio)) - 1;  // log2, truncated
}

void FogLight::InitDirectionalShadowmap() {
    if (m_BufGrabShadowmap || !m_Shadows) return;
    Init();
    if (m_Type != Type::Directional) return;
    engine::Light& light = *this->light();

    m_BufGrabShadowmap = std::make_unique<engine::CommandBuffer>("Grab shadowmap for Volumetric Fog");
    // The chain reads nothing but the light's map and writes m_Shadowmap, which this light keeps: while the
    // engine keeps the map, last frame's reduction is still right.
    m_BufGrabShadowmap->setDerivedFromShadowmap(true);
    light.addCommandBuffer(engine::LightEvent::AfterShadowMap, m_BufGrabShadowmap.get());
    m_BufGrabShadowParams = std::make_unique<engine::CommandBuffer>("Grab shadow params for Volumetric Fog");
    light.addCommandBuffer(engine::LightEvent::BeforeScreenspaceMask, m_BufGrabShadowParams.get());

    // A missing shader is logged here; the material then draws nothing and the fog sees an unwritten map.
    m_BlurShadowmapMaterial = makeHiddenMaterial(m_BlurShadowmapShader.get());
    m_CopyShadowParamsMaterial = makeHiddenMaterial(m_CopyShadowParamsShader.get());
}

void FogLight::UpdateDirectionalShadowmap() {
    InitDirectionalShadowmap();
    if (m_BufGrabShadowmap) m_BufGrabShadowmap->clear();
    if (m_BufGrabShadowParams) m_BufGrabShadowParams->clear();
    if (!m_Shadows) return;
    Init();
    if (m_Type != Type::Directional) return;

    if (!m_ShadowParamsCB) m_ShadowParamsCB = std::make_unique<engine::ComputeBuffer>(1, kShadowParamsStride);
    engine::Graphics::setRandomWriteTarget(2, *m_ShadowParamsCB);
    // One point, no mesh: the copy shader writes the light's shadow parameters into random-write target 2
    // when the light reaches its screen-space shadow mask, so they never pass through the CPU.
    m_BufGrabShadowParams->drawProcedural(engine::Matrix4x4(1.0f), m_CopyShadowParamsMaterial.get(), 0,
                                          engine::render::Topology::Points, 1);

    const int w = directionalShadowmapSize(m_ShadowmapRes);
    const int steps = directionalDownscaleSteps(m_ShadowmapRes);

    // The light's shadow map is the active target here; read its depths, not depth comparisons.
    m_BufGrabShadowmap->setShadowSamplingMode(engine::BuiltinRenderTextureType::CurrentActive,
                                              engine::ShadowSamplingMode::RawDepth);

    // The map of the last recording is kept while it has the size asked for: the same target makes the
    // same recording, which the engine leaves out while the light's map stays as it was.
    engine::RenderTexture* shadowmap = m_Shadowmap && m_Shadowmap->width() == w ? m_Shadowmap.get() : nullptr;
    if (!shadowmap) {
        ReleaseTemporary(m_Shadowmap);
        const int largest = engine::SystemInfo::maxTextureSize();
        if (largest <= 0 || w <= largest)
            shadowmap = engine::RenderTexture::getTemporary(w, w, 0, engine::TextureFormat::RG16F);
    }
    if (!shadowmap) {
        // Nothing is grabbed, so the fog samples no shadow (SetUpDirectionalShadowmapForSampling).
        m_BufGrabShadowmap->clear();
        m_BufGrabShadowParams->clear();
        engine::Log::error("FogLight '" + gameObject().name() + "': no shadow map of " + std::to_string(w) +
                           " x " + std::to_string(w) + " for the fog; the fog is unshadowed by this light");
        return;
    }
    shadowmap->setFilterMode(engine::FilterMode::Bilinear);
    shadowmap->setWrapMode(engine::WrapMode::Clamp);
    m_Shadowmap = engine::Ref<engine::RenderTexture>(shadowmap);

    if (temp.size() != static_cast<std::size_t>(std::max(0, steps - 1)))
        temp.assign(std::max(0, steps - 1), 0);

    // The chain's intermediate temporaries are reclaimed by the engine once the buffer has run.
    int size = lightShadowmapSize() / 2;
    for (int i = 0; i < steps; ++i) {
        m_BufGrabShadowmap->setGlobalVector("_TexelSize",
                                            engine::Vector4(0.5f / size, 0.5f / size, 0.0f, 0.0f));
        engine::RenderTargetIdentifier target(shadowmap);
        if (i < steps - 1) {
            temp[i] = engine::Shader::propertyToID("ShadowmapDownscaleTemp" + std::to_string(i));
            m_BufGrabShadowmap->getTemporaryRT(temp[i], size, size, 0, engine::FilterMode::Bilinear,
                                               engine::TextureFormat::RG16F);
            target = engine::RenderTargetIdentifier(temp[i]);
        }
        if (i == 0) {
            m_BufGrabShadowmap->setGlobalTexture("_DirShadowmap",
                                                 engine::BuiltinRenderTextureType::CurrentActive);
            m_BufGrabShadowmap->blit(engine::BuiltinRenderTextureType::None, target,
                                     m_BlurShadowmapMaterial.get(), kPassDownscaleShadowmap);
        } else {
            m_BufGrabShadowmap->blit(engine::RenderTargetIdentifier(temp[i - 1]), target,
                                     m_BlurShadowmapMaterial.get(), kPassDownscaleMoments);
        }
        size /= 2;
    }
}

bool FogLight::SetUpDirectionalShadowmapForSampling(bool shadows, engine::ComputeShader& cs, int kernel) {
    if (!shadows || !m_ShadowParamsCB || !m_Shadowmap) {
        cs.setFloat("_DirLightShadows", 0.0f);
        return false;
    }
    cs.setFloat("_DirLightShadows", 1.0f);
    cs.setBuffer(kernel, "_ShadowParams", m_ShadowParamsCB.get());
    cs.setTexture(kernel, "_DirectionalShadowmap", m_Shadowmap.get());
    return true;
}

void FogLight::CleanupDirectionalShadowmap() {
    if (m_BufGrabShadowmap) m_BufGrabShadowmap->clear();
    if (m_BufGrabShadowParams) m_BufGrabShadowParams->clear();
    if (m_ShadowParamsCB) {
        m_ShadowParamsCB->release();
        m_ShadowParamsCB.reset();
    }
}

void FogLight::ReleaseTemporary(engine::Ref<engine::RenderTexture>& rt) {
    if (!rt || !rt->isTemporary()) return;
    engine::RenderTexture::releaseTemporary(rt.get());
    rt = engine::Ref<engine::RenderTexture>();
}
