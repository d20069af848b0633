#pragma once
// TubeLightShadowPlane: a plane, given by its object's position and facing, that blocks a tube light on the
// side its forward (+z) points to; the feather softens the edge over m_Feather tenths of a unit. A tube light
// refers to up to two of them; its shader and the fog's inject kernel evaluate them.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/math.h"

class TubeLightShadowPlane : public engine::Component {
public:
    // What a tube light hands on per plane: a point x is on the plane when dot(plane.xyz, x) == plane.w.
    struct Params {
        engine::Vector4 plane{0.0f};
        float feather = 0.0f;
    };

    float m_Feather = 1.0f;

    // (n, n . q): n the object's world forward, q its world position.
    engine::Vector4 GetShadowPlaneVector() const;
    float feather() const { return m_Feather * 0.1f; }

    static void describe(engine::Describe<TubeLightShadowPlane>& d);
};
