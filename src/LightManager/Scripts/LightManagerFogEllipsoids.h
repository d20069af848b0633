#pragma once
// The fog-ellipsoid registry of a scene (see LightManager.h).
#include "LightManager/Scripts/LightManager.h"
#include "VolumetricFog/Scripts/FogEllipsoid.h"

class LightManagerFogEllipsoids : public LightManager<FogEllipsoid> {};
