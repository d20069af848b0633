/*
 * Keeps the ellipsoid registered while it is enabled. onEnable() and update() both try to add it
 * until Add() succeeds, and onDisable() removes it and clears the flag, so that enabling it again
 * registers it anew.
 */
#include "VolumetricFog/Scripts/FogEllipsoid.h"

#include "LightManager/Scripts/LightManager.h"
#include "MinValueAttribute/MinValueAttribute.h"

void FogEllipsoid::onEnable() {
    AddToLightManager();
}

void FogEllipsoid::update() {
    AddToLightManager();
}

void FogEllipsoid::onDisable() {
    LightManager<FogEllipsoid>::Remove(this);
    m_AddedToLightManager = false;
}

void FogEllipsoid::AddToLightManager() {
    // The flag takes Add()'s result: a failure leaves it false for the next update, and a success
    // prevents a second entry.
    if (!m_AddedToLightManager) m_AddedToLightManager = LightManager<FogEllipsoid>::Add(this);
}

void FogEllipsoid::describe(engine::Describe<FogEllipsoid>& d) {
    d.field("m_Blend", &FogEllipsoid::m_Blend);
    d.field("m_Density", &FogEllipsoid::m_Density).min(0);
    MinValueAttribute(0).annotate(d.field("m_Radius", &FogEllipsoid::m_Radius));
    MinValueAttribute(0).annotate(d.field("m_Stretch", &FogEllipsoid::m_Stretch));
    d.field("m_Feather", &FogEllipsoid::m_Feather).min(0).max(1);
    d.field("m_NoiseAmount", &FogEllipsoid::m_NoiseAmount).min(0).max(1);
    d.field("m_NoiseSpeed", &FogEllipsoid::m_NoiseSpeed);
    MinValueAttribute(0).annotate(d.field("m_NoiseScale", &FogEllipsoid::m_NoiseScale));
}
