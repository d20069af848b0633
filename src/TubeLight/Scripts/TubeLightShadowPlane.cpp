/*
 * Packs the object's facing and position into a plane for the light.
 */
#include "TubeLight/Scripts/TubeLightShadowPlane.h"

#include "engine/core/transform.h"

engine::Vector4 TubeLightShadowPlane::GetShadowPlaneVector() const {
    const engine::Vector3 n = transform().forward();
    // Facing +z at (5, 0, 3) gives (0, 0, 1, 3).
    return engine::Vector4(n, glm::dot(n, transform().position()));
}

void TubeLightShadowPlane::describe(engine::Describe<TubeLightShadowPlane>& d) {
    d.field("m_Feather", &TubeLightShadowPlane::m_Feather).min(0);
}
