#pragma once
// The builder every generated mesh is made with: vertices with normals and vertex colours, triangles per
// sub-mesh (one material each), all carried through a current transform.
#include <cassert>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/color.h"
#include "engine/render/mesh.h"

namespace content {

using engine::Color;
using engine::Matrix4x4;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTau = 2.0f * kPi;

// Collects vertices and triangles per sub-mesh; everything added is carried through the current transform.
// A builder makes one level of detail of a mesh: 0 the full mesh, each level after it coarser (for where the
// mesh is small on screen), with the same clusters in the same order.
class Builder {
public:
    explicit Builder(int subMeshes, int level = 0)
        : m_triangles(static_cast<std::size_t>(subMeshes)), m_level(level) {}

    int level() const { return m_level; }

    void use(int subMesh) {
        assert(subMesh >= 0 && static_cast<std::size_t>(subMesh) < m_triangles.size());
        m_sub = static_cast<std::size_t>(subMesh);
    }
    void setTransform(const Matrix4x4& m) {
        m_transform = m;
        m_normalTransform = glm::transpose(glm::inverse(glm::mat3(m)));
    }

    std::uint32_t vertex(const Vector3& position, const Vector3& normal, const Color& colour) {
        m_positions.push_back(Vector3(m_transform * Vector4(position, 1.0f)));
        m_normals.push_back(glm::normalize(m_normalTransform * normal));
        m_colours.push_back(colour);
        return static_cast<std::uint32_t>(m_positions.size() - 1);
    }
    // Indices as given: the caller has wound them so that cross(b - a, c - a) faces outward.
    void rawTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        m_triangles[m_sub].insert(m_triangles[m_sub].end(), {a, b, c});
    }
    // Flipped if needed to face along `outward` (a local direction).
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& outward) {
        const Vector3 out = m_normalTransform * outward;
        const Vector3 n = glm::cross(m_positions[b] - m_positions[a], m_positions[c] - m_positions[a]);
        if (glm::dot(n, out) < 0.0f) std::swap(b, c);
        rawTriangle(a, b, c);
    }
    // A flat-shaded triangle with its own vertices, facing along `outward`.
    void facet(const Vector3& a, Vector3 b, Vector3 c, const Color& colour, const Vector3& outward) {
        Vector3 n = glm::cross(b - a, c - a);
        const float length = glm::length(n);
        if (length < 1e-9f) return;
        n /= length;
        if (glm::dot(n, outward) < 0.0f) {
            std::swap(b, c);
            n = -n;
        }
        rawTriangle(vertex(a, n, colour), vertex(b, n, colour), vertex(c, n, colour));
    }
    void facetQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                   const Color& colour, const Vector3& outward) {
        facet(a, b, c, colour, outward);
        facet(a, c, d, colour, outward);
    }

    // Closes a cluster: what was added since the last one is culled on its own (mesh.h). A mesh whose
    // builder never closes one is culled whole.
    void endCluster();

    std::unique_ptr<Mesh> build(const std::string& name) const;

private:
    std::vector<Vector3> m_positions;
    std::vector<Vector3> m_normals;
    std::vector<Color> m_colours;
    std::vector<std::vector<std::uint32_t>> m_triangles;
    std::vector<std::vector<int>> m_clusterEnds;
    std::size_t m_sub = 0;
    int m_level = 0;
    Matrix4x4 m_transform{1.0f};
    glm::mat3 m_normalTransform{1.0f};
};

// A transform that stands something at `position`, turned `yawRadians` about y and scaled.
Matrix4x4 placeAt(const Vector3& position, float yawRadians, float scale = 1.0f);

}  // namespace content
