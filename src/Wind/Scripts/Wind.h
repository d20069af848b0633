#pragma once
// A wind for the fog: a speed and the direction its object faces (local +Z in world space). The fog volume
// holds one and moves its noise with it; the wind does nothing of its own.
#include "engine/core/component.h"
#include "engine/core/describe.h"

class Wind : public engine::Component {
public:
    float m_Speed = 1.0f;

    static void describe(engine::Describe<Wind>& d);
};
