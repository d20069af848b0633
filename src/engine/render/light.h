#pragma once
// Light: an engine light on a scene object. Directional lights shine along the object's forward; point
// lights fall off to zero at `range`.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/io/describe.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    LightShadows shadows = LightShadows::None;

    static void describe(Describe<Light>& d);
};

}  // namespace engine
