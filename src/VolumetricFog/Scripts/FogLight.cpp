/*
 * Keeps the fog light registered while it is enabled and ties its shadow resources to that
 * lifetime. onEnable() and update() add it until Add() succeeds; onDisable() takes it out and
 * drops the shadow recordings, while the shadow map itself goes back only in onDestroy() or when
 * its size changes.
 */
#include "VolumetricFog/Scripts/FogLight.h"

#include "LightManager/Scripts/LightManager.h"
#include "MinValueAttribute/MinValueAttribute.h"

FogLight::FogLight()
    : m_BlurShadowmapShader(engine::Shader::find(kBlurShadowmapShaderName)),
      m_CopyShadowParamsShader(engine::Shader::find(kCopyShadowParamsShaderName)) {}

FogLight::~FogLight() = default;

void FogLight::onEnable() {
    AddToLightManager();
}

void FogLight::update() {
    AddToLightManager();
}

void FogLight::onDisable() {
    LightManager<FogLight>::Remove(this);
    m_AddedToLightManager = false;
    // Empties both command buffers and releases the parameter buffer, without which the fog
    // samples no shadow from this light.
    CleanupDirectionalShadowmap();
}

void FogLight::onDestroy() {
    // The map is kept from one recording to the next; a destroyed light makes no more: hand it back now.
    ReleaseTemporary(m_Shadowmap);
}

void FogLight::AddToLightManager() {
    if (!m_AddedToLightManager) m_AddedToLightManager = LightManager<FogLight>::Add(this);
}

void FogLight::describe(engine::Describe<FogLight>& d) {
    // Brings in the intensity and range multipliers with their bounds.
    d.inherit<LightOverride>();
    d.field("m_ForceOnForFog", &FogLight::m_ForceOnForFog);
    d.field("m_Shadows", &FogLight::m_Shadows);
    d.field("m_ShadowmapRes", &FogLight::m_ShadowmapRes);
    d.field("m_BlurIterations", &FogLight::m_BlurIterations).min(0).max(3);
    MinValueAttribute(0).annotate(d.field("m_BlurSize", &FogLight::m_BlurSize));
    MinValueAttribute(0).annotate(d.field("m_ESMExponent", &FogLight::m_ESMExponent));
    d.field("m_Bounded", &FogLight::m_Bounded);
    d.field("m_BlurShadowmapShader", &FogLight::m_BlurShadowmapShader);
    d.field("m_CopyShadowParamsShader", &FogLight::m_CopyShadowParamsShader);
}
