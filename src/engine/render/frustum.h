#pragma once
// Frustum: the six planes of a view-projection, for culling boxes. A box is kept unless it lies wholly
// outside one plane, so a box near a corner may be kept though it misses the view, but a box that meets the
// view is never dropped.
#include <array>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine::render {

class Frustum {
public:
    // `viewProjection` maps world space to OpenGL clip space (z from -w to +w).
    explicit Frustum(const Matrix4x4& viewProjection);
    bool sees(const Bounds& box) const;

private:
    std::array<Vector4, 6> m_planes;  // xyz inward normal, w offset: inside where dot(n, p) + w >= 0
};

}  // namespace engine::render
