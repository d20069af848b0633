/*
 * Gathers a Builder's arrays into a finished Mesh; build() is const, so the builder keeps its
 * data, and cluster ends travel as running index counts, one per sub-mesh.
 */
#include "content/mesh_builder.h"

#include <glm/gtc/matrix_transform.hpp>

namespace content {

void Builder::endCluster() {
    std::vector<int> ends;
    for (const auto& tris : m_triangles) ends.push_back(static_cast<int>(tris.size()));
    // Equal ends mean nothing was added since the last close, so no empty cluster is stored.
    if (m_clusterEnds.empty() || m_clusterEnds.back() != ends) m_clusterEnds.push_back(std::move(ends));
}

std::unique_ptr<Mesh> Builder::build(const std::string& name) const {
    auto mesh = std::make_unique<Mesh>();
    mesh->setName(name);
    mesh->setVertices(m_positions);
    mesh->setNormals(m_normals);
    mesh->setColors(m_colours);
    mesh->setSubMeshCount(static_cast<int>(m_triangles.size()));
    for (std::size_t i = 0; i < m_triangles.size(); ++i)
        mesh->setTriangles(m_triangles[i], static_cast<int>(i));
    mesh->recalculateBounds();
    if (!m_clusterEnds.empty()) {
        // What came after the last closed cluster is one more.
        std::vector<std::vector<int>> ends = m_clusterEnds;
        std::vector<int> all;
        for (const auto& tris : m_triangles) all.push_back(static_cast<int>(tris.size()));
        // Skipped when the last close already covered every index.
        if (ends.back() != all) ends.push_back(std::move(all));
        mesh->setClusters(ends);
    }
    return mesh;
}

Matrix4x4 placeAt(const Vector3& position, float yawRadians, float scale) {
    Matrix4x4 m = glm::translate(Matrix4x4(1.0f), position);
    // Each call multiplies on the right: a point is scaled first, then turned, then moved, so
    // scale leaves `position` alone.
    m = glm::rotate(m, yawRadians, Vector3(0, 1, 0));
    return glm::scale(m, Vector3(scale));
}

}  // namespace content
