#pragma once
// Camera: renders the scene from its object's pose (looking down +Z). Enabled cameras render by depth.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/io/describe.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};

    static void describe(Describe<Camera>& d);
};

}  // namespace engine
