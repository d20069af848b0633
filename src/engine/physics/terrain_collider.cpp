/*
 * Turns the sampled heights into a scaled heightfield shape, and reports a grid whose resolution
 * and sample count disagree.
 */
#include "engine/physics/terrain_collider.h"

namespace engine {

ColliderShape TerrainCollider::shape(const Vector3& scale) const {
    const Vector3 s = glm::abs(scale);
    ColliderShape out;
    out.kind = ColliderShape::Kind::Heightfield;
    out.center = center * scale;
    out.resolution = resolution;
    // Samples sit on cell edges, so 3 per side span 2 cells: size.x 10 at scale 1 gives cells 5
    // wide. A resolution of 1 would divide by zero, which problem() reports.
    const float cells = static_cast<float>(resolution - 1);
    out.cellSize = {size.x * s.x / cells, size.z * s.z / cells};
    out.heights.reserve(heights.size());
    for (float h : heights) out.heights.push_back(h * size.y * s.y);
    return out;
}

std::string TerrainCollider::problem() const {
    if (resolution < 2) return "resolution " + std::to_string(resolution) + " is below 2";
    // Widened before multiplying, so a large resolution cannot overflow int.
    const size_t wanted = static_cast<size_t>(resolution) * static_cast<size_t>(resolution);
    if (heights.size() != wanted)
        return "expected " + std::to_string(wanted) + " heights for resolution " +
               std::to_string(resolution) + ", got " + std::to_string(heights.size());
    return "";
}

void TerrainCollider::describe(Describe<TerrainCollider>& d) {
    d.inherit<Collider>();
    d.field("size", &TerrainCollider::size);
    d.field("resolution", &TerrainCollider::resolution);
    d.field("heights", &TerrainCollider::heights);
}

}  // namespace engine
