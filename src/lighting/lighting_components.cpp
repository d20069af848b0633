/*
 * Ties each lighting class to a text name through one engine template call per type; the includes
 * supply the class declarations those calls need.
 */
#include "lighting/lighting_components.h"

#include "AreaLight/Scripts/AreaLight.h"
#include "LightManager/Scripts/LightManagerFogEllipsoids.h"
#include "LightManager/Scripts/LightManagerFogLights.h"
#include "TubeLight/Scripts/TubeLight.h"
#include "TubeLight/Scripts/TubeLightShadowPlane.h"
#include "VolumetricFog/Scripts/FogEllipsoid.h"
#include "VolumetricFog/Scripts/FogLight.h"
#include "VolumetricFog/Scripts/VolumetricFog.h"
#include "Wind/Scripts/Wind.h"
#include "engine/core/describe.h"

void registerLightingComponents() {
    // The string is what scene files use, so it is separate from the C++ identifier: renaming a
    // class leaves scenes working as long as its string stays, while changing the string breaks
    // scenes that use the old one.
    engine::registerComponent<AreaLight>("AreaLight");
    engine::registerComponent<FogEllipsoid>("FogEllipsoid");
    engine::registerComponent<FogLight>("FogLight");
    engine::registerComponent<LightManagerFogEllipsoids>("LightManagerFogEllipsoids");
    engine::registerComponent<LightManagerFogLights>("LightManagerFogLights");
    engine::registerComponent<TubeLight>("TubeLight");
    engine::registerComponent<TubeLightShadowPlane>("TubeLightShadowPlane");
    engine::registerComponent<VolumetricFog>("VolumetricFog");
    engine::registerComponent<Wind>("Wind");
}
