/*
 * Hands the scene's fog-ellipsoid registry class to the engine's component macro.
 */
#include "LightManager/Scripts/LightManagerFogEllipsoids.h"

#include "engine/core/describe.h"

YINGLING_COMPONENT(LightManagerFogEllipsoids);
