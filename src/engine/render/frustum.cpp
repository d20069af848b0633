#include "engine/render/frustum.h"

namespace engine::render {

Frustum::Frustum(const Matrix4x4& viewProjection) {
    const glm::mat4 m = glm::transpose(viewProjection);  // rows of the view-projection
    m_planes = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
}

bool Frustum::sees(const Bounds& box) const {
    for (const Vector4& p : m_planes) {
        const Vector3 n(p);
        // The box's corner farthest along the normal decides.
        const float reach = glm::dot(box.extents, glm::abs(n));
        if (glm::dot(n, box.center) + p.w + reach < 0.0f) return false;
    }
    return true;
}

}  // namespace engine::render
