#pragma once
// FogLight: makes the light on its scene object shine into the fog volume. It registers itself in the scene's
// fog-light registry, from which the fog takes the lights to inject every frame, and carries the settings
// the fog and the area-light shadows read.
//
// On a directional light with m_Shadows it also captures the light's shadow for the fog, on the GPU: one
// command buffer, run right after the light's 4096 x 4096 shadow map is rendered, halves that map down to a
// small two-channel texture of its own (m_Shadowmap); the other, run before the screen-space shadow mask,
// copies the light's 336-byte shadow parameters into a one-element buffer. Nothing is read back. The first
// buffer is derived from the light's map alone, so while the engine keeps that map from frame to frame it
// is left out and m_Shadowmap, which the fog light keeps, still holds its result.
// (Sources: FogLight.cpp, FogLight.DirectionalShadow.cpp.)
#include <memory>
#include <vector>

#include "LightOverride/LightOverride.h"
#include "engine/core/describe.h"
#include "engine/core/ref.h"
#include "engine/render/command_buffer.h"
#include "engine/render/compute.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

class FogLight : public LightOverride {
public:
    enum class TextureSize : int { x256 = 256, x512 = 512, x1024 = 1024 };

    // Names of the shader assets that come with the component.
    static constexpr const char* kBlurShadowmapShaderName = "Hidden/ShadowmapBlur";
    static constexpr const char* kCopyShadowParamsShaderName = "Hidden/VolumetricFog/CopyShadowParams";
    // Bytes of the light's shadow parameters, laid out as the copy shader writes them and the inject
    // kernel reads them: four world-to-shadow matrices, four split spheres and their squared radii.
    static constexpr int kShadowParamsStride = 336;

    FogLight();
    ~FogLight() override;

    bool m_ForceOnForFog = false;
    bool m_Shadows = false;
    TextureSize m_ShadowmapRes = TextureSize::x256;
    int m_BlurIterations = 0;
    float m_BlurSize = 1.0f;
    float m_ESMExponent = 40.0f;
    bool m_Bounded = true;
    engine::Ref<engine::Shader> m_BlurShadowmapShader;
    engine::Ref<engine::Shader> m_CopyShadowParamsShader;

    bool GetForceOn() const override { return m_ForceOnForFog; }

    // Re-records both of the light's buffers for the coming render; the fog calls it for its directional
    // fog light before its camera renders.
    void UpdateDirectionalShadowmap();
    // Binds the captured shadow on the fog's inject kernel ("_DirLightShadows" 1, "_ShadowParams",
    // "_DirectionalShadowmap"); "_DirLightShadows" 0 and false while there is nothing to bind.
    bool SetUpDirectionalShadowmapForSampling(bool shadows, engine::ComputeShader& cs, int kernel);
    void CleanupDirectionalShadowmap();

    // Sizes of the directional chain: the fog's map is w x w, reached from 4096 in `steps` halvings.
    static int directionalShadowmapSize(TextureSize res);
    static int directionalDownscaleSteps(TextureSize res);

    bool addedToLightManager() const { return m_AddedToLightManager; }

    static void describe(engine::Describe<FogLight>& d);

protected:
    void onEnable() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void AddToLightManager();
    void InitDirectionalShadowmap();
    static void ReleaseTemporary(engine::Ref<engine::RenderTexture>& rt);

    bool m_AddedToLightManager = false;
    std::unique_ptr<engine::CommandBuffer> m_BufGrabShadowmap;
    std::unique_ptr<engine::CommandBuffer> m_BufGrabShadowParams;
    engine::Ref<engine::RenderTexture> m_Shadowmap;
    std::unique_ptr<engine::ComputeBuffer> m_ShadowParamsCB;
    std::unique_ptr<engine::Material> m_BlurShadowmapMaterial;
    std::unique_ptr<engine::Material> m_CopyShadowParamsMaterial;
    std::vector<int> temp;
};

template <>
struct engine::EnumValues<FogLight::TextureSize> {
    static constexpr FogLight::TextureSize list[] = {FogLight::TextureSize::x256, FogLight::TextureSize::x512,
                                                     FogLight::TextureSize::x1024};
};
