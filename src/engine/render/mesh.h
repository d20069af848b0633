#pragma once
// Mesh: vertex attributes, triangles per sub-mesh and local bounds, kept on the CPU and uploaded when drawn.
// Front faces wind clockwise seen from outside: for a face with outward normal n and corners a, b, c,
// cross(b - a, c - a) points along n.
//
// Ownership: the built-in primitives (Mesh::primitive) belong to the process; a mesh from clone() or
// createPrimitive() belongs to its caller.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/asset.h"
#include "engine/render/render_context.h"

namespace engine {

struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f};

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    static Bounds fromMinMax(const Vector3& lo, const Vector3& hi) {
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    void encapsulate(const Vector3& point);
    // The axis-aligned box around these bounds carried through `m`.
    Bounds transformed(const Matrix4x4& m) const;
};

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

// A piece of a mesh that is culled on its own (a few trees of a forest, a block of ground): in every
// sub-mesh a run of triangles, the runs of successive clusters following one another.
struct MeshCluster {
    Bounds bounds;              // in the mesh's space, around the cluster's triangles
    std::vector<int> indexEnd;  // per sub-mesh: where the cluster's run ends in triangles(subMesh)
};

class Mesh;

// A coarser stand-in for a mesh where the mesh is small on screen. It has the mesh's sub-meshes and as many
// clusters, its cluster c standing in for the mesh's cluster c (or for the whole mesh, without clusters),
// and is drawn for a piece whose nearest point lies so far away that a metre of the mesh there (scaled with
// its object) spans fewer than `belowPixelsPerMetre` pixels of the image.
struct LevelOfDetail {
    std::unique_ptr<Mesh> mesh;
    float belowPixelsPerMetre = 0.0f;
};

// Where a draw's indices lie in the mesh's shared index buffer.
struct IndexRange {
    int first = 0;
    int count = 0;
};

class Mesh : public Asset {
public:
    Mesh() = default;
    ~Mesh() override;

    // A copy that belongs to the caller (what the lighting components keep as their own source meshes).
    std::unique_ptr<Mesh> clone() const;

    const std::vector<Vector3>& vertices() const { return m_positions; }
    const std::vector<Vector3>& normals() const { return m_normals; }
    const std::vector<Vector4>& tangents() const { return m_tangents; }
    const std::vector<Vector2>& uv() const { return m_uv; }
    const std::vector<Color>& colors() const { return m_colors; }
    // Positions may change without changing the count; other attributes are resized to match.
    void setVertices(std::span<const Vector3> positions);
    void setNormals(std::span<const Vector3> normals);
    void setTangents(std::span<const Vector4> tangents);
    void setUV(std::span<const Vector2> uv);
    void setColors(std::span<const Color> colors);

    int subMeshCount() const { return static_cast<int>(m_subMeshes.size()); }
    void setSubMeshCount(int count);
    const std::vector<std::uint32_t>& triangles(int subMesh = 0) const;
    // Indices must be below the vertex count; offending sets are refused with a logged line.
    void setTriangles(std::span<const std::uint32_t> indices, int subMesh = 0);

    const Bounds& bounds() const { return m_bounds; }
    void setBounds(const Bounds& bounds) { m_bounds = bounds; }
    // Also the clusters' bounds.
    void recalculateBounds();

    // Splits the mesh into clusters: `indexEnds[c][s]` is where cluster c's run ends in sub-mesh s, never
    // before the previous cluster's, the last cluster's at the end of every sub-mesh. Their bounds are taken
    // from the vertices they use. A split that does not fit is refused with a logged line; setting triangles
    // or the sub-mesh count drops the clusters (the mesh is then culled whole).
    void setClusters(const std::vector<std::vector<int>>& indexEnds);
    const std::vector<MeshCluster>& clusters() const { return m_clusters; }
    // The indices of clusters first .. first + count - 1 in `subMesh`; a count of 0 means the whole sub-mesh.
    IndexRange indexRange(int subMesh, int firstCluster = 0, int clusterCount = 0) const;
    void recalculateNormals();

    // Coarser levels, each drawn farther away than the one before: a level is refused with a logged line
    // unless it fits (LevelOfDetail) and its threshold lies below the previous level's. Setting vertices,
    // triangles or the sub-mesh count drops them (a mesh reshaped by its owner is drawn as it is).
    void addLevelOfDetail(std::unique_ptr<Mesh> coarser, float belowPixelsPerMetre);
    const std::vector<LevelOfDetail>& levelsOfDetail() const { return m_levels; }
    // What to draw of a piece of this mesh where a metre spans `pixelsPerMetre` pixels: this mesh or the
    // coarsest level whose threshold lies above that.
    Mesh& levelOfDetail(float pixelsPerMetre);

    static Mesh* primitive(PrimitiveType type);
    static std::unique_ptr<Mesh> createPrimitive(PrimitiveType type);
    // A coarse sphere (144 triangles) whose faces all lie outside the sphere of diameter 1 around its origin:
    // a light's proxy volume that covers every point of that sphere for a fifth of the primitive sphere's
    // triangles, which a software rasteriser sets up one by one. Its equator is two rings joined by faces of
    // no area, the upper half's vertices with texture v = 1 and the lower half's with v = 0: moving the
    // halves apart along y stretches those faces into a cylinder, so the same mesh covers a capsule.
    // Belongs to the process.
    static Mesh* enclosingSphere();

    // GPU side, made or refreshed on demand; sub-mesh ranges index into one shared index buffer.
    render::MeshHandle deviceHandle();
    int subMeshFirstIndex(int subMesh) const;
    int subMeshIndexCount(int subMesh) const;
    // Triangles over all sub-meshes.
    int triangleCount() const;
    // Counts changes of the mesh's contents, for caches of what it draws.
    std::uint64_t revision() const { return m_revision; }

private:
    void changed() {
        m_dirty = true;
        ++m_revision;
    }

    std::vector<Vector3> m_positions;
    std::vector<Vector3> m_normals;
    std::vector<Vector4> m_tangents;
    std::vector<Vector2> m_uv;
    std::vector<Color> m_colors;
    std::vector<std::vector<std::uint32_t>> m_subMeshes{1};
    Bounds m_bounds;
    std::vector<MeshCluster> m_clusters;
    std::vector<LevelOfDetail> m_levels;
    render::DeviceResource<render::MeshHandle> m_gpu;
    bool m_dirty = true;
    std::uint64_t m_revision = 0;
};

}  // namespace engine
