/*
 * Keeps mesh geometry in memory, checks it as it is set, and uploads it when deviceHandle is asked
 * for it. Positions go first, because their count is what attributes and indices are checked
 * against; triangles follow, then clusters and levels of detail, which new triangles discard.
 * Setters report through changed(), and a mesh marked dirty is uploaded again at the next request.
 * The primitives further down collect vertices and outward-facing triangles in a Builder, which
 * hands them to the same setters.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/core/log.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------
// Bounds

void Bounds::encapsulate(const Vector3& point) {
    *this = fromMinMax(glm::min(min(), point), glm::max(max(), point));
}

// Sums the absolute matrix entries times the half-extents, so the new axis-aligned box encloses
// the turned one. Extents of 1 turned 45 degrees about y become 0.707 + 0.707 = 1.414 in x and z
// and stay 1 in y. The matrix must be affine, since the w of the moved centre is dropped.
Bounds Bounds::transformed(const Matrix4x4& m) const {
    const Vector3 c = Vector3(m * Vector4(center, 1.0f));
    Vector3 e(0.0f);
    for (int axis = 0; axis < 3; ++axis)
        for (int col = 0; col < 3; ++col) e[axis] += std::abs(m[col][axis]) * extents[col];
    return {c, e};
}

// ---------------------------------------------------------------------------------------------------------
// Mesh

Mesh::~Mesh() {
    m_gpu.release(&render::Device::destroyMesh);
}

// Each coarser level is cloned in turn, so editing the copy's levels leaves this mesh's alone. The
// device mesh is not copied; the clone gets its own from deviceHandle.
std::unique_ptr<Mesh> Mesh::clone() const {
    auto copy = std::make_unique<Mesh>();
    copy->setName(name());
    copy->m_positions = m_positions;
    copy->m_normals = m_normals;
    copy->m_tangents = m_tangents;
    copy->m_uv = m_uv;
    copy->m_colors = m_colors;
    copy->m_subMeshes = m_subMeshes;
    copy->m_bounds = m_bounds;
    copy->m_clusters = m_clusters;
    for (const LevelOfDetail& level : m_levels)
        copy->m_levels.push_back({level.mesh->clone(), level.belowPixelsPerMetre});
    return copy;
}

// Attributes already set stay with the vertices that remain, and added vertices get defaults:
// normal +z, tangent +x, uv 0 and white. Indices are not checked again here, so a mesh that
// shrinks needs setTriangles before anything walks its triangles.
void Mesh::setVertices(std::span<const Vector3> positions) {
    m_positions.assign(positions.begin(), positions.end());
    m_levels.clear();  // they were made of the shape these positions replace
    const std::size_t n = m_positions.size();
    m_normals.resize(n, Vector3(0, 0, 1));
    m_tangents.resize(n, Vector4(1, 0, 0, 1));
    m_uv.resize(n, Vector2(0.0f));
    m_colors.resize(n, Color(1.0f));
    changed();
}

namespace {
// Takes all values or none: a wrong count is logged and the old array stays. Each attribute array
// thus keeps the length of m_positions, which lets deviceHandle read all five with one index.
template <class T>
void assignAttribute(std::vector<T>& target, std::span<const T> values, std::size_t vertexCount,
                     const char* what, const std::string& mesh) {
    if (values.size() != vertexCount) {
        Log::error("Mesh '" + mesh + "': " + std::to_string(values.size()) + " " + what + " for " +
                   std::to_string(vertexCount) + " vertices");
        return;
    }
    target.assign(values.begin(), values.end());
}
}  // namespace

void Mesh::setNormals(std::span<const Vector3> normals) {
    assignAttribute(m_normals, normals, m_positions.size(), "normals", name());
    changed();
}
void Mesh::setTangents(std::span<const Vector4> tangents) {
    assignAttribute(m_tangents, tangents, m_positions.size(), "tangents", name());
    changed();
}
void Mesh::setUV(std::span<const Vector2> uv) {
    assignAttribute(m_uv, uv, m_positions.size(), "uvs", name());
    changed();
}
void Mesh::setColors(std::span<const Color> colors) {
    assignAttribute(m_colors, colors, m_positions.size(), "colours", name());
    changed();
}

// There is at least one sub-mesh, so 0 or less gives 1. Clusters store one end per sub-mesh and
// levels must match the sub-mesh count, so neither can survive a change of it.
void Mesh::setSubMeshCount(int count) {
    m_subMeshes.resize(static_cast<std::size_t>(std::max(1, count)));
    m_clusters.clear();
    m_levels.clear();
    changed();
}

const std::vector<std::uint32_t>& Mesh::triangles(int subMesh) const {
    // A sub-mesh out of range reads as this shared empty list, which is why subMeshIndexCount
    // gives 0 for it.
    static const std::vector<std::uint32_t> none;
    if (subMesh < 0 || subMesh >= subMeshCount()) return none;
    return m_subMeshes[static_cast<std::size_t>(subMesh)];
}

void Mesh::setTriangles(std::span<const std::uint32_t> indices, int subMesh) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Log::error("Mesh '" + name() + "': no sub-mesh " + std::to_string(subMesh));
        return;
    }
    if (indices.size() % 3 != 0) {
        Log::error("Mesh '" + name() + "': " + std::to_string(indices.size()) +
                   " indices is not whole triangles");
        return;
    }
    // The whole list is checked before anything is stored, so a refused call leaves the old
    // triangles intact.
    for (std::uint32_t i : indices)
        if (i >= m_positions.size()) {
            Log::error("Mesh '" + name() + "': index " + std::to_string(i) + " past the " +
                       std::to_string(m_positions.size()) + " vertices");
            return;
        }
    m_subMeshes[static_cast<std::size_t>(subMesh)].assign(indices.begin(), indices.end());
    // Clusters are positions in the old index list and levels are simplifications of the old
    // shape; both must be set again after new triangles.
    m_clusters.clear();
    m_levels.clear();
    changed();
}

void Mesh::recalculateBounds() {
    if (m_positions.empty()) {
        m_bounds = {};
        return;
    }
    Vector3 lo = m_positions[0], hi = m_positions[0];
    for (const Vector3& p : m_positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    m_bounds = Bounds::fromMinMax(lo, hi);
    // Within each sub-mesh, a cluster runs from the previous cluster's end up to its own. With
    // ends 30 and 48, cluster 0 reads indices 0 to 29 and cluster 1 reads 30 to 47.
    for (std::size_t c = 0; c < m_clusters.size(); ++c) {
        bool any = false;
        for (std::size_t s = 0; s < m_subMeshes.size(); ++s) {
            const int begin = c > 0 ? m_clusters[c - 1].indexEnd[s] : 0;
            for (int i = begin; i < m_clusters[c].indexEnd[s]; ++i) {
                const Vector3& p = m_positions[m_subMeshes[s][static_cast<std::size_t>(i)]];
                // The first vertex replaces lo and hi, which still hold the box of the whole mesh
                // or of the cluster before.
                lo = any ? glm::min(lo, p) : p;
                hi = any ? glm::max(hi, p) : p;
                any = true;
            }
        }
        m_clusters[c].bounds = any ? Bounds::fromMinMax(lo, hi) : Bounds{};
    }
}

// indexEnds[c][s] is where cluster c stops in sub-mesh s. Ends may not go down, must fall on whole
// triangles, and the last must equal the sub-mesh's size, so that the clusters cover each triangle
// exactly once. For 12 indices, ends 6 and 12 pass, while 6 and 9 are refused. Equal neighbouring
// ends are allowed and mean a cluster with nothing in that sub-mesh.
void Mesh::setClusters(const std::vector<std::vector<int>>& indexEnds) {
    const auto refuse = [&](const std::string& why) {
        Log::error("Mesh '" + name() + "': clusters refused, " + why);
    };
    const std::size_t subMeshes = m_subMeshes.size();
    std::vector<int> previous(subMeshes, 0);
    for (std::size_t c = 0; c < indexEnds.size(); ++c) {
        if (indexEnds[c].size() != subMeshes)
            return refuse("cluster " + std::to_string(c) + " has " + std::to_string(indexEnds[c].size()) +
                          " runs for " + std::to_string(subMeshes) + " sub-meshes");
        for (std::size_t s = 0; s < subMeshes; ++s) {
            const int end = indexEnds[c][s];
            const int size = static_cast<int>(m_subMeshes[s].size());
            const bool last = c + 1 == indexEnds.size();
            if (end < previous[s] || end > size || end % 3 != 0 || (last && end != size))
                return refuse("cluster " + std::to_string(c) + " ends at index " + std::to_string(end) +
                              " of sub-mesh " + std::to_string(s) + " (after " + std::to_string(previous[s]) +
                              ", of " + std::to_string(size) + ")");
            previous[s] = end;
        }
    }
    // Reached only once every end has passed, so a refusal keeps the earlier clusters. The boxes
    // go in empty and recalculateBounds fills them; an empty list simply removes the clusters.
    m_clusters.clear();
    for (const std::vector<int>& ends : indexEnds) m_clusters.push_back({Bounds{}, ends});
    recalculateBounds();
}

// The result counts from the start of the one index buffer deviceHandle builds. With a base of 300
// and cluster ends 6, 12 and 30, two clusters from cluster 1 give begin 6 and end 30, so {306,
// 24}. A count reaching past the last cluster is cut there; a count of 0 or less, or a mesh
// without clusters, gives the whole sub-mesh. Otherwise subMesh and firstCluster must be in range.
IndexRange Mesh::indexRange(int subMesh, int firstCluster, int clusterCount) const {
    const int base = subMeshFirstIndex(subMesh);
    if (clusterCount <= 0 || m_clusters.empty()) return {base, subMeshIndexCount(subMesh)};
    const auto s = static_cast<std::size_t>(subMesh);
    const int last = std::min(firstCluster + clusterCount, static_cast<int>(m_clusters.size())) - 1;
    const int begin =
        firstCluster > 0 ? m_clusters[static_cast<std::size_t>(firstCluster - 1)].indexEnd[s] : 0;
    const int end = m_clusters[static_cast<std::size_t>(last)].indexEnd[s];
    return {base + begin, end - begin};
}

// Levels are added from finer to coarser. Sub-mesh and cluster counts must agree with this mesh,
// so that a sub-mesh or cluster number means something in whichever level is chosen.
void Mesh::addLevelOfDetail(std::unique_ptr<Mesh> coarser, float belowPixelsPerMetre) {
    const auto refuse = [&](const std::string& why) {
        Log::error("Mesh '" + name() + "': level of detail " + std::to_string(m_levels.size() + 1) +
                   " refused, " + why);
    };
    if (!coarser) return refuse("it is empty");
    if (coarser->subMeshCount() != subMeshCount())
        return refuse("it has " + std::to_string(coarser->subMeshCount()) + " sub-meshes for " +
                      std::to_string(subMeshCount()));
    if (coarser->clusters().size() != m_clusters.size())
        return refuse("it has " + std::to_string(coarser->clusters().size()) + " clusters for " +
                      std::to_string(m_clusters.size()));
    const float previous =
        m_levels.empty() ? std::numeric_limits<float>::infinity() : m_levels.back().belowPixelsPerMetre;
    // Testing for the valid range and negating it also refuses NaN. The first level is compared
    // with infinity, so any positive finite threshold passes.
    if (!(belowPixelsPerMetre > 0.0f && belowPixelsPerMetre < previous))
        return refuse("its threshold of " + std::to_string(belowPixelsPerMetre) +
                      " pixels a metre is not below the previous level's");
    m_levels.push_back({std::move(coarser), belowPixelsPerMetre});
}

// Thresholds fall along the list, so the last match is the coarsest that applies. With 64 and 20,
// a value of 100 keeps this mesh, 40 picks the first level and 10 the second; exactly 64 still
// keeps this mesh.
Mesh& Mesh::levelOfDetail(float pixelsPerMetre) {
    Mesh* chosen = this;
    for (const LevelOfDetail& level : m_levels)
        if (pixelsPerMetre < level.belowPixelsPerMetre) chosen = level.mesh.get();
    return *chosen;
}

void Mesh::recalculateNormals() {
    std::vector<Vector3> sum(m_positions.size(), Vector3(0.0f));
    for (const auto& tris : m_subMeshes)
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
            const Vector3 a = m_positions[tris[i]], b = m_positions[tris[i + 1]],
                          c = m_positions[tris[i + 2]];
            // Left unnormalised: its length is twice the triangle's area, so large faces weigh
            // more in the average. Sums are kept per index, so vertices that share a position but
            // not an index keep separate normals and the edge stays hard.
            const Vector3 n = glm::cross(b - a, c - a);
            for (int k = 0; k < 3; ++k) sum[tris[i + k]] += n;
        }
    for (std::size_t i = 0; i < sum.size(); ++i) {
        const float len = glm::length(sum[i]);
        // A vertex in no triangle, or one whose faces cancel out, has a sum of zero and gets +y
        // instead of a division by zero.
        m_normals[i] = len > 0.0f ? sum[i] / len : Vector3(0, 1, 0);
    }
    changed();
}

// Adds up the sizes of the sub-meshes before this one, the same order in which deviceHandle joins
// them; the two must agree for indexRange to be right.
int Mesh::subMeshFirstIndex(int subMesh) const {
    int first = 0;
    for (int i = 0; i < subMesh && i < subMeshCount(); ++i)
        first += static_cast<int>(m_subMeshes[static_cast<std::size_t>(i)].size());
    return first;
}

int Mesh::subMeshIndexCount(int subMesh) const {
    return static_cast<int>(triangles(subMesh).size());
}

int Mesh::triangleCount() const {
    int count = 0;
    for (int s = 0; s < subMeshCount(); ++s) count += subMeshIndexCount(s) / 3;
    return count;
}

// A change replaces the device mesh, so ask for the handle at each use instead of keeping one
// across edits.
render::MeshHandle Mesh::deviceHandle() {
    if (m_gpu.live() && !m_dirty) return m_gpu.handle;
    m_gpu.release(&render::Device::destroyMesh);
    render::Device& device = render::activeDevice();
    std::vector<render::Vertex> vertices(m_positions.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = {m_positions[i], m_normals[i], m_tangents[i], m_uv[i], m_colors[i]};
    std::vector<std::uint32_t> indices;
    // Indices are joined without an offset, because all sub-meshes index the same vertex array.
    for (const auto& tris : m_subMeshes) indices.insert(indices.end(), tris.begin(), tris.end());
    m_gpu.set(device.createMesh({vertices, indices}));
    m_dirty = false;
    return m_gpu.handle;
}

// ---------------------------------------------------------------------------------------------------------
// Primitives, sized as the usual engine primitives: cube 1, sphere diameter 1, capsule radius 0.5 and
// height 2 along y, cylinder radius 0.5 and height 2, plane 10 x 10 facing +y, quad 1 x 1 facing -z.

namespace {

// Parallel vertex arrays and a triangle list for the shapes below. vertex() returns the index that
// triangle() and quad() take. Tangents and colours are not gathered, so they keep the defaults
// from setVertices.
struct Builder {
    std::vector<Vector3> p;
    std::vector<Vector3> n;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> tris;

    std::uint32_t vertex(const Vector3& position, const Vector3& normal, const Vector2& texcoord) {
        p.push_back(position);
        n.push_back(normal);
        uv.push_back(texcoord);
        return static_cast<std::uint32_t>(p.size() - 1);
    }
    // Adds a triangle, flipping it if needed so that it faces along `outward`.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& outward) {
        // The order is right when the cross product points along `outward`. For (0,0,0), (1,0,0),
        // (0,1,0) it is +z, so an outward of -z swaps the last two.
        if (glm::dot(glm::cross(p[b] - p[a], p[c] - p[a]), outward) < 0.0f) std::swap(b, c);
        tris.insert(tris.end(), {a, b, c});
    }
    // Quad a-b-c-d around its edge, facing along `outward`.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const Vector3& outward) {
        triangle(a, b, c, outward);
        triangle(a, c, d, outward);
    }
    std::unique_ptr<Mesh> build(const char* name) const {
        auto mesh = std::make_unique<Mesh>();
        mesh->setName(name);
        // Positions must precede the rest, whose counts and indices are checked against them.
        mesh->setVertices(p);
        mesh->setNormals(n);
        mesh->setUV(uv);
        mesh->setTriangles(tris);
        mesh->recalculateBounds();
        return mesh;
    }
};

// A surface of revolution about y: rings from bottom to top, each a (radius, y, normal) triple.
void revolve(Builder& b, const std::vector<std::tuple<float, float, Vector2>>& rings, int segments) {
    // Indices start from what the builder already holds, so several surfaces can share one
    // builder.
    const std::uint32_t base = static_cast<std::uint32_t>(b.p.size());
    for (std::size_t r = 0; r < rings.size(); ++r) {
        const auto& [radius, y, profileNormal] = rings[r];
        // One vertex more than there are segments: the last repeats the first position but with u
        // = 1 instead of 0, so the texture does not run backwards across the final segment.
        for (int s = 0; s <= segments; ++s) {
            const float angle = 2.0f * std::numbers::pi_v<float> * float(s) / float(segments);
            const Vector3 dir(std::cos(angle), 0.0f, std::sin(angle));
            const Vector3 normal = glm::normalize(dir * profileNormal.x + Vector3(0, profileNormal.y, 0));
            // v divides by the ring count less one, so at least two rings are needed.
            b.vertex(dir * radius + Vector3(0, y, 0), normal,
                     {float(s) / float(segments), float(r) / float(rings.size() - 1)});
        }
    }
    const std::uint32_t stride = static_cast<std::uint32_t>(segments + 1);
    for (std::size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < segments; ++s) {
            // With 24 segments the stride is 25, so ring 1, segment 2 has corners 27 and 28 below
            // and 53 and 52 above.
            const std::uint32_t i0 = base + std::uint32_t(r) * stride + std::uint32_t(s);
            const std::uint32_t i1 = i0 + 1, i2 = i0 + stride + 1, i3 = i0 + stride;
            // Outward: the average of the corner normals (degenerate pole triangles are dropped).
            const Vector3 outward = b.n[i0] + b.n[i1] + b.n[i2] + b.n[i3];
            // Each triangle is kept only if its ring edge has length. At a pole the edge shrinks
            // to nearly nothing, and the cosine of a rounded half pi is not exactly 0, hence a
            // tolerance. A pole cell so gives one triangle instead of two.
            if (glm::length(b.p[i1] - b.p[i0]) > 1e-6f) b.triangle(i0, i1, i2, outward);
            if (glm::length(b.p[i2] - b.p[i3]) > 1e-6f) b.triangle(i0, i2, i3, outward);
        }
}

// A fan around a centre vertex. It makes its own rim vertices with a flat normal instead of
// reusing the side's, so shading breaks sharply at the edge.
void cap(Builder& b, float y, float radius, bool top, int segments) {
    const Vector3 normal(0, top ? 1.0f : -1.0f, 0);
    const std::uint32_t centre = b.vertex({0, y, 0}, normal, {0.5f, 0.5f});
    std::uint32_t previous = 0;
    for (int s = 0; s <= segments; ++s) {
        const float angle = 2.0f * std::numbers::pi_v<float> * float(s) / float(segments);
        const Vector3 dir(std::cos(angle), 0.0f, std::sin(angle));
        const std::uint32_t v =
            b.vertex(dir * radius + Vector3(0, y, 0), normal, {0.5f + dir.x * 0.5f, 0.5f + dir.z * 0.5f});
        // The first pass only records a rim vertex; each later one closes a triangle with the one
        // before.
        if (s > 0) b.triangle(centre, previous, v, normal);
        previous = v;
    }
}

std::unique_ptr<Mesh> makeCube() {
    Builder b;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 n(0.0f);
            n[axis] = sign;
            // u and v span the face, with v = n x u. For n = +x, u is -z and v is +y, so textures
            // stand upright on the side faces. The y faces take a fixed u because the cross
            // product with +y would be zero there.
            const Vector3 u = axis == 1 ? Vector3(1, 0, 0) : glm::normalize(glm::cross(Vector3(0, 1, 0), n));
            const Vector3 v = glm::cross(n, u);
            const Vector3 c = n * 0.5f;
            const std::uint32_t a = b.vertex(c - u * 0.5f - v * 0.5f, n, {0, 0});
            const std::uint32_t bb = b.vertex(c + u * 0.5f - v * 0.5f, n, {1, 0});
            const std::uint32_t cc = b.vertex(c + u * 0.5f + v * 0.5f, n, {1, 1});
            const std::uint32_t d = b.vertex(c - u * 0.5f + v * 0.5f, n, {0, 1});
            b.quad(a, bb, cc, d, n);
        }
    return b.build("Cube");
}

// The round primitives in rings and segments around: the full shape, then coarser ones for where it is
// small on screen, below the pixels a metre of it (its own diameter) spans.
struct Rounding {
    int rings, segments;
    float belowPixelsPerMetre;  // 0: the full shape
};
// The thresholds after the first entry must keep falling, or addLevelOfDetail refuses the level.
// Ring counts are even because makeCapsule halves them.
constexpr Rounding kRoundings[] = {{16, 24, 0.0f}, {10, 16, 64.0f}, {6, 10, 20.0f}};

std::unique_ptr<Mesh> makeSphere(const Rounding& rounding) {
    Builder b;
    std::vector<std::tuple<float, float, Vector2>> rings;
    for (int r = 0; r <= rounding.rings; ++r) {
        // Runs from -90 to 90 degrees. Of 16 rings, ring 0 is the bottom pole, ring 8 the equator
        // with radius 0.5, and ring 16 the top pole.
        const float phi = std::numbers::pi_v<float> * (float(r) / float(rounding.rings) - 0.5f);
        rings.emplace_back(0.5f * std::cos(phi), 0.5f * std::sin(phi), Vector2(std::cos(phi), std::sin(phi)));
    }
    revolve(b, rings, rounding.segments);
    return b.build("Sphere");
}

std::unique_ptr<Mesh> makeCapsule(const Rounding& rounding) {
    Builder b;
    std::vector<std::tuple<float, float, Vector2>> rings;
    // Both hemispheres include their own equator ring, at y = -0.5 and 0.5, and revolve joins
    // those two into the straight wall. With 16 rings, half is 8 and the profile has 9 + 9 = 18
    // rings.
    const int half = rounding.rings / 2;
    for (int r = 0; r <= half; ++r) {  // bottom hemisphere, centred at y = -0.5
        const float phi = std::numbers::pi_v<float> * 0.5f * (float(r) / float(half) - 1.0f);
        rings.emplace_back(0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi),
                           Vector2(std::cos(phi), std::sin(phi)));
    }
    for (int r = 0; r <= half; ++r) {  // top hemisphere, centred at y = 0.5
        const float phi = std::numbers::pi_v<float> * 0.5f * (float(r) / float(half));
        rings.emplace_back(0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi),
                           Vector2(std::cos(phi), std::sin(phi)));
    }
    revolve(b, rings, rounding.segments);
    return b.build("Capsule");
}

template <class Make>
std::unique_ptr<Mesh> rounded(Make&& make) {
    // The first entry becomes the mesh itself, which then owns the coarser shapes made from the
    // others.
    std::unique_ptr<Mesh> mesh = make(kRoundings[0]);
    for (std::size_t i = 1; i < std::size(kRoundings); ++i)
        mesh->addLevelOfDetail(make(kRoundings[i]), kRoundings[i].belowPixelsPerMetre);
    return mesh;
}

std::unique_ptr<Mesh> makeCylinder() {
    Builder b;
    // Two rings with level normals make the wall; the caps add the ends.
    revolve(b, {{0.5f, -1.0f, {1, 0}}, {0.5f, 1.0f, {1, 0}}}, 24);
    cap(b, 1.0f, 0.5f, true, 24);
    cap(b, -1.0f, 0.5f, false, 24);
    return b.build("Cylinder");
}

std::unique_ptr<Mesh> makePlane() {
    Builder b;
    constexpr int kCells = 10;
    // Positions run from +5 down to -5 while the uvs rise from 0 to 1, so uv (0, 0) lies at x = 5,
    // z = 5.
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            b.vertex({5.0f - float(x), 0.0f, 5.0f - float(z)}, {0, 1, 0},
                     {float(x) / kCells, float(z) / kCells});
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            // Each row has 11 vertices, so the cell at x = 1, z = 1 starts at 12 and its corners
            // are 12, 13, 24 and 23.
            const std::uint32_t i0 = std::uint32_t(z * (kCells + 1) + x);
            b.quad(i0, i0 + 1, i0 + kCells + 2, i0 + kCells + 1, {0, 1, 0});
        }
    return b.build("Plane");
}

std::unique_ptr<Mesh> makeQuad() {
    Builder b;
    const Vector3 n(0, 0, -1);
    const std::uint32_t a = b.vertex({-0.5f, -0.5f, 0}, n, {0, 0});
    const std::uint32_t c = b.vertex({0.5f, -0.5f, 0}, n, {1, 0});
    const std::uint32_t d = b.vertex({-0.5f, 0.5f, 0}, n, {0, 1});
    const std::uint32_t e = b.vertex({0.5f, 0.5f, 0}, n, {1, 1});
    // The corners were made row by row, so the upper two are passed in reverse to go around the
    // edge.
    b.quad(a, c, e, d, n);
    return b.build("Quad");
}

// Two hemispheres of 12 segments and 3 rings each, built apart as a capsule so that every face, those of the
// band between the two equator rings included, winds outward as it will once stretched; then the halves are
// brought together and the whole scaled so that the face nearest the centre is 0.5 from it.
std::unique_ptr<Mesh> makeEnclosingSphere() {
    constexpr int kRings = 3, kSegments = 12;
    std::vector<std::tuple<float, float, Vector2>> rings;
    for (const float side : {-1.0f, 1.0f})
        for (int r = 0; r <= kRings; ++r) {
            const float phi =
                std::numbers::pi_v<float> * 0.5f * (side < 0 ? float(r) / kRings - 1.0f : float(r) / kRings);
            rings.emplace_back(0.5f * std::cos(phi), side + 0.5f * std::sin(phi),
                               Vector2(std::cos(phi), std::sin(phi)));
        }
    Builder b;
    revolve(b, rings, kSegments);
    for (std::size_t i = 0; i < b.p.size(); ++i) {
        // Before the shift the lower half spans y from -1.5 to -1 and the upper from 1 to 1.5, so
        // the sign tells them apart. Moving each by 1 puts both equators at y = 0, and uv.y then
        // records which half a vertex belongs to.
        const bool upper = b.p[i].y > 0.0f;
        b.p[i].y -= upper ? 1.0f : -1.0f;
        b.uv[i] = {b.uv[i].x, upper ? 1.0f : 0.0f};
    }
    // The dot product is the distance of a face's plane from the centre. It cannot exceed the
    // vertex radius of 0.5, so 1 is a high enough start. The band between the equators now has no
    // area, and is skipped because its normal could not be normalised.
    float nearest = 1.0f;
    for (std::size_t i = 0; i < b.tris.size(); i += 3) {
        const Vector3 a = b.p[b.tris[i]], across = glm::cross(b.p[b.tris[i + 1]] - a, b.p[b.tris[i + 2]] - a);
        if (glm::length(across) > 1e-6f) nearest = std::min(nearest, glm::dot(glm::normalize(across), a));
    }
    // Flat faces cut inside the sphere their corners lie on. If the nearest were at 0.48, scaling
    // by 0.5 / 0.48 = 1.04 would move it out to 0.5, so a sphere of that radius fits inside.
    for (Vector3& v : b.p) v *= 0.5f / nearest;
    return b.build("Enclosing sphere");
}

}  // namespace

// Built at the first call and owned here. All callers get the same mesh, so they must neither
// delete nor edit it.
Mesh* Mesh::enclosingSphere() {
    static const std::unique_ptr<Mesh> mesh = makeEnclosingSphere();
    return mesh.get();
}

// Makes a new mesh at each call, which the caller owns and may edit, unlike the shared one from
// primitive().
std::unique_ptr<Mesh> Mesh::createPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Sphere:
            return rounded(makeSphere);
        case PrimitiveType::Capsule:
            return rounded(makeCapsule);
        case PrimitiveType::Cylinder:
            return makeCylinder();
        case PrimitiveType::Cube:
            return makeCube();
        case PrimitiveType::Plane:
            return makePlane();
        case PrimitiveType::Quad:
            return makeQuad();
    }
    // Reached only for a value that no case names.
    return makeCube();
}

// Each type is built when first asked for and then shared. The enum value is the array index, so
// it must stay within 0 to 5; a new type needs a larger array.
Mesh* Mesh::primitive(PrimitiveType type) {
    static std::unique_ptr<Mesh> meshes[6];
    auto& slot = meshes[static_cast<int>(type)];
    if (!slot) slot = createPrimitive(type);
    return slot.get();
}

}  // namespace engine
