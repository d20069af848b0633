#include "content/mesh_builder.h"

#include <glm/gtc/matrix_transform.hpp>

namespace content {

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
    return mesh;
}

Matrix4x4 placeAt(const Vector3& position, float yawRadians, float scale) {
    Matrix4x4 m = glm::translate(Matrix4x4(1.0f), position);
    m = glm::rotate(m, yawRadians, Vector3(0, 1, 0));
    return glm::scale(m, Vector3(scale));
}

}  // namespace content
