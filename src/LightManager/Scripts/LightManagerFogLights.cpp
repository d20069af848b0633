#include "LightManager/Scripts/LightManagerFogLights.h"

#include "engine/io/describe.h"

YINGLING_COMPONENT(LightManagerFogLights);
