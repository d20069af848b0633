/*
 * Hands the scene's fog-light registry class to the engine's component macro.
 */
#include "LightManager/Scripts/LightManagerFogLights.h"

#include "engine/core/describe.h"

YINGLING_COMPONENT(LightManagerFogLights);
