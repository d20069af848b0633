#pragma once
// The fog-light registry of a scene (see LightManager.h).
#include "LightManager/Scripts/LightManager.h"
#include "VolumetricFog/Scripts/FogLight.h"

class LightManagerFogLights : public LightManager<FogLight> {};
