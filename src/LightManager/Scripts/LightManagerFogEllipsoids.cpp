#include "LightManager/Scripts/LightManagerFogEllipsoids.h"

#include "engine/io/describe.h"

YINGLING_COMPONENT(LightManagerFogEllipsoids);
