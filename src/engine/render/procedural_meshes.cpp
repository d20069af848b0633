/*
 * Turns a name such as "Pine:seed=3,height=9" into a finished mesh. generate splits the name at
 * the colon, finds the kind in a table, lays the parsed values over that kind's defaults and hands
 * a fresh Builder to the kind's function, which adds its shapes and leaves build to copy them into
 * a Mesh. The shape helpers share the Builder's current sub-mesh and transform, which stay as last
 * set until changed, so a function selects its sub-mesh before adding and resets a transform it
 * has used. Variation comes from a generator started from a seed and read in sequence: an added or
 * removed draw changes whatever is drawn after it.
 */
#include "engine/render/procedural_meshes.h"

// [SECTION] Names and parameters
// [SECTION] Random numbers and noise
// [SECTION] Mesh builder
// [SECTION] Shapes: tubes, blobs, boxes, cones
// [SECTION] Plants
// [SECTION] Ground
// [SECTION] Props
// [SECTION] The kinds

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/color.h"

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTau = 2.0f * kPi;

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Names and parameters

class Params {
public:
    explicit Params(std::map<std::string, float> values) : m_values(std::move(values)) {}
    // Uses at, so a key missing from the kind's defaults throws std::out_of_range instead of
    // reading as zero. A build function may therefore ask just for the keys its table row lists.
    float operator[](const std::string& key) const { return m_values.at(key); }
    // Parameters are stored as floats, so the seed is cut toward zero (2.9 gives 2), and whole
    // seeds are exact up to 16777216. A kind without a "seed" default must not call this.
    int seed() const { return static_cast<int>(m_values.at("seed")); }

private:
    std::map<std::string, float> m_values;
};

// Reads "key=value,key=value" (a bare number is the seed) over the kind's defaults.
bool parseParams(const std::string& kind, const std::string& text, std::map<std::string, float>& values,
                 std::string& error) {
    // `values` arrives holding the defaults and doubles as the list of permitted keys. For
    // "3,height=9" the first item has no '=' and sets seed to 3, the second sets height to 9.
    // Empty text leaves the defaults and succeeds. On failure the items before the bad one have
    // already been written, so the caller must drop `values`.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const std::size_t eq = item.find('=');
        const std::string key = eq == std::string::npos ? "seed" : item.substr(0, eq);
        const std::string number = eq == std::string::npos ? item : item.substr(eq + 1);
        // A bare number also lands here when the kind has no seed: "Key:3" is refused as an
        // unknown parameter 'seed'.
        if (!values.contains(key)) {
            std::string known;
            for (const auto& [name, value] : values) known += (known.empty() ? "" : ", ") + name;
            error =
                kind + " has no parameter '" + key + "' (it takes " + (known.empty() ? "none" : known) + ")";
            return false;
        }
        float value = 0.0f;
        // from_chars ignores the locale, so '.' is the decimal point everywhere. It stops at the
        // first character it can't use, hence the test that it reached the end, which turns down
        // "3m". It also accepts "inf" and "nan", which isfinite keeps out of the geometry. An
        // empty number, as in "seed=" or between two commas, fails here too.
        const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
        if (result.ec != std::errc() || result.ptr != number.data() + number.size() ||
            !std::isfinite(value)) {
            error = kind + " parameter '" + key + "' is not a number: '" + number + "'";
            return false;
        }
        // A repeated key is allowed and the last one counts: "seed=1,seed=2" gives 2.
        values[key] = value;
        // Steps over the comma. After the last item this is one past the text's size, which ends
        // the loop; a single trailing comma leaves start equal to the size and is accepted.
        start = end + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Random numbers and noise

class Rng {
public:
    // The seed is widened to 64 bits and multiplied by an odd constant, which is reversible modulo
    // 2^64, so two different seeds can't start from the same state. The added constant keeps seed
    // 0 from starting at state 0.
    explicit Rng(int seed)
        : m_state(static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    // The SplitMix64 step: the state moves on by a fixed odd amount, and the xor-shifts and
    // multiplications scramble a copy of it. Overflow is intended and well defined because the
    // arithmetic is unsigned.
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 24 bits, as many as a float holds exactly. The largest result is
    // 16777215/16777216, so it can't round up to 1.
    float uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }  // [0, 1)
    // Takes one draw even when lo equals hi, so narrowing a range to a constant leaves the later
    // numbers of the sequence as they were.
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    // A whole number from 0 to n - 1 for n of at least 1: with n = 3 a draw of 0.5 gives 1.5 and
    // so 1. The cap holds the upper bound whatever the rounding of the product.
    int below(int n) { return std::min(n - 1, static_cast<int>(uniform() * static_cast<float>(n))); }

private:
    std::uint64_t m_state;
};

// A repeatable value in -1..1 for one integer grid point. noise depends on the same point giving
// the same value from whichever cell asks, since that is what joins neighbouring cells. The
// coordinates go through unsigned types so that negative ones and overflow wrap.
float lattice(int x, int y, int z, int seed) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
        static_cast<std::uint32_t>(z) * 2147483647u + static_cast<std::uint32_t>(seed) * 144665u;
    // The shifts fold the high bits down before and after the multiplication, because the result
    // is taken from the low 24 bits alone. Dividing those by 16777215 reaches both 0 and 1, so
    // both -1 and 1 can occur.
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f * 2.0f - 1.0f;
}

// Smooth value noise in -1..1.
float noise(const Vector3& p, int seed) {
    // floor and not a cast, which would cut toward zero and make the cells on both sides of 0 one:
    // -0.3 belongs to cell -1 with t = 0.7.
    const Vector3 f = glm::floor(p);
    const Vector3 t = p - f;
    // Eases the weight so its slope is zero at both cell borders (0.25 becomes 0.156, 0.5 stays).
    // With plain t the surface would show creases along the grid.
    const Vector3 s = t * t * (3.0f - 2.0f * t);
    const int x = static_cast<int>(f.x), y = static_cast<int>(f.y), z = static_cast<int>(f.z);
    auto at = [&](int dx, int dy, int dz) { return lattice(x + dx, y + dy, z + dz, seed); };
    const float x00 = glm::mix(at(0, 0, 0), at(1, 0, 0), s.x), x10 = glm::mix(at(0, 1, 0), at(1, 1, 0), s.x);
    const float x01 = glm::mix(at(0, 0, 1), at(1, 0, 1), s.x), x11 = glm::mix(at(0, 1, 1), at(1, 1, 1), s.x);
    // Blends the eight corners along x, then y, then z. It is a weighted average of the corners,
    // so the result can't leave their -1..1 range.
    return glm::mix(glm::mix(x00, x10, s.y), glm::mix(x01, x11, s.y), s.z);
}

// Layers noise at rising frequency and halving strength, then divides by the total strength so the
// sum stays in -1..1 for whatever number of octaves: three add up to 0.875. At least one octave is
// needed, or this divides zero by zero.
float fbm(const Vector3& p, int seed, int octaves = 3) {
    float sum = 0.0f, amplitude = 0.5f, frequency = 1.0f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        // A different seed per octave gives each its own grid values, and a ratio a little off 2
        // keeps the grids from lining up away from the origin.
        sum += amplitude * noise(p * frequency, seed + 31 * i);
        norm += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.03f;
    }
    return sum / norm;
}

float smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Gamma-space colour times a shade, as a vertex colour (linear, like everything the shader adds up).
Color shade(const Vector3& gammaColour, float factor) {
    // The factor applies before the conversion, so 0.5 halves the gamma value, not the light.
    // Clamping afterwards lets callers pass factors above 1: they brighten until a channel reaches
    // 1.
    return gammaToLinear(Color(glm::clamp(gammaColour * factor, 0.0f, 1.0f), 1.0f));
}
Color grey(float value) {
    return shade(Vector3(1.0f), value);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Mesh builder

// Collects vertices and triangles per sub-mesh; everything added is carried through the current transform.
class Builder {
public:
    // The number of sub-meshes is fixed here and must cover each index passed to use later.
    explicit Builder(int subMeshes) : m_triangles(static_cast<std::size_t>(subMeshes)) {}

    // Stays in force across helper calls until the next use. The range is checked by an assert, so
    // it is gone from builds that define NDEBUG.
    void use(int subMesh) {
        assert(subMesh >= 0 && static_cast<std::size_t>(subMesh) < m_triangles.size());
        m_sub = static_cast<std::size_t>(subMesh);
    }
    // Replaces the current transform instead of adding to it, and affects just what is added
    // afterwards. The matrix must be invertible, because the normals need its inverse.
    void setTransform(const Matrix4x4& m) {
        m_transform = m;
        // Normals take the inverse transpose so that they stay perpendicular to the surface under
        // uneven scaling: stretching x by 2 has to halve a normal's x part. Dropping the fourth
        // row and column leaves out the translation, which must not move directions.
        m_normalTransform = glm::transpose(glm::inverse(glm::mat3(m)));
    }

    // Returns an index into the one vertex list that the sub-meshes share, so triangles of several
    // sub-meshes could use it. The normal may have any length except zero.
    std::uint32_t vertex(const Vector3& position, const Vector3& normal, const Color& colour) {
        m_positions.push_back(Vector3(m_transform * Vector4(position, 1.0f)));
        m_normals.push_back(glm::normalize(m_normalTransform * normal));
        m_colours.push_back(colour);
        return static_cast<std::uint32_t>(m_positions.size() - 1);
    }
    // Indices as given: the caller has wound them so that cross(b - a, c - a) faces outward.
    void rawTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // The winding is not checked here. The current transform must not mirror, since that would
        // turn facets wound before the transform inside out.
        m_triangles[m_sub].insert(m_triangles[m_sub].end(), {a, b, c});
    }
    // Flipped if needed to face along `outward` (a local direction).
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& outward) {
        // The stored positions are already transformed, so the local direction has to be brought
        // into the same space before the comparison. Just the sign of the dot product matters, so
        // `outward` needs no unit length, but it must not lie in the triangle's plane.
        const Vector3 out = m_normalTransform * outward;
        const Vector3 n = glm::cross(m_positions[b] - m_positions[a], m_positions[c] - m_positions[a]);
        if (glm::dot(n, out) < 0.0f) std::swap(b, c);
        rawTriangle(a, b, c);
    }
    // A flat-shaded triangle with its own vertices, facing along `outward`.
    void facet(const Vector3& a, Vector3 b, Vector3 c, const Color& colour, const Vector3& outward) {
        // Winding and normal are settled here in local space, and vertex transforms them
        // afterwards.
        Vector3 n = glm::cross(b - a, c - a);
        const float length = glm::length(n);
        // Drops triangles without area, which have no direction to normalise. Callers lean on
        // this: lathe makes them where its profile touches the axis, and addIsland where rim
        // points are squeezed onto one corner.
        if (length < 1e-9f) return;
        n /= length;
        if (glm::dot(n, outward) < 0.0f) {
            std::swap(b, c);
            n = -n;
        }
        // Three new vertices per facet, even along shared edges, because each carries the facet's
        // own normal. Shared ones would smooth the edges away.
        rawTriangle(vertex(a, n, colour), vertex(b, n, colour), vertex(c, n, colour));
    }
    void facetQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                   const Color& colour, const Vector3& outward) {
        // The corners must follow one another round the quad. It is split along a-c and each half
        // gets its own normal, so a quad that isn't flat folds along that diagonal.
        facet(a, b, c, colour, outward);
        facet(a, c, d, colour, outward);
    }

    // Leaves the builder as it is. The sub-mesh count is set before the lists that are assigned by
    // sub-mesh index, and the bounds are computed last, once the vertices are in place. A sub-mesh
    // that nothing was added to is still there, with an empty list.
    std::unique_ptr<Mesh> build(const std::string& name) const {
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

private:
    // Positions, normals and colours run in parallel, one entry per vertex in each. vertex is the
    // sole place that appends to them, which keeps their lengths equal.
    std::vector<Vector3> m_positions;
    std::vector<Vector3> m_normals;
    std::vector<Color> m_colours;
    // One index list per sub-mesh, all pointing into the shared vertex arrays.
    std::vector<std::vector<std::uint32_t>> m_triangles;
    std::size_t m_sub = 0;
    Matrix4x4 m_transform{1.0f};
    // Derived from m_transform; setTransform writes the two together and they must not be changed
    // apart.
    glm::mat3 m_normalTransform{1.0f};
};

// The calls multiply from the right, so a point is scaled first, then turned about y, then moved.
// The scale must not be zero, or setTransform can't invert the result.
Matrix4x4 placeAt(const Vector3& position, float yawRadians, float scale = 1.0f) {
    Matrix4x4 m = glm::translate(Matrix4x4(1.0f), position);
    m = glm::rotate(m, yawRadians, Vector3(0, 1, 0));
    return glm::scale(m, Vector3(scale));
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Shapes: tubes, blobs, boxes, cones

// The colour of a point on a tube: `along` runs 0..1 from the first ring to the last, `centre` is its ring's
// centre and `around` the point's outward direction.
using TubeColour = std::function<Color(float along, const Vector3& centre, const Vector3& around)>;
// A radius factor for a point on a tube (flutes, hollows); 1 leaves the ring round.
using TubeShape = std::function<float(float along, const Vector3& centre, const Vector3& around)>;

// A smooth generalised cylinder through `path` with a radius per point, closed by a short cone at the end.
void tube(Builder& b, const std::vector<Vector3>& path, const std::vector<float>& radii, int segments,
          const TubeColour& colour, const TubeShape& shape = {}, bool closeEnd = true) {
    // Needs at least two path points, a radius for each, and no point whose neighbours coincide,
    // since the direction at a ring is taken from the points around it.
    const std::size_t rings = path.size();
    std::vector<Vector3> tangents(rings);
    for (std::size_t i = 0; i < rings; ++i) {
        // Inside the path the direction runs from the previous point to the next, which tilts a
        // ring halfway into a bend. At the two ends it falls back to the single segment there.
        const Vector3 ahead = path[std::min(i + 1, rings - 1)], behind = path[i == 0 ? 0 : i - 1];
        tangents[i] = glm::normalize(ahead - behind);
    }
    // Any axis not nearly parallel to the first segment serves to start the frame: up in general,
    // x for a tube that itself starts almost upright, where the cross product with up would
    // vanish.
    Vector3 normal = std::abs(tangents[0].y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    normal = glm::normalize(glm::cross(normal, tangents[0]));
    std::vector<std::uint32_t> index;
    std::vector<Vector3> arounds;
    for (std::size_t i = 0; i < rings; ++i) {
        // Carries the last ring's normal over and removes what points along the new direction, so
        // the rings don't spin against each other. Building each frame from a fixed axis would
        // twist the tube where the path passes that axis. A right-angled turn between two rings
        // could leave nothing to normalise, so sharp bends need extra points.
        normal = glm::normalize(normal - glm::dot(normal, tangents[i]) * tangents[i]);  // parallel transport
        const Vector3 binormal = glm::cross(tangents[i], normal);
        // Measured in rings, not in length: with unevenly spaced points, half way along is the
        // middle ring and not the middle of the tube.
        const float along = rings > 1 ? static_cast<float>(i) / static_cast<float>(rings - 1) : 0.0f;
        for (int s = 0; s < segments; ++s) {
            const float angle = kTau * static_cast<float>(s) / static_cast<float>(segments);
            const Vector3 around = normal * std::cos(angle) + binormal * std::sin(angle);
            // The factor moves the vertex but not its normal, which stays the round tube's
            // direction. Flutes and hollows therefore show in the outline and in the colours
            // given, not in the lighting.
            const float factor = shape ? shape(along, path[i], around) : 1.0f;
            index.push_back(
                b.vertex(path[i] + around * radii[i] * factor, around, colour(along, path[i], around)));
            arounds.push_back(around);
        }
    }
    // Position of a ring's vertex in `index` and `arounds`. The wrap makes the last strip end on
    // the ring's first vertex: with 7 segments, at(1, 7) is 7, the same as at(1, 0).
    const auto at = [&](std::size_t ring, int s) {
        return ring * segments + static_cast<std::size_t>(s % segments);
    };
    for (std::size_t i = 0; i + 1 < rings; ++i)
        for (int s = 0; s < segments; ++s) {
            const std::size_t a = at(i, s), c = at(i, s + 1), d = at(i + 1, s + 1), e = at(i + 1, s);
            // The four outward directions added up point away from the axis at the middle of the
            // quad. triangle uses it to choose the winding, so the path's direction doesn't
            // matter.
            const Vector3 out = arounds[a] + arounds[c] + arounds[d] + arounds[e];
            b.triangle(index[a], index[c], index[d], out);
            b.triangle(index[a], index[d], index[e], out);
        }
    // Just the far end is closed. The start stays open, so callers bury it in the ground or in
    // another part, or cap it themselves.
    if (!closeEnd) return;
    const std::size_t last = rings - 1;
    const Vector3 tip = path[last] + tangents[last] * radii[last] * 0.8f;
    // The cap reuses the last ring's vertices with their sideways normals and adds one vertex
    // facing along the tube, so it shades like a rounded end.
    const std::uint32_t apex = b.vertex(tip, tangents[last], colour(1.0f, tip, tangents[last]));
    for (int s = 0; s < segments; ++s) {
        const std::size_t a = at(last, s), c = at(last, s + 1);
        b.triangle(index[a], index[c], apex, arounds[a] + arounds[c] + tangents[last]);
    }
}

// A tube through a few points, its radius running linearly from `from` to `to`.
void limb(Builder& b, const std::vector<Vector3>& path, float from, float to, int segments,
          const TubeColour& colour) {
    // The radius follows the point's number, not the distance: 0.6 to 0.22 over three points puts
    // 0.41 at the middle one. The path needs two points or more, or the fraction is zero over
    // zero.
    std::vector<float> radii;
    for (std::size_t i = 0; i < path.size(); ++i)
        radii.push_back(glm::mix(from, to, static_cast<float>(i) / static_cast<float>(path.size() - 1)));
    tube(b, path, radii, segments, colour);
}

// A ball of radius 1 around the origin; each face holds three indices into vertices.
struct Icosphere {
    std::vector<Vector3> vertices;
    std::vector<std::array<std::uint32_t, 3>> faces;
};

// Starts from an icosahedron and splits each triangle into four per level: 20 faces at level 0, 80
// at level 1, 320 at level 2. Results are kept for the life of the program, and the reference
// returned stays valid because a std::map doesn't move its entries when others are added. The map
// is shared and has no lock, so calls belong on one thread at a time.
const Icosphere& icosphere(int subdivisions) {
    static std::map<int, Icosphere> cache;
    if (auto found = cache.find(subdivisions); found != cache.end()) return found->second;
    Icosphere sphere;
    // The golden ratio: with it the twelve corners below, signed pairs of 1 and t on the three
    // coordinate planes, are those of a regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    for (const Vector3& v : {Vector3(-1, t, 0), Vector3(1, t, 0), Vector3(-1, -t, 0), Vector3(1, -t, 0),
                             Vector3(0, -1, t), Vector3(0, 1, t), Vector3(0, -1, -t), Vector3(0, 1, -t),
                             Vector3(t, 0, -1), Vector3(t, 0, 1), Vector3(-t, 0, -1), Vector3(-t, 0, 1)})
        sphere.vertices.push_back(glm::normalize(v));
    sphere.faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                    {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                    {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int level = 0; level < subdivisions; ++level) {
        // New for each level, as its keys are edges of that level's triangles.
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> midpoints;
        auto midpoint = [&](std::uint32_t a, std::uint32_t c) {
            // Sorted, because the two triangles sharing an edge run along it in opposite
            // directions and must find the same midpoint. Otherwise the vertices would double
            // along each edge.
            const auto key = std::minmax(a, c);
            if (auto m = midpoints.find(key); m != midpoints.end()) return m->second;
            // Pushed out to the unit sphere, which is what rounds the ball; left on the edge, the
            // midpoint would just divide a flat face.
            sphere.vertices.push_back(glm::normalize(sphere.vertices[a] + sphere.vertices[c]));
            return midpoints[key] = static_cast<std::uint32_t>(sphere.vertices.size() - 1);
        };
        std::vector<std::array<std::uint32_t, 3>> finer;
        for (const auto& [a, c, d] : sphere.faces) {
            const std::uint32_t ac = midpoint(a, c), cd = midpoint(c, d), da = midpoint(d, a);
            // Three corner triangles and the middle one, in the winding of the parent.
            finer.insert(finer.end(), {{a, ac, da}, {c, cd, ac}, {d, da, cd}, {ac, cd, da}});
        }
        sphere.faces = std::move(finer);
    }
    return cache[subdivisions] = std::move(sphere);
}

// The colour of a blob's facet from its outward normal and its centre (relative to the blob's centre).
using FacetColour = std::function<Color(const Vector3& normal, const Vector3& offset)>;

// A lumpy flat-shaded ball: an icosphere of `radii` pushed in and out by noise. `reshape` may move each
// displaced vertex (offsets from the centre) once more, `choose` picks a facet's sub-mesh.
void blob(Builder& b, const Vector3& centre, const Vector3& radii, int subdivisions, float roughness,
          int seed, const FacetColour& colour, const std::function<Vector3(Vector3)>& reshape = {},
          const std::function<int(const Vector3& normal)>& choose = {}) {
    // The ball is shared and stays unchanged; the displaced points go into a list of this blob's
    // own.
    const Icosphere& sphere = icosphere(subdivisions);
    // Moves the sampling place with the seed, so blobs take their lumps from different stretches
    // of the noise. The remainders keep the coordinates small enough for the float fractions to
    // stay fine.
    const Vector3 offset(static_cast<float>(seed % 97) * 1.37f, static_cast<float>(seed % 89) * 0.71f, 3.3f);
    std::vector<Vector3> points;
    points.reserve(sphere.vertices.size());
    for (const Vector3& dir : sphere.vertices) {
        // The noise is read at the unit direction, so the lumps grow with the blob instead of
        // multiplying on a large one. Roughness 0.3 puts the factor between 0.7 and 1.3; it should
        // stay below 1 so that no point passes through the centre.
        Vector3 p = dir * radii * (1.0f + roughness * fbm(dir * 1.6f + offset, seed, 2));
        if (reshape) p = reshape(p);
        points.push_back(p);
    }
    for (const auto& [i, j, k] : sphere.faces) {
        const Vector3 a = points[i], c = points[j], d = points[k];
        const Vector3 middle = (a + c + d) / 3.0f;
        Vector3 n = glm::cross(c - a, d - a);
        // Skipped before normalising, and before the colour is asked for a direction that doesn't
        // exist.
        if (glm::length(n) < 1e-9f) continue;
        n = glm::normalize(n);
        // Outward is taken as away from the centre. A `reshape` must therefore keep the centre
        // inside the surface, or facets end up facing in.
        if (glm::dot(n, middle) < 0.0f) n = -n;
        // Leaves the builder on the sub-mesh of the last facet chosen, so a caller that goes on
        // adding must select its own again.
        if (choose) b.use(choose(n));
        b.facet(centre + a, centre + c, centre + d, colour(n, middle), n);
    }
}

// An axis-aligned box around `centre` (in the builder's frame) with a colour per face.
void box(Builder& b, const Vector3& centre, const Vector3& half,
         const std::function<Color(const Vector3&)>& colour) {
    // Faces come in the order -x, +x, -y, +y, -z, +z, with one call of `colour` for each. The
    // order matters where the colour function draws random numbers.
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 n(0.0f);
            n[axis] = sign;
            // The two axes lying in the face. The signs below walk (-,-), (+,-), (+,+), (-,+),
            // round the face as facetQuad requires.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Vector3 corner[4];
            for (int k = 0; k < 4; ++k) {
                Vector3 p = centre + n * half;
                p[u] += (k == 1 || k == 2 ? 1.0f : -1.0f) * half[u];
                p[v] += (k >= 2 ? 1.0f : -1.0f) * half[v];
                corner[k] = p;
            }
            b.facetQuad(corner[0], corner[1], corner[2], corner[3], colour(n), n);
        }
}
void box(Builder& b, const Vector3& centre, const Vector3& half, const Color& colour) {
    box(b, centre, half, [&](const Vector3&) { return colour; });
}

// A solid of revolution about y from a profile of (radius, height) points, flat-shaded, bottom to top.
void lathe(Builder& b, const Vector3& centre, const std::vector<Vector2>& profile, int segments,
           const std::function<Color(float height, const Vector3& normal)>& colour) {
    // The profile has to run up the outside, because its direction decides which side is out: a
    // rising edge faces away from the axis, an edge moving outward faces down, an edge moving
    // inward faces up. Starting and ending at radius 0 closes the solid.
    for (std::size_t i = 0; i + 1 < profile.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            const float a0 = kTau * static_cast<float>(s) / static_cast<float>(segments);
            const float a1 = kTau * static_cast<float>(s + 1) / static_cast<float>(segments);
            const auto point = [&](const Vector2& rh, float angle) {
                return centre + Vector3(std::cos(angle) * rh.x, rh.y, std::sin(angle) * rh.x);
            };
            // At radius 0 two of the four corners fall together; facet drops the empty half and
            // the other half makes the tip.
            const Vector3 p00 = point(profile[i], a0), p01 = point(profile[i], a1);
            const Vector3 p10 = point(profile[i + 1], a0), p11 = point(profile[i + 1], a1);
            const float am = (a0 + a1) * 0.5f;
            const Vector2 edge = profile[i + 1] - profile[i];
            // The profile's outward normal: its edge turned a quarter away from the axis.
            const Vector3 out = glm::normalize(
                Vector3(std::cos(am) * edge.y, -edge.x, std::sin(am) * edge.y) + Vector3(0.0f, 1e-4f, 0.0f));
            // The height handed over is the profile's own, measured from `centre`, so a colour
            // doesn't depend on where the solid stands.
            const Color c = colour((profile[i].y + profile[i + 1].y) * 0.5f, out);
            b.facet(p00, p01, p11, c, out);
            b.facet(p00, p11, p10, c, out);
        }
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Plants
// Trees put their bark in sub-mesh 0 and their foliage in sub-mesh 1, so several fit in one mesh.

constexpr int kBark = 0, kFoliage = 1;

// Bark darkens toward the ground, where less sky reaches it.
TubeColour barkColour(Rng& rng, float groundShade = 0.55f) {
    // One draw for the tint when the function is made, none when it is called. Passing the same
    // result to several tubes gives trunk and branches one tint; the copy it holds doesn't refer
    // to the generator.
    const float tint = rng.range(0.9f, 1.08f);
    return [=](float along, const Vector3&, const Vector3& around) {
        // The ramp covers the first half of the tube, from groundShade to full. `along` restarts
        // with each tube, so a branch is also darkest where it leaves the trunk. The last factor
        // runs from 0.8 on the underside to 1 on top.
        return grey((groundShade + (1.0f - groundShade) * smooth(0.0f, 0.5f, along)) * tint *
                    (0.9f + 0.1f * around.y));
    };
}

// Foliage is lit from the sky: tops light, undersides and the inside of a crown dark.
FacetColour foliageColour(Rng& rng, float dark = 0.45f) {
    // Takes four draws, three for the tint and one for the speckle's seed, before a facet is
    // coloured.
    const Vector3 tint(rng.range(0.92f, 1.05f), rng.range(0.95f, 1.05f), rng.range(0.9f, 1.04f));
    const int seed = static_cast<int>(rng.next() & 0xFFFF);
    return [=](const Vector3& normal, const Vector3& offset) {
        // Maps a normal pointing straight down to 0 and straight up to 1, so the shade runs from
        // `dark` to 1, give or take 0.08 of speckle.
        const float sky = 0.5f + 0.5f * normal.y;
        const float speckle = 0.08f * noise(offset * 3.1f, seed);
        return shade(tint, dark + (1.0f - dark) * sky + speckle);
    };
}

// A jagged skirt of needles: a cone whose rim droops in points, closed underneath.
void needleCone(Builder& b, const Vector3& base, float radius, float height, int tips, Rng& rng,
                float light) {
    const Vector3 apex =
        base + Vector3(rng.range(-0.05f, 0.05f) * radius, height, rng.range(-0.05f, 0.05f) * radius);
    // The underside meets a little above the base, so the skirt is hollow from below instead of
    // ending in a flat disc.
    const Vector3 under = base + Vector3(0.0f, height * 0.12f, 0.0f);
    const float phase = rng.range(0.0f, kTau);
    std::vector<Vector3> rim;
    for (int k = 0; k < tips; ++k) {
        const float a =
            phase + kTau * static_cast<float>(k) / static_cast<float>(tips) + rng.range(-0.12f, 0.12f);
        // Each tip is followed by a notch half a step on, nearer the trunk and slightly higher, so
        // the rim holds twice `tips` points. With 11 tips the notch is 0.286 radians from the next
        // tip's mean place; the jitter can use up 0.24 of that, so the rim can't fold over itself.
        // Many more tips would need less jitter.
        const float r = radius * rng.range(0.85f, 1.1f);
        rim.push_back(base + Vector3(std::cos(a) * r, -radius * rng.range(0.12f, 0.26f), std::sin(a) * r));
        const float v = a + kPi / static_cast<float>(tips);
        rim.push_back(base +
                      Vector3(std::cos(v) * radius * 0.62f, height * 0.06f, std::sin(v) * radius * 0.62f));
    }
    const Vector3 tint(rng.range(0.93f, 1.04f), rng.range(0.96f, 1.05f), 1.0f);
    for (std::size_t k = 0; k < rim.size(); ++k) {
        const Vector3 a = rim[k], c = rim[(k + 1) % rim.size()];
        // Away from the base and up, which is the upper side of both kinds of facet. The raw
        // vectors would face the wrong way for part of the rim without it.
        const Vector3 outward = (a + c) * 0.5f - base + Vector3(0.0f, radius * 0.6f, 0.0f);
        // Facets that start at a tip get the full light and those that start at a notch 0.86 of
        // it, which makes the points readable.
        const bool tip = k % 2 == 0;
        b.facet(apex, a, c, shade(tint, light * (tip ? 1.0f : 0.86f)), outward);
        b.facet(under, a, c, shade(tint, light * 0.42f), Vector3(0.0f, -1.0f, 0.0f));
    }
}

void addPine(Builder& b, int seed, float height) {
    Rng rng(seed);
    // The requested height is a mean: with 7 the tree is between 5.95 and 8.05 high.
    const float h = height * rng.range(0.85f, 1.15f);
    const Vector3 lean(rng.range(-0.03f, 0.03f) * h, 0.0f, rng.range(-0.03f, 0.03f) * h);
    std::vector<Vector3> path;
    std::vector<float> radii;
    for (int k = 0; k <= 4; ++k) {
        const float t = static_cast<float>(k) / 4.0f;
        // Squaring t leaves the foot upright and bends the top. The path starts 0.2 under the
        // ground, hiding the tube's open end, and stops at 0.9 of the height inside the topmost
        // skirt. For h = 7 the radius falls from 0.275 to 0.058.
        path.push_back(lean * t * t + Vector3(0.0f, -0.2f + t * (h * 0.9f + 0.2f), 0.0f));
        radii.push_back((0.025f * h + 0.08f) * (1.0f - 0.85f * t) + 0.02f);
    }
    b.use(kBark);
    tube(b, path, radii, 7, barkColour(rng));
    b.use(kFoliage);
    // Five to seven, so the division by layers - 1 below is safe from zero.
    const int layers = 5 + rng.below(3);
    const float first = h * rng.range(0.16f, 0.24f);
    for (int i = 0; i < layers; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(layers - 1);
        const float base = first + (h * 0.78f - first) * t;
        // The last skirt ends exactly at h. The others are about 1.9 times their share of the
        // crown at the bottom and 1.3 times at the top, so neighbours overlap and the trunk
        // doesn't show between them.
        const float height =
            i == layers - 1 ? h - base : (h - first) / static_cast<float>(layers) * 1.9f * (1.0f - 0.3f * t);
        const float radius = (0.24f * h + 0.4f) * (1.0f - 0.72f * t) * rng.range(0.9f, 1.1f);
        // The lean is scaled by the square of the relative height, as on the trunk, so the skirts
        // stay threaded on it. The light rises from 0.62 at the lowest to 1 at the top.
        needleCone(b, lean * (base / h) * (base / h) + Vector3(0.0f, base, 0.0f), radius, height,
                   8 + rng.below(4), rng, 0.62f + 0.38f * t);
    }
}

// `leavesSubMesh` lets a mesh that also holds pines keep oak leaves apart from needles; addForest
// passes 2.
void addOak(Builder& b, int seed, float height, int leavesSubMesh = kFoliage) {
    Rng rng(seed);
    const float h = height * rng.range(0.85f, 1.15f);
    const Vector3 bend(rng.range(-0.08f, 0.08f) * h, 0.0f, rng.range(-0.08f, 0.08f) * h);
    b.use(kBark);
    const TubeColour bark = barkColour(rng);
    const Vector3 top = bend + Vector3(0.0f, 0.52f * h, 0.0f);
    // Runs from under the ground to 0.52 of the height; the crown above hides its end.
    tube(b, {{0.0f, -0.2f, 0.0f}, bend * 0.3f + Vector3(0.0f, 0.25f * h, 0.0f), top},
         {0.075f * h, 0.055f * h, 0.04f * h}, 9, bark);
    std::vector<Vector3> tips;
    const int branches = 3 + rng.below(2);
    const float phase = rng.range(0.0f, kTau);
    for (int j = 0; j < branches; ++j) {
        const float a =
            phase + kTau * static_cast<float>(j) / static_cast<float>(branches) + rng.range(-0.3f, 0.3f);
        // Below the trunk's end at 0.52 h, so a branch starts inside wood and its open end isn't
        // seen.
        const Vector3 start = bend * 0.8f + Vector3(0.0f, rng.range(0.36f, 0.5f) * h, 0.0f);
        const float length = rng.range(0.24f, 0.36f) * h;
        const Vector3 out(std::cos(a), 0.0f, std::sin(a));
        const Vector3 middle = start + out * length * 0.5f + Vector3(0.0f, length * 0.45f, 0.0f);
        const Vector3 end = start + out * length + Vector3(0.0f, length * 0.75f, 0.0f);
        limb(b, {start, middle, end}, 0.03f * h, 0.012f * h, 6, bark);
        // Collected so that the leaves can be added after the bark: a clump goes over each branch
        // end.
        tips.push_back(end);
    }
    b.use(leavesSubMesh);
    const FacetColour leaves = foliageColour(rng);
    // The main clump is centred at 0.72 h with a half-height of 0.24 h, which puts the crown's top
    // near 0.96 h before the lumps.
    blob(b, top + Vector3(0.0f, 0.2f * h, 0.0f), Vector3(0.3f * h, 0.24f * h, 0.3f * h), 1, 0.28f,
         static_cast<int>(rng.next() & 0xFFFF), leaves);
    for (const Vector3& tip : tips) {
        const float r = rng.range(0.19f, 0.26f) * h;
        blob(b, tip, Vector3(r, r * 0.8f, r), 1, 0.3f, static_cast<int>(rng.next() & 0xFFFF), leaves);
    }
}

void deadBranch(Builder& b, Rng& rng, const TubeColour& bark, const Vector3& start, Vector3 direction,
                float length, float radius, int depth) {
    // Adds one limb with a kink in the middle, then calls itself for two or three thinner ones.
    // The generator is passed by reference, so the whole tree reads one sequence. From depth 3
    // that makes between 15 and 40 limbs.
    const Vector3 kink = glm::normalize(
        direction + Vector3(rng.range(-0.3f, 0.3f), rng.range(-0.1f, 0.2f), rng.range(-0.3f, 0.3f)));
    const Vector3 middle = start + direction * length * 0.5f;
    const Vector3 end = middle + kink * length * 0.5f;
    // The last two generations get four sides instead of six; they are thin and by far the most
    // numerous.
    limb(b, {start, middle, end}, radius, radius * 0.55f, depth > 1 ? 6 : 4, bark);
    // Depth 0 still draws its limb and then stops the recursion.
    if (depth == 0) return;
    const int children = 2 + rng.below(2);
    for (int i = 0; i < children; ++i) {
        // Children leave from the outer half. They start with half the parent's radius, under the
        // 0.55 it has left at its end, so the joint is covered by the parent.
        const Vector3 from = glm::mix(middle, end, rng.range(0.3f, 1.0f));
        const float a = rng.range(0.0f, kTau);
        const Vector3 dir =
            glm::normalize(kink * 0.9f + Vector3(std::cos(a), rng.range(-0.1f, 0.5f), std::sin(a)) * 0.9f);
        deadBranch(b, rng, bark, from, dir, length * rng.range(0.45f, 0.65f), radius * 0.5f, depth - 1);
    }
}

void addDeadTree(Builder& b, int seed, float height) {
    Rng rng(seed);
    b.use(kBark);
    const TubeColour bark = barkColour(rng, 0.45f);
    // The trunk is the first branch: it starts 0.3 below the ground and takes 0.55 of the height,
    // leaving the rest to its children.
    deadBranch(b, rng, bark, {0.0f, -0.3f, 0.0f}, {rng.range(-0.1f, 0.1f), 1.0f, rng.range(-0.1f, 0.1f)},
               height * 0.55f, 0.05f * height + 0.05f, 3);
}

// The ancient tree: a broad fluted trunk on spreading roots, great limbs and a wide crown, and in the trunk's
// -z face an arched hollow whose back (sub-mesh 2) glows.
constexpr float kHollowHalfAngle = 0.5f;  // radians either side of -z
constexpr float kHollowBack = 0.62f;      // the hollow's back wall: the plane z = -kHollowBack
// Height of the arch at an angle from -z: 2.85 in the middle, 2.74 half way to the side, 2.4 at
// the side and beyond. Geometry, colour and glowing panel all read it, so changing it moves the
// three together.
float hollowTop(float offAxis) {
    const float u = std::min(1.0f, std::abs(offAxis) / kHollowHalfAngle);
    return 2.4f + 0.45f * (1.0f - u * u);
}
// Wide at the foot and soon slender: 2.4 at the ground, about 1.48 at height 1, about 0.99 at 7.6.
// Heights below 0 count as 0, so the buried part doesn't flare without end.
float trunkRadius(float y) {
    return 1.1f + 1.3f * std::exp(-std::max(y, 0.0f) * 1.2f) - 0.015f * std::max(y, 0.0f);
}

void addAncientTree(Builder& b, int seed) {
    Rng rng(seed);
    b.use(kBark);
    const TubeColour bark = barkColour(rng, 0.5f);
    std::vector<Vector3> path;
    std::vector<float> radii;
    // The first two rings are under the ground. Up to 2.8 they stand at most 0.4 apart, because
    // the hollow is cut by moving ring vertices and its arch can be no finer than the rings.
    for (float y : {-0.6f, -0.2f, 0.05f, 0.3f, 0.55f, 0.8f, 1.05f, 1.3f, 1.55f, 1.8f, 2.05f, 2.3f,
                    2.55f, 2.8f,  3.1f,  3.5f, 4.0f,  4.6f, 5.2f,  5.8f, 6.4f,  7.0f, 7.6f}) {
        // The trunk starts to sway at 2.5, so the hollow below stays centred on the axis, as the
        // flat back wall and the panel assume.
        const float sway = smooth(2.5f, 6.0f, y);
        path.push_back({0.25f * sway * std::sin(y * 0.4f), y, 0.2f * sway * std::sin(y * 0.5f + 1.0f)});
        radii.push_back(trunkRadius(y));
    }
    // Twisted flutes, and the hollow: within the arch the surface steps back to a flat back wall.
    const auto shape = [](float, const Vector3& centre, const Vector3& around) {
        const float y = centre.y;
        // Zero straight toward -z, growing to both sides. hollowTop and kHollowHalfAngle are
        // measured the same way.
        const float angle = std::atan2(around.x, -around.z);
        // Seven ridges round the trunk, 9% in and out; the term in y shifts them with height,
        // which twists them.
        const float flutes = 1.0f + 0.09f * std::sin(7.0f * std::atan2(around.z, around.x) + y * 0.7f);
        // 1 well inside the arch and 0 outside, as a product of three soft steps: sideways, under
        // the arch, and up from the ground. The first two have their edges in falling order and so
        // step down.
        const float inside = smooth(kHollowHalfAngle, kHollowHalfAngle * 0.7f, std::abs(angle)) *
                             smooth(hollowTop(angle) + 0.1f, hollowTop(angle) - 0.15f, y) *
                             smooth(-0.35f, -0.1f, y);
        // A plane at distance kHollowBack is kHollowBack / cos(angle) away along a slanted
        // direction; dividing by the trunk's radius makes that a factor for tube. At height 1
        // straight ahead it is 0.62 / 1.48 = 0.42. The floor on the cosine covers directions
        // beside and behind, and the min stops the wall from standing out past the bark.
        const float back = std::min(flutes, kHollowBack / std::max(std::cos(angle), 0.2f) / trunkRadius(y));
        return glm::mix(flutes, back, inside);
    };
    // Bark darker in the grooves between the flutes, and dark inside the hollow.
    const auto trunkColour = [bark](float along, const Vector3& centre, const Vector3& around) {
        const float angle = std::atan2(around.x, -around.z);
        const bool inHollow = std::abs(angle) < kHollowHalfAngle * 0.9f && centre.y < hollowTop(angle);
        // Must keep the phase used for the flutes above, or the dark bands slide off the grooves.
        const float groove = 0.5f + 0.5f * std::sin(7.0f * std::atan2(around.z, around.x) + centre.y * 0.7f);
        return bark(along, centre, around) * (inHollow ? 0.35f : 0.7f + 0.3f * groove);
    };
    // The end stays open because the central limb further down continues from it with the same
    // radius.
    tube(b, path, radii, 48, trunkColour, shape, false);

    // Roots spread all round but leave the way into the hollow clear; flattened, they dive into the ground.
    const auto flat = [](float, const Vector3&, const Vector3& around) {
        // Full width sideways and 0.65 of it up and down.
        return 1.0f - 0.35f * std::abs(around.y);
    };
    // Angles from -z. The nearest to the hollow is 0.95, or 0.83 after the jitter, still clear of
    // its half-angle of 0.5.
    for (float a : {0.95f, 1.6f, 2.25f, 2.9f, -2.45f, -1.8f, -1.1f}) {
        const float spin = a + rng.range(-0.12f, 0.12f);
        const Vector3 out(std::sin(spin), 0.0f, -std::cos(spin));
        const Vector3 side(out.z, 0.0f, -out.x);
        const float reach = rng.range(2.6f, 3.8f), twist = rng.range(-0.6f, 0.6f);
        std::vector<Vector3> root;
        const float heights[] = {0.55f, 0.3f, 0.12f, 0.0f, -0.1f, -0.2f};
        for (int k = 0; k < 6; ++k) {
            const float t = static_cast<float>(k) / 5.0f;
            const float wiggle = twist * t * t + rng.range(-0.12f, 0.12f) * t;
            // Starts 1.3 from the axis at height 0.55, where the trunk's radius is about 1.76, so
            // the root's open end is inside the trunk. The last two points are under the ground.
            root.push_back(out * (1.3f + reach * t) + side * wiggle + Vector3(0.0f, heights[k], 0.0f));
        }
        tube(b, root, {0.8f, 0.5f, 0.32f, 0.2f, 0.12f, 0.05f}, 10, bark, flat);
    }

    // Great limbs reaching out more than up, each with two boughs; the crown gathers round their ends into a
    // broad roof, and sparks of light hang under it (sub-mesh 2, with the hollow).
    std::vector<std::pair<Vector3, float>> crown;
    // Filled while the limbs are drawn and used after the leaves, so bark, leaves and lights are
    // each added in one run. `crown` holds a centre and a horizontal radius per clump.
    std::vector<Vector3> sparks;
    const int limbs = 6;
    for (int i = 0; i < limbs; ++i) {
        const float a =
            kTau * (static_cast<float>(i) + 0.3f) / static_cast<float>(limbs) + rng.range(-0.2f, 0.2f);
        const Vector3 out(std::sin(a), 0.0f, -std::cos(a));
        // Only 0.3 from the axis, well within the trunk, so the limbs grow out of it without a
        // visible end.
        const Vector3 start = out * 0.3f + Vector3(0.0f, rng.range(5.0f, 6.4f), 0.0f);
        const Vector3 middle = out * 2.4f + Vector3(0.0f, start.y + 1.7f, 0.0f);
        const Vector3 end =
            out * rng.range(4.4f, 5.4f) + Vector3(0.0f, start.y + rng.range(2.6f, 3.4f), 0.0f);
        limb(b, {start, middle, end}, 0.6f, 0.22f, 12, bark);
        crown.emplace_back(end, rng.range(2.6f, 3.1f));
        for (int k = 0; k < 2; ++k) {
            const float turn = a + (k == 0 ? -0.75f : 0.75f) + rng.range(-0.2f, 0.2f);
            const Vector3 dir(std::sin(turn), 0.0f, -std::cos(turn));
            // The two boughs fork from a point nearly half way along the limb's outer part, one
            // turned to each side by about 0.75 radians. Their radius at the fork is the 0.22 with
            // which the limb ends.
            const Vector3 from = glm::mix(middle, end, 0.45f);
            const Vector3 to =
                from + dir * rng.range(2.6f, 3.4f) + Vector3(0.0f, rng.range(0.9f, 1.6f), 0.0f);
            limb(b, {from, glm::mix(from, to, 0.5f) + Vector3(0.0f, 0.4f, 0.0f), to}, 0.22f, 0.06f, 7, bark);
            crown.emplace_back(to, rng.range(2.0f, 2.5f));
            sparks.push_back(glm::mix(from, to, 0.7f) + Vector3(0.0f, -rng.range(0.6f, 1.4f), 0.0f));
        }
        sparks.push_back(glm::mix(middle, end, 0.8f) + Vector3(0.0f, -rng.range(0.8f, 1.5f), 0.0f));
    }
    // Continues the trunk from its last ring at that ring's radius, which covers the open end, and
    // rises into the top clump.
    limb(b, {path.back(), {0.2f, 9.0f, 0.1f}, {0.0f, 10.5f, 0.3f}}, trunkRadius(7.6f), 0.25f, 16, bark);
    crown.emplace_back(Vector3(0.0f, 12.0f, 0.2f), 3.8f);
    for (int k = 0; k < 4; ++k) {
        const float a = kTau * (static_cast<float>(k) + 0.5f) / 4.0f;
        crown.emplace_back(Vector3(std::sin(a) * 2.8f, 12.3f, -std::cos(a) * 2.8f), rng.range(2.4f, 2.9f));
    }

    b.use(kFoliage);
    const FacetColour leaves = foliageColour(rng, 0.55f);
    // Flattened to 0.62 of their width. There are 23 clumps of 320 facets, 7360 in total, the
    // larger part of this mesh.
    for (const auto& [centre, r] : crown)
        blob(b, centre, Vector3(r, r * 0.62f, r), 2, 0.3f, static_cast<int>(rng.next() & 0xFFFF), leaves);

    b.use(2);
    // Level 0 without roughness is a plain 20-faced ball, enough for a point of light. There are
    // three for each limb, 18 in all.
    for (const Vector3& spark : sparks)
        blob(b, spark, Vector3(0.09f), 0, 0.0f, 1, [](const Vector3&, const Vector3&) { return grey(1.0f); });

    // The glowing back of the hollow: an arched panel just in front of the back wall.
    b.use(2);
    constexpr int kAcross = 8, kUp = 8;
    // 0.02 nearer to the opening than the back wall, so the two don't flicker through each other.
    const float z = -kHollowBack - 0.02f;
    std::vector<std::uint32_t> grid;
    for (int j = 0; j <= kUp; ++j)
        for (int i = 0; i <= kAcross; ++i) {
            // Covers 0.8 of the half-angle and stops 0.35 below the arch, which leaves a dark
            // border. x follows from the angle as it does for the trunk, so the panel's curved top
            // runs parallel to the arch.
            const float angle = (static_cast<float>(i) / kAcross * 2.0f - 1.0f) * kHollowHalfAngle * 0.8f;
            const float y = -0.1f + (hollowTop(angle) - 0.25f) * static_cast<float>(j) / kUp;
            grid.push_back(b.vertex({-z * std::tan(angle), y, z}, {0, 0, -1}, grey(1.0f)));
        }
    for (int j = 0; j < kUp; ++j)
        for (int i = 0; i < kAcross; ++i) {
            // The grid has kAcross + 1 = 9 vertices per row: a + 9 is the vertex above a, and a +
            // 10 the one diagonally across.
            const std::uint32_t a = grid[j * (kAcross + 1) + i], c = a + 1, d = a + kAcross + 2,
                                e = a + kAcross + 1;
            b.triangle(a, c, d, Vector3(0.0f, 0.0f, -1.0f));
            b.triangle(a, d, e, Vector3(0.0f, 0.0f, -1.0f));
        }
}

void addBush(Builder& b, int seed) {
    Rng rng(seed);
    b.use(0);
    const FacetColour leaves = foliageColour(rng, 0.4f);
    const int blobs = 4 + rng.below(3);
    for (int i = 0; i < blobs; ++i) {
        const float a = rng.range(0.0f, kTau), d = rng.range(0.0f, 0.45f);
        const float r = rng.range(0.32f, 0.55f);
        // The centre is 0.6 r up and the half-height 0.8 r, so each ball is sunk 0.2 r into the
        // ground on average and none seems to float.
        blob(b, {std::cos(a) * d, r * 0.6f, std::sin(a) * d}, Vector3(r, r * 0.8f, r), 1, 0.3f,
             static_cast<int>(rng.next() & 0xFFFF), leaves);
    }
}

// Tufts of thin blades, each blade drawn from both sides; their normals lean up so grass takes the sky's
// light.
void addGrass(Builder& b, int seed, float w, float d, int count) {
    Rng rng(seed);
    b.use(0);
    for (int t = 0; t < count; ++t) {
        const Vector3 at(rng.range(-w, w) * 0.5f, 0.0f, rng.range(-d, d) * 0.5f);
        const int blades = 4 + rng.below(4);
        for (int k = 0; k < blades; ++k) {
            const float a = rng.range(0.0f, kTau);
            const Vector3 side(std::cos(a), 0.0f, std::sin(a));
            // Horizontal and at right angles to the blade's width, so it is the direction the flat
            // of the blade faces.
            const Vector3 facing(-side.z, 0.0f, side.x);
            const float h = rng.range(0.18f, 0.45f), width = rng.range(0.03f, 0.05f);
            const Vector3 base = at + facing * rng.range(-0.06f, 0.06f) + side * rng.range(-0.06f, 0.06f);
            const Vector3 bend = facing * rng.range(-0.5f, 0.5f) * h + side * rng.range(-0.2f, 0.2f) * h;
            const Vector3 tip = base + Vector3(0.0f, h, 0.0f) + bend;
            // The middle takes 0.35 of the bend at half the height, less than a straight line
            // would, so the blade curves over toward its tip.
            const Vector3 midL = base - side * width * 0.4f + Vector3(0.0f, h * 0.5f, 0.0f) + bend * 0.35f;
            const Vector3 midR = base + side * width * 0.4f + Vector3(0.0f, h * 0.5f, 0.0f) + bend * 0.35f;
            const float light = rng.range(0.85f, 1.1f);
            // Both sides get vertices of their own because their normals differ. That makes 10
            // vertices and 6 triangles per blade.
            for (float face : {1.0f, -1.0f}) {
                // Mostly upward: the vertical part is 0.94 after normalising.
                const Vector3 n = glm::normalize(facing * face * 0.35f + Vector3(0.0f, 1.0f, 0.0f));
                const std::uint32_t l = b.vertex(base - side * width * 0.5f, n, grey(0.3f * light));
                const std::uint32_t r = b.vertex(base + side * width * 0.5f, n, grey(0.3f * light));
                const std::uint32_t ml = b.vertex(midL, n, grey(0.65f * light));
                const std::uint32_t mr = b.vertex(midR, n, grey(0.65f * light));
                const std::uint32_t top = b.vertex(tip, n, grey(1.0f * light));
                // The winding is chosen by the true facing. The leaning normal would be a poor
                // guide, being nearly in the blade's own plane.
                const Vector3 out = facing * face;
                b.triangle(l, r, mr, out);
                b.triangle(l, mr, ml, out);
                b.triangle(ml, mr, top, out);
            }
        }
    }
}

void addMushrooms(Builder& b, int seed, int count) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        // The first stands at the origin, the others around it, so a count of 1 is centred.
        const float a = rng.range(0.0f, kTau), d = i == 0 ? 0.0f : rng.range(0.08f, 0.35f);
        const Vector3 at(std::cos(a) * d, 0.0f, std::sin(a) * d);
        const float h = rng.range(0.08f, 0.22f), r = rng.range(0.03f, 0.07f);
        const Vector3 lean(rng.range(-0.3f, 0.3f) * h, 0.0f, rng.range(-0.3f, 0.3f) * h);
        b.use(0);
        limb(b,
             {at + Vector3(0.0f, -0.02f, 0.0f), at + lean * 0.4f + Vector3(0.0f, h * 0.5f, 0.0f),
              at + lean + Vector3(0.0f, h, 0.0f)},
             r * 0.32f, r * 0.25f, 6,
             [](float along, const Vector3&, const Vector3&) { return grey(0.6f + 0.4f * along); });
        b.use(1);
        // The cap starts at 0.92 of the stem's height and swallows its end. Its profile goes from
        // axis to axis, down a little before it goes out, which hollows the underside.
        lathe(b, at + lean + Vector3(0.0f, h * 0.92f, 0.0f),
              {{0.0f, -r * 0.12f},
               {r * 0.4f, -r * 0.2f},
               {r, -r * 0.05f},
               {r * 0.85f, r * 0.3f},
               {r * 0.45f, r * 0.62f},
               {0.0f, r * 0.72f}},
              8, [](float height, const Vector3& normal) {
                  return grey(normal.y < 0.0f ? 0.45f : 0.8f + 0.2f * normal.y + height);
              });
    }
}

void addLog(Builder& b, int seed, float length, float radius) {
    Rng rng(seed);
    b.use(0);
    // The largest shift, reached in the middle: the sine below is 0 at both ends.
    const Vector3 bow(0.0f, rng.range(0.0f, 0.08f), rng.range(-0.15f, 0.15f));
    std::vector<Vector3> path;
    std::vector<float> radii;
    for (int k = 0; k <= 4; ++k) {
        const float t = static_cast<float>(k) / 4.0f;
        // The log lies along x with its axis 0.85 of a radius up, so it is slightly sunk. It gets
        // thinner by 15% toward +x.
        path.push_back(Vector3((t - 0.5f) * length, radius * 0.85f, 0.0f) + bow * std::sin(t * kPi));
        radii.push_back(radius * (1.0f - 0.15f * t));
    }
    tube(b, path, radii, 9, barkColour(rng, 0.7f), {}, false);
    // The cut ends: discs of pale wood.
    b.use(1);
    for (int end : {0, 4}) {
        // Points out of the log at either end: the direction of the end segment, turned round for
        // the first.
        const Vector3 axis =
            glm::normalize(path[end == 0 ? 1 : 4] - path[end == 0 ? 0 : 3]) * (end == 0 ? -1.0f : 1.0f);
        // Two directions across the cut. The cross product with up needs a log that isn't upright,
        // which the path above ensures for any usual length.
        const Vector3 u = glm::normalize(glm::cross(axis, Vector3(0, 1, 0))), v = glm::cross(axis, u);
        const float r = radii[end];
        for (int s = 0; s < 9; ++s) {
            const float a0 = kTau * static_cast<float>(s) / 9.0f,
                        a1 = kTau * static_cast<float>(s + 1) / 9.0f;
            b.facet(path[end], path[end] + (u * std::cos(a0) + v * std::sin(a0)) * r,
                    path[end] + (u * std::cos(a1) + v * std::sin(a1)) * r, grey(0.85f), axis);
        }
    }
}

void addForest(Builder& b, int seed, float w, float d, int count) {
    Rng rng(seed);
    std::vector<Vector2> placed;
    // Places that are too close use up a try but not a tree. After 30 tries per tree it gives up,
    // so a small or crowded plot ends with fewer trees than asked for instead of looping for ever.
    for (int i = 0, tries = 0; i < count && tries < count * 30; ++tries) {
        const Vector2 at(rng.range(-0.5f, 0.5f) * w, rng.range(-0.5f, 0.5f) * d);
        if (std::any_of(placed.begin(), placed.end(),
                        [&](const Vector2& p) { return glm::distance(p, at) < 2.2f; }))
            continue;
        placed.push_back(at);
        ++i;
        b.setTransform(placeAt({at.x, 0.0f, at.y}, rng.range(0.0f, kTau)));
        // Each tree runs on a seed of its own. However many numbers it draws, the places of the
        // trees after it stay the same.
        const int treeSeed = static_cast<int>(rng.next() & 0xFFFFFF);
        // About two in three are pines. Bark goes to sub-mesh 0, needles to 1 and oak leaves to 2,
        // so the kind needs three.
        if (rng.uniform() < 0.65f)
            addPine(b, treeSeed, rng.range(5.5f, 10.0f));
        else
            addOak(b, treeSeed, rng.range(5.0f, 8.0f), 2);
    }
    b.setTransform(Matrix4x4(1.0f));
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Ground

Vector3 mixColour(const Vector3& a, const Vector3& c, float t) {
    // Clamped because callers pass weights computed from noise or slopes, which can fall outside
    // 0..1 and would give colours beyond both ends.
    return glm::mix(a, c, std::clamp(t, 0.0f, 1.0f));
}

// Forest floor: grass in patches of lighter and darker green, with bare earth here and there.
Vector3 floorColour(float x, float z, int seed) {
    const Vector3 dark(0.2f, 0.32f, 0.16f), light(0.36f, 0.5f, 0.24f), earth(0.42f, 0.34f, 0.24f);
    // Depends on x, z and the seed alone, so vertices at the same place agree. The patches are
    // about 11 units wide.
    const float patches = 0.5f + 0.5f * fbm(Vector3(x * 0.09f, 0.0f, z * 0.09f), seed, 3);
    // Another height in the noise and another seed make the earth independent of the green
    // patches. It shows where this noise rises above 0.25 and covers at most 0.7 of the green.
    const float bare = smooth(0.25f, 0.55f, fbm(Vector3(x * 0.13f, 5.0f, z * 0.13f), seed + 5, 2));
    return mixColour(mixColour(dark, light, patches), earth, bare * 0.7f);
}

// A square of ground: flat at y 0 within `flat` of the centre (rounded corners), hills rising beyond it to
// about `height` at the edge.
void addValley(Builder& b, int seed, float size, float flat, float height, int res) {
    b.use(0);
    const float half = size * 0.5f;
    const auto distance = [](float x, float z) {
        // The twelfth-power norm is close to the larger of |x| and |z|, which makes the outline a
        // square with rounded corners: (30, 0) is at 30 and (30, 30) at 31.8.
        return std::pow(std::pow(std::abs(x), 12.0f) + std::pow(std::abs(z), 12.0f), 1.0f / 12.0f);
    };
    const auto rise = [&](float x, float z) {
        // 0 in the flat part, 1 at the edge. The lower limit on the divisor covers a `flat` as
        // large as the half size.
        return std::clamp((distance(x, z) - flat) / std::max(half - flat, 1e-3f), 0.0f, 1.0f);
    };
    const auto heightAt = [&](float x, float z) {
        const float s = rise(x, z);
        // Returns exactly 0, so the floor stays level and no noise reaches it.
        if (s <= 0.0f) return 0.0f;
        // Hills a few to a side whatever the size, so a wide valley has broad hills rather than many.
        const float hills = 3.2f / std::max(size, 80.0f);
        // Between 0.1 and 1, so hills vary in height but don't vanish altogether.
        const float rolling = 0.55f + 0.45f * fbm(Vector3(x * hills, 0.0f, z * hills), seed, 3);
        const float rough = 1.2f * fbm(Vector3(x * 0.2f, 1.7f, z * 0.2f), seed + 7, 2);
        // The fine noise grows with s and so starts from nothing at the foot of the hills. The max
        // stops it from digging below the floor there.
        return std::max(0.0f, height * smooth(0.0f, 1.0f, s) * rolling + s * rough);
    };
    const float cell = size / static_cast<float>(res);
    std::vector<std::uint32_t> grid;
    for (int j = 0; j <= res; ++j)
        for (int i = 0; i <= res; ++i) {
            const float x = -half + cell * static_cast<float>(i), z = -half + cell * static_cast<float>(j);
            const float y = heightAt(x, z);
            // Takes the slope from the height function on either side, not from the triangles, so
            // vertices on the outer edge need no neighbours. A slope of 1 toward +x gives (-2
            // cell, 2 cell, 0), a normal at 45 degrees.
            const Vector3 n =
                glm::normalize(Vector3(heightAt(x - cell, z) - heightAt(x + cell, z), 2.0f * cell,
                                       heightAt(x, z - cell) - heightAt(x, z + cell)));
            const float s = rise(x, z);
            // The weight for rock grows with steepness: level ground gives -0.4, clamped to 0, and
            // a normal with y = 0.7 gives 0.31.
            const Vector3 hill = mixColour(Vector3(0.13f, 0.19f, 0.12f), Vector3(0.24f, 0.22f, 0.18f),
                                           1.0f - n.y * n.y * 1.4f);
            Vector3 colour = mixColour(floorColour(x, z, seed), hill, smooth(0.0f, 0.25f, s));
            colour *= 1.0f - 0.3f * s * s;  // the far hills fade into the night
            grid.push_back(b.vertex({x, y, z}, n, shade(colour, 1.0f)));
        }
    for (int j = 0; j < res; ++j)
        for (int i = 0; i < res; ++i) {
            // Rows are res + 1 vertices long; c is the next along x, e the next along z, d the one
            // across.
            const std::uint32_t a = grid[j * (res + 1) + i], c = a + 1, d = a + res + 2, e = a + res + 1;
            b.triangle(a, c, d, Vector3(0, 1, 0));
            b.triangle(a, d, e, Vector3(0, 1, 0));
        }
}

// A floating slab of forest: a flat top of w x d at y 0 (sub-mesh 0) over rough cliffs that narrow to a
// point `depth` below (sub-mesh 1), so nothing below the rim stands out past it.
void addIsland(Builder& b, int seed, float w, float d, float depth) {
    const float hw = w * 0.5f, hd = d * 0.5f;
    b.use(0);
    // Cells of about one unit, enough for the colour patches, which are stored per vertex. At
    // least two each way, so that a narrow slab still has vertices away from its edge.
    const int nx = std::max(2, static_cast<int>(std::ceil(w))),
              nz = std::max(2, static_cast<int>(std::ceil(d)));
    std::vector<std::uint32_t> top;
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float x = -hw + w * static_cast<float>(i) / nx, z = -hd + d * static_cast<float>(j) / nz;
            // Distance to the nearest side. The last 1.2 units darken toward 0.75 at the rim.
            const float edge = std::min(hw - std::abs(x), hd - std::abs(z));
            top.push_back(b.vertex({x, 0.0f, z}, {0, 1, 0},
                                   shade(floorColour(x, z, seed), 0.75f + 0.25f * smooth(0.0f, 1.2f, edge))));
        }
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            const std::uint32_t a = top[j * (nx + 1) + i], c = a + 1, e = a + nx + 2, f = a + nx + 1;
            b.triangle(a, c, e, Vector3(0, 1, 0));
            b.triangle(a, e, f, Vector3(0, 1, 0));
        }

    // The rim, anticlockwise from above, each point with its side's outward direction.
    std::vector<std::pair<Vector3, Vector3>> rim;
    const Vector3 corners[4] = {{-hw, 0, -hd}, {hw, 0, -hd}, {hw, 0, hd}, {-hw, 0, hd}};
    const Vector3 outs[4] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    for (int side = 0; side < 4; ++side) {
        const Vector3 from = corners[side], to = corners[(side + 1) % 4];
        // Points about 1.1 apart: a side of 10 gets 9, so a 10 x 10 island has 36 round the rim.
        const int steps = std::max(2, static_cast<int>(std::round(glm::distance(from, to) / 1.1f)));
        // Stops short of the far corner, which is the first point of the next side. Adding it
        // twice would leave empty facets.
        for (int k = 0; k < steps; ++k) {
            // A corner belongs to two sides, this one and the one before, so it moves along their
            // diagonal.
            const Vector3 out = k == 0 ? glm::normalize(outs[side] + outs[(side + 3) % 4]) : outs[side];
            rim.emplace_back(glm::mix(from, to, static_cast<float>(k) / steps), out);
        }
    }
    // One ring of the cliff: its height, how far it is drawn in, and how strongly noise moves it,
    // in units of an island 12 deep.
    struct Level {
        float y, inset, jitter;
    };
    const float scale = depth / 12.0f;
    // Limits how far a ring is drawn in, so 0.3 is left on each side of the middle. With w = d =
    // 10 the last ring's 5.0 is cut to 4.7.
    const float most = std::min(hw, hd) - 0.3f;
    // The first two rings have no jitter, so the cliff meets the straight edge of the top without
    // a gap.
    const Level levels[] = {{0.0f, 0.0f, 0.0f},  {-0.35f, 0.05f, 0.0f}, {-1.4f, 0.4f, 0.35f},
                            {-3.2f, 1.0f, 0.6f}, {-5.6f, 2.1f, 0.8f},   {-8.4f, 3.5f, 0.9f},
                            {-11.0f, 5.0f, 0.8f}};
    std::vector<std::vector<Vector3>> rings;
    for (const Level& level : levels) {
        const float inset = std::min(level.inset * std::max(scale, 0.5f), most);
        std::vector<Vector3> ring;
        for (const auto& [p, out] : rim) {
            // Clamping into the smaller rectangle keeps the ring's shape simple. Points beyond its
            // corner land together on it, and the empty facets between them are dropped by facet.
            Vector3 q(std::clamp(p.x, -(hw - inset), hw - inset), level.y * scale,
                      std::clamp(p.z, -(hd - inset), hd - inset));
            // Pushed in and out along the side, never out past the rim above.
            const float n = fbm(p * 0.45f + Vector3(0.0f, level.y, 0.0f), seed + 11, 2);
            // The outward push is held to 0.8 of the inset, so a fifth of it is kept: at an inset
            // of 1.0 a push of 1.06 becomes 0.8. Inward there is no such limit.
            q += out * std::min(n * level.jitter * 2.2f, inset * 0.8f);
            q.y += level.jitter * 0.9f * fbm(p * 0.6f + Vector3(3.0f, level.y, 0.0f), seed + 13, 2);
            ring.push_back(q);
        }
        rings.push_back(std::move(ring));
    }
    b.use(1);
    const std::size_t count = rim.size();
    for (std::size_t k = 0; k + 1 < rings.size(); ++k)
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t next = (i + 1) % count;
            // Tilted down a little, since the cliffs lean in underneath.
            const Vector3 out = rim[i].second + rim[next].second + Vector3(0.0f, -0.3f, 0.0f);
            const float n = 0.5f + 0.5f * noise(rings[k][i] * 0.7f, seed + 17);
            // The thin band under the edge is earth; below it the colour wanders between two
            // greys.
            const Vector3 colour =
                k == 0 ? Vector3(0.3f, 0.23f, 0.16f)
                       : mixColour(Vector3(0.4f, 0.36f, 0.32f), Vector3(0.22f, 0.21f, 0.22f), n);
            const float dim = 1.0f - 0.08f * static_cast<float>(k);
            b.facet(rings[k][i], rings[k][next], rings[k + 1][next], shade(colour, dim * (0.9f + 0.2f * n)),
                    out);
            b.facet(rings[k][i], rings[k + 1][next], rings[k + 1][i], shade(colour, dim * (0.85f + 0.2f * n)),
                    out);
        }
    Rng rng(seed);
    // The generator serves just to put the tip off centre. It hangs at 1.15 times the depth, 13.8
    // for a depth of 12, safely under the last ring at about 11.
    const Vector3 tip(rng.range(-0.2f, 0.2f) * hw, -depth * 1.15f, rng.range(-0.2f, 0.2f) * hd);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t next = (i + 1) % count;
        b.facet(rings.back()[i], rings.back()[next], tip, grey(0.12f),
                rim[i].second + Vector3(0.0f, -1.0f, 0.0f));
    }
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Props

void addFragment(Builder& b) {
    b.use(0);
    std::vector<std::pair<Vector3, float>> spikes;
    // Six long spikes along the axes, the two vertical ones a little longer, then eight short ones
    // toward the corners of a cube.
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 dir(0.0f);
            dir[axis] = sign;
            spikes.emplace_back(dir, axis == 1 ? 0.5f : 0.42f);
        }
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) spikes.emplace_back(glm::normalize(Vector3(x, y, z)), 0.28f);
    for (const auto& [dir, length] : spikes) {
        const Vector3 u =
            glm::normalize(glm::cross(dir, std::abs(dir.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0)));
        const Vector3 v = glm::cross(dir, u);
        Vector3 base[4];
        for (int k = 0; k < 4; ++k) {
            const float a = kPi * 0.25f + kPi * 0.5f * static_cast<float>(k);
            // A spike's foot is a small square 0.117 from the centre, against the core's corner
            // radius of 0.14. It has no bottom face, as the core sits there.
            base[k] = dir * 0.06f + (u * std::cos(a) + v * std::sin(a)) * 0.1f;
        }
        for (int k = 0; k < 4; ++k) {
            const Vector3 a = base[k], c = base[(k + 1) % 4];
            b.facet(dir * length, a, c, grey(1.0f), (a + c) * 0.5f);
        }
    }
    blob(b, Vector3(0.0f), Vector3(0.14f), 0, 0.0f, 1,
         [](const Vector3&, const Vector3&) { return grey(1.0f); });
}

// A cluster of six-sided crystals growing from y 0, the tallest about 1 high.
void addCrystal(Builder& b, int seed) {
    Rng rng(seed);
    b.use(0);
    const auto prism = [&](const Vector3& base, const Vector3& axis, float radius, float height) {
        const Vector3 u =
            glm::normalize(glm::cross(axis, std::abs(axis.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0)));
        const Vector3 v = glm::cross(axis, u);
        // Straight sides to three quarters of the height, then six facets to a point. The bottom
        // stays open because it stands on the ground.
        const Vector3 shoulder = base + axis * height * 0.75f, tip = base + axis * height;
        for (int k = 0; k < 6; ++k) {
            const float a0 = kTau * static_cast<float>(k) / 6.0f,
                        a1 = kTau * static_cast<float>(k + 1) / 6.0f;
            const Vector3 d0 = (u * std::cos(a0) + v * std::sin(a0)) * radius,
                          d1 = (u * std::cos(a1) + v * std::sin(a1)) * radius;
            // Alternate sides are slightly darker, so neighbouring faces stay apart even in flat
            // light.
            const Color light = grey(0.85f + 0.15f * static_cast<float>(k % 2));
            b.facetQuad(base + d0, base + d1, shoulder + d1, shoulder + d0, light, d0 + d1);
            b.facet(shoulder + d0, shoulder + d1, tip, grey(1.0f), d0 + d1 + axis * radius);
        }
    };
    prism(Vector3(0.0f), Vector3(0, 1, 0), 0.16f, 1.0f);
    const int others = 3 + rng.below(2);
    for (int i = 0; i < others; ++i) {
        const float a = kTau * static_cast<float>(i) / static_cast<float>(others) + rng.range(-0.3f, 0.3f);
        const Vector3 out(std::cos(a), 0.0f, std::sin(a));
        // The smaller crystals start 0.1 from the middle, inside the main one's radius of 0.16,
        // and lean out by about 19 to 35 degrees.
        prism(out * 0.1f, glm::normalize(out * rng.range(0.35f, 0.7f) + Vector3(0, 1, 0)),
              rng.range(0.07f, 0.11f), rng.range(0.4f, 0.7f));
    }
}

// Planks across a face: bands of slightly different shades with a dark seam between them.
void planks(Builder& b, const Vector3& origin, const Vector3& across, const Vector3& up, int count,
            const Vector3& outward, Rng& rng, const Vector3& colour) {
    for (int k = 0; k < count; ++k) {
        // Each plank fills 0.93 of its share. The remaining 0.07 is left open and forms the seam,
        // so what lies behind it shows.
        const float t0 = static_cast<float>(k) / count, t1 = (static_cast<float>(k) + 0.93f) / count;
        const Vector3 a = origin + up * t0, c = origin + up * t1;
        b.facetQuad(a, a + across, c + across, c, shade(colour, rng.range(0.8f, 1.05f)), outward);
    }
}

// Gamma-space colours; shade converts them where they are used.
const Vector3 kWood(0.95f, 0.9f, 0.85f), kIron(0.32f, 0.32f, 0.35f), kBrass(0.85f, 0.66f, 0.3f);

void addChestBody(Builder& b, float w, float h, float d) {
    // A fixed seed: the kind takes none, so chests of the same size are identical.
    Rng rng(7);
    const float hw = w * 0.5f, hh = h * 0.5f, hd = d * 0.5f;
    // Planks of about 0.14: the default height of 0.5 gives 4. At least two keeps a seam on a very
    // low chest.
    const int rows = std::max(2, static_cast<int>(std::round(h / 0.14f)));
    b.use(0);
    planks(b, {-hw, -hh, hd}, {w, 0, 0}, {0, h, 0}, rows, {0, 0, 1}, rng, kWood);
    planks(b, {-hw, -hh, -hd}, {w, 0, 0}, {0, h, 0}, rows, {0, 0, -1}, rng, kWood);
    planks(b, {hw, -hh, -hd}, {0, 0, d}, {0, h, 0}, rows, {1, 0, 0}, rng, kWood);
    planks(b, {-hw, -hh, -hd}, {0, 0, d}, {0, h, 0}, rows, {-1, 0, 0}, rng, kWood);
    b.facetQuad({-hw, -hh, -hd}, {hw, -hh, -hd}, {hw, -hh, hd}, {-hw, -hh, hd}, grey(0.4f), {0, -1, 0});
    // The chest isn't hollow; a dark face at the top stands in for the inside when the lid is up.
    b.facetQuad({-hw, hh, -hd}, {hw, hh, -hd}, {hw, hh, hd}, {-hw, hh, hd}, grey(0.15f),
                {0, 1, 0});  // the inside
    b.use(1);
    const Color iron = shade(kIron, 1.0f);
    for (float x : {-w * 0.3f, w * 0.3f}) {
        // The bands' inner faces touch the wood and their outer ones stand 0.012 off it, so they
        // don't flicker against the planks. Front is +z, where the lock plate goes.
        box(b, {x, 0.0f, hd + 0.006f}, {0.03f, hh + 0.004f, 0.006f}, iron);
        box(b, {x, 0.0f, -hd - 0.006f}, {0.03f, hh + 0.004f, 0.006f}, iron);
        box(b, {x, -hh - 0.006f, 0.0f}, {0.03f, 0.006f, hd + 0.012f}, iron);
    }
    for (float x : {-hw, hw})
        for (float z : {-hd, hd}) box(b, {x, 0.0f, z}, {0.025f, hh + 0.005f, 0.025f}, iron);
    box(b, {0.0f, hh - 0.08f, hd + 0.012f}, {0.06f, 0.07f, 0.01f}, shade(kBrass, 1.0f));
}

void addChestLid(Builder& b, float w, float d) {
    Rng rng(9);
    // Unlike the body, which is centred, the lid has its back lower edge on the x axis and reaches
    // to z = d. Turning it about x opens it.
    const float hw = w * 0.5f;
    constexpr int kSteps = 8;
    // 0.05 at the hinge and the front, 0.14 in the middle.
    const auto height = [&](float t) { return 0.05f + 0.09f * std::sin(kPi * t); };
    b.use(0);
    std::vector<Vector2> arc;  // (z, y) from the hinge to the front
    for (int i = 0; i <= kSteps; ++i) {
        const float t = static_cast<float>(i) / kSteps;
        arc.emplace_back(t * d, height(t));
    }
    for (int i = 0; i < kSteps; ++i) {
        const Vector2 p = arc[i], q = arc[i + 1];
        // The arc's edge turned a quarter toward the outside: a level edge gives straight up, a
        // rising one leans back toward the hinge.
        const Vector3 out(0.0f, q.x - p.x, -(q.y - p.y));
        b.facetQuad({-hw, p.y, p.x}, {hw, p.y, p.x}, {hw, q.y, q.x}, {-hw, q.y, q.x},
                    shade(kWood, rng.range(0.82f, 1.05f)), out);
    }
    for (float x : {-hw, hw}) {
        // The end panel is a fan round this point. The outline adds the two lower corners to the
        // arc, and the wrap in the loop closes it along the bottom.
        const Vector3 centre(x, 0.05f, d * 0.5f);
        std::vector<Vector3> outline{{x, 0.0f, 0.0f}};
        for (const Vector2& p : arc) outline.emplace_back(x, p.y, p.x);
        outline.emplace_back(x, 0.0f, d);
        for (std::size_t k = 0; k < outline.size(); ++k)
            b.facet(centre, outline[k], outline[(k + 1) % outline.size()], shade(kWood, 0.8f),
                    {x, 0.0f, 0.0f});
    }
    b.facetQuad({-hw, 0.0f, 0.0f}, {hw, 0.0f, 0.0f}, {hw, 0.0f, d}, {-hw, 0.0f, d}, grey(0.25f), {0, -1, 0});
    b.facetQuad({-hw, 0.0f, d}, {hw, 0.0f, d}, {hw, height(1.0f), d}, {-hw, height(1.0f), d},
                shade(kWood, 0.9f), {0, 0, 1});
    b.facetQuad({-hw, 0.0f, 0.0f}, {hw, 0.0f, 0.0f}, {hw, height(0.0f), 0.0f}, {-hw, height(0.0f), 0.0f},
                shade(kWood, 0.9f), {0, 0, -1});
    b.use(1);
    const Color iron = shade(kIron, 1.0f);
    for (float x : {-w * 0.3f, w * 0.3f})
        for (int i = 0; i < kSteps; ++i) {
            const Vector2 p = arc[i], q = arc[i + 1];
            // Normalised here, unlike above, because it is also used as a distance: the straps lie
            // 0.008 above the wood.
            const Vector3 out = glm::normalize(Vector3(0.0f, q.x - p.x, -(q.y - p.y)));
            const Vector3 a = Vector3(x, p.y, p.x) + out * 0.008f, c = Vector3(x, q.y, q.x) + out * 0.008f;
            b.facetQuad(a - Vector3(0.03f, 0, 0), a + Vector3(0.03f, 0, 0), c + Vector3(0.03f, 0, 0),
                        c - Vector3(0.03f, 0, 0), iron, out);
        }
    box(b, {0.0f, -0.02f, d + 0.01f}, {0.035f, 0.05f, 0.008f}, shade(kBrass, 1.0f));
}

void addCandle(Builder& b, float height, float radius) {
    Rng rng(3);
    const float hh = height * 0.5f;
    b.use(0);
    const auto wax = [](float along, const Vector3&, const Vector3&) { return grey(0.78f + 0.22f * along); };
    std::vector<Vector3> path;
    std::vector<float> radii;
    for (int k = 0; k <= 4; ++k) {
        const float t = static_cast<float>(k) / 4.0f;
        // The side stops 0.01 short of the top, where the lathe below takes over with the last
        // ring's radius, so the two meet.
        path.emplace_back(0.0f, -hh + t * (height - 0.01f), 0.0f);
        radii.push_back(radius * (1.0f + rng.range(-0.04f, 0.05f)));
    }
    tube(b, path, radii, 12, wax, {}, false);
    // Runs from the rim inward and down, which lathe treats as facing up: a shallow dish of melted
    // wax, 0.012 deep.
    lathe(b, {0.0f, 0.0f, 0.0f},
          {{radii.back(), hh - 0.01f}, {radius * 0.7f, hh - 0.016f}, {0.0f, hh - 0.022f}}, 12,
          [](float, const Vector3&) { return grey(1.0f); });
    for (int k = 0; k < 4; ++k) {
        // The drips scale with the candle: 0.05 to 0.16 long at the default height of 0.5.
        const float a = rng.range(0.0f, kTau), length = rng.range(0.05f, 0.16f) * height / 0.5f;
        const Vector3 out(std::cos(a), 0.0f, std::sin(a));
        limb(b,
             {out * radius * 0.98f + Vector3(0.0f, hh - 0.012f, 0.0f),
              out * radius * 1.02f + Vector3(0.0f, hh - 0.012f - length * 0.6f, 0.0f),
              out * radius * 1.0f + Vector3(0.0f, hh - 0.012f - length, 0.0f)},
             0.009f, 0.006f, 5, wax);
    }
    b.use(1);
    // Starts at the bottom of the dish, so the wick's open end touches the wax.
    limb(b, {{0.0f, hh - 0.022f, 0.0f}, {0.002f, hh + 0.01f, 0.0f}, {0.004f, hh + 0.03f, 0.0f}}, 0.003f,
         0.0025f, 4, [](float, const Vector3&, const Vector3&) { return grey(0.2f); });
}

void addLantern(Builder& b, float height) {
    b.use(0);
    const Color iron = shade(kIron, 1.0f);
    box(b, {0.0f, 0.06f, 0.0f}, {0.15f, 0.06f, 0.15f}, shade(kIron, 0.8f));
    // The post takes the full height. The arm below the top and the lamp under it are placed from
    // `height`, so a taller lantern raises the lamp and leaves its size alone.
    box(b, {0.0f, height * 0.5f, 0.0f}, {0.045f, height * 0.5f, 0.045f}, iron);
    box(b, {0.2f, height - 0.08f, 0.0f}, {0.22f, 0.02f, 0.02f}, iron);
    const Vector3 lamp(0.38f, height - 0.36f, 0.0f);
    box(b, lamp + Vector3(0.0f, 0.19f, 0.0f), {0.005f, 0.06f, 0.005f}, iron);
    lathe(b, lamp + Vector3(0.0f, 0.12f, 0.0f), {{0.14f, 0.0f}, {0.02f, 0.09f}, {0.0f, 0.1f}}, 4,
          [](float, const Vector3&) { return shade(kIron, 0.9f); });
    box(b, lamp + Vector3(0.0f, -0.13f, 0.0f), {0.1f, 0.015f, 0.1f}, iron);
    for (float x : {-0.09f, 0.09f})
        for (float z : {-0.09f, 0.09f}) box(b, lamp + Vector3(x, 0.0f, z), {0.01f, 0.125f, 0.01f}, iron);
    // The light has its own sub-mesh. Its half-width of 0.085 lies between the inner and outer
    // faces of the corner bars, at 0.08 and 0.1, so the bars stand out in front of it.
    b.use(1);
    box(b, lamp, {0.085f, 0.115f, 0.085f}, grey(1.0f));
}

// Rune glyphs as strokes on a -1..1 square.
const std::vector<std::vector<Vector2>>& glyph(int which) {
    static const std::vector<std::vector<std::vector<Vector2>>> glyphs = {
        {{{0.0f, -0.8f}, {0.0f, 0.8f}}, {{0.0f, 0.2f}, {0.5f, 0.6f}}, {{0.0f, -0.2f}, {0.5f, 0.2f}}},
        {{{-0.5f, -0.7f}, {0.0f, 0.7f}, {0.5f, -0.7f}, {-0.5f, -0.7f}}, {{0.0f, -0.35f}, {0.0f, -0.05f}}},
        {{{0.0f, -0.8f}, {0.0f, 0.8f}}, {{0.0f, 0.0f}, {-0.5f, 0.6f}}, {{0.0f, 0.0f}, {0.5f, 0.6f}}},
        {{{-0.5f, 0.7f}, {0.5f, 0.7f}, {-0.5f, -0.7f}, {0.5f, -0.7f}}},
    };
    // Wraps round the four glyphs, so any index works: 6 gives number 2, and -1 gives number 1.
    return glyphs[static_cast<std::size_t>(std::abs(which)) % glyphs.size()];
}

// Strokes of `width` on the plane through `origin` spanned by `u` (glyph x) and `v` (glyph y), facing `out`.
void strokes(Builder& b, const std::vector<std::vector<Vector2>>& lines, const Vector3& origin,
             const Vector3& u, const Vector3& v, float width, const Vector3& out) {
    // A line of n points makes n - 1 quads. Neighbouring points must differ, since their direction
    // is normalised.
    for (const auto& line : lines)
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            const Vector3 a = origin + u * line[k].x + v * line[k].y,
                          c = origin + u * line[k + 1].x + v * line[k + 1].y;
            const Vector3 side = glm::normalize(glm::cross(c - a, out)) * width * 0.5f;
            // Lengthens each quad by half the width at both ends, so two strokes meeting at an
            // angle fill the corner between them.
            const Vector3 ext = glm::normalize(c - a) * width * 0.5f;
            b.facetQuad(a - side - ext, a + side - ext, c + side + ext, c - side + ext, grey(1.0f), out);
        }
}

void addRuneStone(Builder& b, int which) {
    Rng rng(which + 40);
    constexpr int kSides = 11;
    constexpr float kThickness = 0.07f;
    std::vector<Vector3> outline;
    for (int k = 0; k < kSides; ++k) {
        const float a = kTau * static_cast<float>(k) / kSides;
        // One radius per corner, stored once, so that front, back and edge use the same outline
        // and close without gaps.
        const float r = rng.range(0.9f, 1.05f);
        outline.emplace_back(std::cos(a) * 0.22f * r, std::sin(a) * 0.28f * r, 0.0f);
    }
    b.use(0);
    const Vector3 front(0.0f, 0.0f, -kThickness * 0.5f), back(0.0f, 0.0f, kThickness * 0.5f);
    for (int k = 0; k < kSides; ++k) {
        const Vector3 a = outline[k], c = outline[(k + 1) % kSides];
        b.facet(front, a + front, c + front, shade(Vector3(0.55f, 0.55f, 0.6f), 1.0f), {0, 0, -1});
        b.facet(back, a + back, c + back, shade(Vector3(0.55f, 0.55f, 0.6f), 0.9f), {0, 0, 1});
        b.facetQuad(a + front, c + front, c + back, a + back, shade(Vector3(0.55f, 0.55f, 0.6f), 0.75f),
                    (a + c) * 0.5f);
    }
    b.use(1);
    // Lifted off the stone by 0.0042 (0.035 x 0.12) so the strokes show in front of the face.
    strokes(b, glyph(which), front * 1.12f, {0.16f, 0, 0}, {0, 0.2f, 0}, 0.028f, {0, 0, -1});
    // The glyph's x axis is reversed on the back; seen from there it then reads the same way as on
    // the front.
    strokes(b, glyph(which), back * 1.12f, {-0.16f, 0, 0}, {0, 0.2f, 0}, 0.028f, {0, 0, 1});
}

void addRuneCircle(Builder& b, float radius, int marks) {
    constexpr int kSegments = 48;
    const auto ring = [&](float inner, float outer) {
        for (int s = 0; s < kSegments; ++s) {
            const float a0 = kTau * static_cast<float>(s) / kSegments,
                        a1 = kTau * static_cast<float>(s + 1) / kSegments;
            const Vector3 d0(std::cos(a0), 0.0f, std::sin(a0)), d1(std::cos(a1), 0.0f, std::sin(a1));
            // Slightly above y 0, and the glyphs a little higher still, so a circle laid on a
            // floor isn't lost in it.
            const Vector3 y(0.0f, 0.01f, 0.0f);
            b.facetQuad(d0 * inner + y, d0 * outer + y, d1 * outer + y, d1 * inner + y, grey(1.0f),
                        {0, 1, 0});
        }
    };
    ring(radius * 0.92f, radius);
    ring(radius * 0.56f, radius * 0.6f);
    for (int m = 0; m < marks; ++m) {
        const float a = kTau * (static_cast<float>(m) + 0.5f) / static_cast<float>(marks);
        // u points outward and v along the circle, so the glyphs stand with their tops away from
        // the centre. They reach from 0.68 to 0.84 of the radius, between the inner ring's 0.6 and
        // the outer one's 0.92.
        const Vector3 u(std::cos(a), 0.0f, std::sin(a)), v(-std::sin(a), 0.0f, std::cos(a));
        strokes(b, glyph(m), u * radius * 0.76f + Vector3(0.0f, 0.012f, 0.0f), v * radius * 0.08f,
                u * radius * 0.1f, radius * 0.03f, {0, 1, 0});
    }
}

void addTrack(Builder& b, float length) {
    Rng rng(5);
    // One every half unit, and at least one: a length of 2 has four, at -0.75, -0.25, 0.25 and
    // 0.75. Spacing from the middle of each share lets tracks laid end to end keep their rhythm.
    const int sleepers = std::max(1, static_cast<int>(std::round(length / 0.5f)));
    b.use(0);
    for (int i = 0; i < sleepers; ++i) {
        const float x =
            -length * 0.5f + (static_cast<float>(i) + 0.5f) * length / static_cast<float>(sleepers);
        box(b, {x + rng.range(-0.03f, 0.03f), 0.03f, 0.0f}, {0.07f, 0.03f, 0.5f},
            shade(kWood, rng.range(0.7f, 1.0f)));
    }
    b.use(1);
    // The rails run from 0.06 to 0.12 in height, resting on the sleepers' tops at 0.06.
    for (float z : {-0.35f, 0.35f}) box(b, {0.0f, 0.09f, z}, {length * 0.5f, 0.03f, 0.025f}, grey(0.55f));
}

void addCart(Builder& b, int seed) {
    Rng rng(seed);
    const float bx = 0.5f, bz = 0.32f, tx = 0.62f, tz = 0.42f, y0 = 0.2f, y1 = 0.75f;
    const Vector3 bottom[4] = {{-bx, y0, -bz}, {bx, y0, -bz}, {bx, y0, bz}, {-bx, y0, bz}};
    const Vector3 topRim[4] = {{-tx, y1, -tz}, {tx, y1, -tz}, {tx, y1, tz}, {-tx, y1, tz}};
    b.use(0);
    for (int side = 0; side < 4; ++side) {
        const int next = (side + 1) % 4;
        // The edge crossed with up points inward for this order of corners, hence the sign: side 0
        // runs along +x and faces -z.
        const Vector3 out = glm::cross(topRim[next] - topRim[side], Vector3(0, 1, 0)) * -1.0f;
        for (int band = 0; band < 3; ++band) {
            // Three boards per side, each leaving 0.06 of its share as a seam.
            const float t0 = static_cast<float>(band) / 3.0f, t1 = (static_cast<float>(band) + 0.94f) / 3.0f;
            const Vector3 a = glm::mix(bottom[side], topRim[side], t0),
                          c = glm::mix(bottom[next], topRim[next], t0);
            const Vector3 e = glm::mix(bottom[next], topRim[next], t1),
                          f = glm::mix(bottom[side], topRim[side], t1);
            b.facetQuad(a, c, e, f, shade(kWood, rng.range(0.75f, 1.0f)), out);
            // The inside, seen over the rim.
            b.facetQuad(a * 0.93f, c * 0.93f, e * 0.93f, f * 0.93f, shade(kWood, 0.35f), -out);
        }
    }
    b.facetQuad(bottom[0], bottom[1], bottom[2], bottom[3], shade(kWood, 0.5f), {0, -1, 0});
    // Ends up at height 0.216, just above the underside at 0.2, so the floor covers it from
    // within.
    b.facetQuad(bottom[0] * 0.93f + Vector3(0, 0.03f, 0), bottom[1] * 0.93f + Vector3(0, 0.03f, 0),
                bottom[2] * 0.93f + Vector3(0, 0.03f, 0), bottom[3] * 0.93f + Vector3(0, 0.03f, 0),
                shade(kWood, 0.3f), {0, 1, 0});
    // A load of ore heaped in it.
    for (int k = 0; k < 5; ++k) {
        const Vector3 at(rng.range(-0.35f, 0.35f), y1 - 0.08f, rng.range(-0.22f, 0.22f));
        const float r = rng.range(0.12f, 0.2f);
        // The seeds differ for each lump and cart, or the heap would be five copies of one stone.
        blob(b, at, Vector3(r, r * 0.7f, r), 1, 0.35f, k + seed * 7, [](const Vector3& n, const Vector3&) {
            return shade(Vector3(0.4f, 0.38f, 0.4f), 0.6f + 0.4f * n.y);
        });
    }
    b.use(1);
    const Color iron = shade(kIron, 1.0f);
    for (int side = 0; side < 4; ++side) {
        const Vector3 a = topRim[side], c = topRim[(side + 1) % 4];
        // An edge along one axis has no length in the others, so its half-size plus 0.025 all
        // round is a bar that overlaps its neighbours at the corners.
        box(b, (a + c) * 0.5f, glm::abs(c - a) * 0.5f + Vector3(0.025f), iron);
    }
    for (float x : {-0.35f, 0.35f})
        for (float z : {-0.35f, 0.35f}) {
            // lathe turns about y; a quarter turn about x lays that axis along z, the axle's
            // direction. The profile starts at -0.025, which centres the wheel's thickness of
            // 0.05.
            b.setTransform(
                glm::rotate(glm::translate(Matrix4x4(1.0f), {x, 0.14f, z}), kPi * 0.5f, Vector3(1, 0, 0)));
            lathe(b, {0.0f, -0.025f, 0.0f}, {{0.0f, 0.0f}, {0.13f, 0.0f}, {0.13f, 0.05f}, {0.0f, 0.05f}}, 10,
                  [](float, const Vector3& n) { return shade(kIron, 0.7f + 0.3f * std::abs(n.y)); });
        }
    // Put back before the axle, which is given in the cart's own coordinates.
    b.setTransform(Matrix4x4(1.0f));
    box(b, {0.0f, 0.14f, 0.0f}, {0.02f, 0.02f, 0.4f}, iron);
}

void addPlatform(Builder& b, float w, float d, float thickness) {
    Rng rng(12);
    const float hw = w * 0.5f, hd = d * 0.5f, ht = thickness * 0.5f;
    const Vector3 stone(0.7f, 0.68f, 0.7f);
    b.use(0);
    // The block ends 0.06 below the top surface and the tiles fill the rest, so the thickness has
    // to be more than 0.06.
    box(b, {0.0f, -0.03f, 0.0f}, {hw, ht - 0.03f, hd},
        [&](const Vector3& n) { return shade(stone, n.y < 0 ? 0.5f : 0.8f); });
    constexpr int kTiles = 3;
    for (int j = 0; j < kTiles; ++j)
        for (int i = 0; i < kTiles; ++i) {
            const float x0 = -hw + 0.06f + (w - 0.12f) * static_cast<float>(i) / kTiles;
            const float z0 = -hd + 0.06f + (d - 0.12f) * static_cast<float>(j) / kTiles;
            // A tile takes 0.96 of its cell, leaving dark joints. Dividing by 0.48 and halving
            // gets back to half a cell, the tile's centre: for w = 3 the cell is 0.96 and the
            // tile's half-width 0.46.
            const Vector3 half((w - 0.12f) / kTiles * 0.48f, 0.03f, (d - 0.12f) / kTiles * 0.48f);
            box(b, {x0 + half.x / 0.48f * 0.5f, ht - 0.03f, z0 + half.z / 0.48f * 0.5f}, half,
                [&](const Vector3& n) { return shade(stone, n.y > 0.5f ? rng.range(0.85f, 1.05f) : 0.7f); });
        }
    // The rock it was cut from hangs underneath.
    const float drop[] = {-ht, -ht - 0.5f, -ht - 1.0f};
    const float size[] = {0.92f, 0.55f, 0.25f};
    std::vector<std::vector<Vector3>> rings;
    constexpr int kAround = 10;
    for (int k = 0; k < 3; ++k) {
        std::vector<Vector3> ring;
        for (int s = 0; s < kAround; ++s) {
            const float a = kTau * static_cast<float>(s) / kAround;
            // The first ring keeps an even radius and height so that it lies flat against the
            // slab; the lower ones are roughened.
            const float r = k == 0 ? 1.0f : rng.range(0.8f, 1.15f);
            ring.emplace_back(std::cos(a) * hw * size[k] * r,
                              drop[k] + (k == 0 ? 0.0f : rng.range(-0.1f, 0.1f)),
                              std::sin(a) * hd * size[k] * r);
        }
        rings.push_back(ring);
    }
    const Vector3 tip(0.0f, -ht - 1.45f, 0.0f);
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < kAround; ++s) {
            const Vector3 a = rings[k][s], c = rings[k][(s + 1) % kAround];
            const Vector3 out = (a + c) * 0.5f + Vector3(0.0f, -0.5f, 0.0f);
            const Color colour = shade(Vector3(0.55f, 0.5f, 0.48f), rng.range(0.65f, 0.95f));
            // The last ring has none below it and is drawn together to the tip.
            if (k + 1 < 3) {
                const Vector3 e = rings[k + 1][(s + 1) % kAround], f = rings[k + 1][s];
                b.facetQuad(a, c, e, f, colour, out);
            } else {
                b.facet(a, c, tip, colour, out);
            }
        }
    b.use(1);
    // addRuneCircle places its rings at 0.01, so with this shift they lie 0.005 above the tiles.
    b.setTransform(glm::translate(Matrix4x4(1.0f), Vector3(0.0f, ht - 0.005f, 0.0f)));
    addRuneCircle(b, std::min(hw, hd) * 0.72f, 6);
    b.setTransform(Matrix4x4(1.0f));
}

void addArch(Builder& b, float w, float h) {
    Rng rng(21);
    const Vector3 stone(0.52f, 0.52f, 0.56f);
    const float hw = w * 0.5f, ring = 0.24f;
    // Chosen so that the arch's outer edge comes out at h: with the defaults 3 - 1.2 - 0.24 =
    // 1.56. The arch's middle line has radius hw, over the pillars' centres.
    const float spring = h - hw - ring;  // where the arch leaves the pillars
    b.use(0);
    for (float side : {-1.0f, 1.0f}) {
        float y = 0.0f;
        // Blocks of random height, the last cut to what is left so the pillar ends where the arch
        // begins. A rest under 0.05 is left open, as it would make a sliver.
        while (y < spring - 0.05f) {
            const float block = std::min(rng.range(0.45f, 0.65f), spring - y);
            const float half = rng.range(0.23f, 0.27f);
            b.setTransform(placeAt({side * hw, y + block * 0.5f, 0.0f}, rng.range(-0.08f, 0.08f)));
            box(b, Vector3(0.0f), {half, block * 0.5f - 0.01f, half}, [&](const Vector3& n) {
                return shade(stone, (n.y > 0.5f ? 1.0f : 0.85f) * rng.range(0.85f, 1.0f));
            });
            y += block;
        }
    }
    b.setTransform(Matrix4x4(1.0f));
    constexpr int kStones = 9;
    for (int k = 0; k < kStones; ++k) {
        const float a0 = kPi * static_cast<float>(k) / kStones + 0.01f,
                    a1 = kPi * static_cast<float>(k + 1) / kStones - 0.01f;
        // The minus sign starts the arch at -x. Taking 0.01 radians off both ends of a stone
        // leaves a joint.
        const Vector3 d0(-std::cos(a0), std::sin(a0), 0.0f), d1(-std::cos(a1), std::sin(a1), 0.0f);
        const Vector3 c(0.0f, spring, 0.0f);
        // The middle stone of the nine is the keystone, larger by 0.06 inward, outward, and to the
        // front and back.
        const float grow = k == kStones / 2 ? 0.06f : 0.0f;
        const Vector3 i0 = c + d0 * (hw - ring - grow), o0 = c + d0 * (hw + ring + grow);
        const Vector3 i1 = c + d1 * (hw - ring - grow), o1 = c + d1 * (hw + ring + grow);
        const Vector3 zf(0.0f, 0.0f, -0.25f - grow), zb(0.0f, 0.0f, 0.25f + grow);
        const Color face = shade(stone, rng.range(0.8f, 1.0f));
        b.facetQuad(i0 + zf, o0 + zf, o1 + zf, i1 + zf, face, {0, 0, -1});
        b.facetQuad(i0 + zb, o0 + zb, o1 + zb, i1 + zb, face, {0, 0, 1});
        b.facetQuad(o0 + zf, o1 + zf, o1 + zb, o0 + zb, shade(stone, 0.95f), (d0 + d1));
        b.facetQuad(i0 + zf, i1 + zf, i1 + zb, i0 + zb, shade(stone, 0.6f), -(d0 + d1));
        b.facetQuad(i0 + zf, o0 + zf, o0 + zb, i0 + zb, shade(stone, 0.7f),
                    Vector3(d0.y, -d0.x, 0.0f) * -1.0f);
        b.facetQuad(i1 + zf, o1 + zf, o1 + zb, i1 + zb, shade(stone, 0.7f), Vector3(d1.y, -d1.x, 0.0f));
    }
    b.use(1);
    // Centred on the keystone and 0.01 in front of its face at 0.31. The second call reverses x so
    // that the sign reads alike from behind.
    strokes(b, glyph(2), {0.0f, h - ring, -0.32f}, {0.12f, 0, 0}, {0, 0.14f, 0}, 0.03f, {0, 0, -1});
    strokes(b, glyph(2), {0.0f, h - ring, 0.32f}, {-0.12f, 0, 0}, {0, 0.14f, 0}, 0.03f, {0, 0, 1});
    // The way through: a veil filling the opening, seen from both sides.
    b.use(2);
    // The two lower corners, then 13 points over the arch from right to left. The fan round
    // `middle`, which lies inside the outline, fills it.
    std::vector<Vector3> opening{{-hw + 0.25f, 0.0f, 0.0f}, {hw - 0.25f, 0.0f, 0.0f}};
    for (int k = 0; k <= 12; ++k) {
        const float a = kPi * static_cast<float>(k) / 12.0f;
        opening.emplace_back(std::cos(a) * (hw - ring - 0.01f), spring + std::sin(a) * (hw - ring - 0.01f),
                             0.0f);
    }
    const Vector3 middle(0.0f, spring * 0.6f, 0.0f);
    // Drawn twice with opposite facing, so each side has its own triangles and normals.
    for (float face : {-1.0f, 1.0f})
        for (std::size_t k = 0; k < opening.size(); ++k)
            b.facet(middle, opening[k], opening[(k + 1) % opening.size()], grey(1.0f), {0.0f, 0.0f, face});
}

void addKey(Builder& b) {
    b.use(0);
    const Color gold = grey(1.0f);
    constexpr int kAround = 12;
    const Vector3 bow(0.0f, 0.014f, -0.1f);
    std::vector<Vector3> loop;
    // The first point comes again at the end, which brings the last ring back to the first; with
    // open ends the tube then reads as a closed loop.
    for (int k = 0; k <= kAround; ++k) {
        const float a = kTau * static_cast<float>(k) / kAround;
        loop.push_back(bow + Vector3(std::cos(a), 0.0f, std::sin(a)) * 0.045f);
    }
    tube(
        b, loop, std::vector<float>(loop.size(), 0.012f), 6,
        [&](float, const Vector3&, const Vector3&) { return gold; }, {}, false);
    // The key lies flat along z, its loop at -z and its teeth at +z. Its middle is 0.014 up, so
    // the loop, 0.012 thick, clears y 0.
    box(b, {0.0f, 0.014f, 0.05f}, {0.01f, 0.01f, 0.1f}, gold);
    box(b, {0.025f, 0.014f, 0.125f}, {0.025f, 0.008f, 0.012f}, gold);
    box(b, {0.02f, 0.014f, 0.095f}, {0.02f, 0.008f, 0.01f}, gold);
}

void addPadlock(Builder& b) {
    b.use(0);
    std::vector<Vector3> shackle;
    for (int k = 0; k <= 8; ++k) {
        const float a = kPi * static_cast<float>(k) / 8.0f;
        // A half circle whose ends are at 0.07, inside the body that reaches to 0.08, so the open
        // tube ends are covered.
        shackle.emplace_back(std::cos(a) * 0.055f, 0.07f + std::sin(a) * 0.07f, 0.0f);
    }
    tube(
        b, shackle, std::vector<float>(shackle.size(), 0.014f), 6,
        [](float, const Vector3&, const Vector3&) { return shade(kIron, 1.3f); }, {}, false);
    b.use(1);
    box(b, {0.0f, 0.0f, 0.0f}, {0.09f, 0.08f, 0.04f},
        [](const Vector3& n) { return shade(kBrass, 0.8f + 0.2f * std::abs(n.z)); });
    box(b, {0.0f, -0.01f, -0.043f}, {0.012f, 0.025f, 0.004f}, grey(0.08f));
}

// A long robe with hanging sleeves, centred on its height: a figure's body under a separate head.
void addRobe(Builder& b, float height, float radius) {
    b.use(0);
    const float h = height, r = radius, y0 = -height * 0.5f;
    // The profile begins and ends on the axis, closing the hem and the neck. Heights are measured
    // from y0, half the height below the origin.
    lathe(b, {0.0f, y0, 0.0f},
          {{0.0f, 0.0f},
           {r * 1.12f, 0.0f},
           {r * 1.05f, h * 0.08f},
           {r * 0.92f, h * 0.35f},
           {r * 0.78f, h * 0.68f},
           {r * 0.88f, h * 0.86f},
           {r * 0.62f, h * 0.95f},
           {r * 0.3f, h},
           {0.0f, h}},
          14, [](float, const Vector3& n) { return grey(0.75f + 0.25f * std::max(n.y, 0.0f)); });
    // The sleeves start inside the robe's shoulder and widen from 0.24 r to 0.3 r as they hang
    // down and forward to +z.
    for (float side : {-1.0f, 1.0f})
        limb(b,
             {{side * r * 0.78f, y0 + h * 0.86f, 0.0f},
              {side * r * 0.98f, y0 + h * 0.66f, r * 0.12f},
              {side * r * 0.96f, y0 + h * 0.46f, r * 0.22f}},
             r * 0.24f, r * 0.3f, 8,
             [](float along, const Vector3&, const Vector3&) { return grey(0.95f - 0.2f * along); });
}

void addSwirl(Builder& b) {
    b.use(0);
    // Each step in and out of the profile makes one coil. The term in height below adds up to
    // about 0.1 of brightness toward the tip.
    lathe(b, {0.0f, 0.0f, 0.0f},
          {{0.0f, 0.0f},
           {0.17f, 0.01f},
           {0.19f, 0.05f},
           {0.15f, 0.1f},
           {0.15f, 0.13f},
           {0.12f, 0.18f},
           {0.1f, 0.2f},
           {0.09f, 0.23f},
           {0.06f, 0.27f},
           {0.03f, 0.31f},
           {0.0f, 0.35f}},
          14, [](float height, const Vector3& n) {
              return grey(0.7f + 0.3f * std::max(n.y, 0.0f) + 0.3f * height);
          });
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] The kinds

struct Kind {
    // Must be higher than the largest index its build function passes to use.
    int subMeshes;
    // Also the list of accepted parameters: a key missing here is refused in a name and throws
    // when read.
    std::map<std::string, float> defaults;
    // Called with an empty builder and the complete set of values, so it needn't check whether a
    // key was given.
    std::function<void(Builder&, const Params&)> build;
};

// For parameters that drive loops: the fraction is cut off and the result held to 0..100000, so -5
// means none and a huge number in a name can't make a mesh without end.
int count(const Params& p, const char* key) {
    return std::clamp(static_cast<int>(p[key]), 0, 100000);
}

// Built on the first call and kept. A new kind is one row here: its number of sub-meshes, its
// defaults and its function. Names are matched exactly, including case.
const std::map<std::string, Kind>& kinds() {
    static const std::map<std::string, Kind> table = {
        {"Pine",
         {2,
          {{"seed", 1}, {"height", 7}},
          [](Builder& b, const Params& p) { addPine(b, p.seed(), p["height"]); }}},
        {"Oak",
         {2,
          {{"seed", 1}, {"height", 6}},
          [](Builder& b, const Params& p) { addOak(b, p.seed(), p["height"]); }}},
        {"DeadTree",
         {1,
          {{"seed", 1}, {"height", 5}},
          [](Builder& b, const Params& p) { addDeadTree(b, p.seed(), p["height"]); }}},
        {"AncientTree", {3, {{"seed", 1}}, [](Builder& b, const Params& p) { addAncientTree(b, p.seed()); }}},
        {"Forest",
         {3,
          {{"seed", 1}, {"w", 40}, {"d", 10}, {"count", 20}},
          [](Builder& b, const Params& p) { addForest(b, p.seed(), p["w"], p["d"], count(p, "count")); }}},
        {"Rock",
         {2,
          {{"seed", 1}},
          [](Builder& b, const Params& p) {
              // Used for the proportions alone; the lumps take the seed directly through blob.
              Rng rng(p.seed());
              const Vector3 radii(0.5f * rng.range(0.9f, 1.2f), 0.5f * rng.range(0.55f, 0.8f),
                                  0.5f * rng.range(0.8f, 1.05f));
              const int seed = p.seed();
              blob(
                  b, Vector3(0.0f), radii, 2, 0.28f, seed,
                  [seed](const Vector3& n, const Vector3& at) {
                      return shade(Vector3(0.52f, 0.5f, 0.5f), (0.55f + 0.45f * smooth(-0.25f, 0.3f, at.y)) *
                                                                   (0.9f + 0.15f * noise(at * 5.0f, seed)) *
                                                                   (0.85f + 0.15f * n.y));
                  },
                  [](Vector3 v) {
                      // Squeezes what hangs below -0.15 to a quarter, giving the rock a broad
                      // base: -0.35 becomes -0.2. Points above are untouched and the two parts
                      // meet at -0.15.
                      if (v.y < -0.15f) v.y = -0.15f + (v.y + 0.15f) * 0.25f;
                      return v;
                  },
                  [](const Vector3& n) { return n.y > 0.62f ? 1 : 0; });
          }}},
        {"Bush", {1, {{"seed", 1}}, [](Builder& b, const Params& p) { addBush(b, p.seed()); }}},
        {"GrassPatch",
         {1,
          {{"seed", 1}, {"w", 4}, {"d", 4}, {"count", 40}},
          [](Builder& b, const Params& p) { addGrass(b, p.seed(), p["w"], p["d"], count(p, "count")); }}},
        {"Mushrooms",
         {2,
          {{"seed", 1}, {"count", 4}},
          [](Builder& b, const Params& p) { addMushrooms(b, p.seed(), count(p, "count")); }}},
        {"Log",
         {2,
          {{"seed", 1}, {"length", 3}, {"radius", 0.3f}},
          [](Builder& b, const Params& p) { addLog(b, p.seed(), p["length"], p["radius"]); }}},
        {"Valley",
         {1,
          {{"seed", 1}, {"size", 80}, {"flat", 30}, {"height", 6}, {"res", 64}},
          [](Builder& b, const Params& p) {
              // At least two cells each way and at most 512, which is 513 x 513, or 263169
              // vertices.
              addValley(b, p.seed(), p["size"], p["flat"], p["height"], std::clamp(count(p, "res"), 2, 512));
          }}},
        {"Island",
         {2,
          {{"seed", 1}, {"w", 10}, {"d", 10}, {"depth", 12}},
          [](Builder& b, const Params& p) { addIsland(b, p.seed(), p["w"], p["d"], p["depth"]); }}},
        {"Fragment", {1, {}, [](Builder& b, const Params&) { addFragment(b); }}},
        {"Crystal", {1, {{"seed", 1}}, [](Builder& b, const Params& p) { addCrystal(b, p.seed()); }}},
        {"ChestBody",
         {2,
          {{"w", 0.9f}, {"h", 0.5f}, {"d", 0.6f}},
          [](Builder& b, const Params& p) { addChestBody(b, p["w"], p["h"], p["d"]); }}},
        {"ChestLid",
         {2,
          {{"w", 0.9f}, {"d", 0.6f}},
          [](Builder& b, const Params& p) { addChestLid(b, p["w"], p["d"]); }}},
        {"Candle",
         {2,
          {{"height", 0.5f}, {"radius", 0.06f}},
          [](Builder& b, const Params& p) { addCandle(b, p["height"], p["radius"]); }}},
        {"Lantern", {2, {{"height", 2}}, [](Builder& b, const Params& p) { addLantern(b, p["height"]); }}},
        {"RuneStone",
         {2,
          {{"glyph", 0}},
          [](Builder& b, const Params& p) { addRuneStone(b, static_cast<int>(p["glyph"])); }}},
        {"RuneCircle",
         {1,
          {{"radius", 1}, {"glyphs", 8}},
          [](Builder& b, const Params& p) { addRuneCircle(b, p["radius"], count(p, "glyphs")); }}},
        {"Track", {2, {{"length", 2}}, [](Builder& b, const Params& p) { addTrack(b, p["length"]); }}},
        {"Cart", {2, {{"seed", 1}}, [](Builder& b, const Params& p) { addCart(b, p.seed()); }}},
        {"Platform",
         {2,
          {{"w", 3}, {"d", 3}, {"thickness", 0.3f}},
          [](Builder& b, const Params& p) { addPlatform(b, p["w"], p["d"], p["thickness"]); }}},
        {"Arch",
         {3, {{"w", 2.4f}, {"h", 3}}, [](Builder& b, const Params& p) { addArch(b, p["w"], p["h"]); }}},
        {"Key", {1, {}, [](Builder& b, const Params&) { addKey(b); }}},
        {"Padlock", {2, {}, [](Builder& b, const Params&) { addPadlock(b); }}},
        {"Swirl", {1, {}, [](Builder& b, const Params&) { addSwirl(b); }}},
        {"Robe",
         {1,
          {{"height", 1}, {"radius", 0.3f}},
          [](Builder& b, const Params& p) { addRobe(b, p["height"], p["radius"]); }}},
    };
    return table;
}

}  // namespace

// Fails in two ways the caller can tell apart: an unknown kind returns null and leaves `error` as
// it was, while a known kind with bad parameters returns null and fills it. Success doesn't clear
// `error`, so it should be empty beforehand.
std::unique_ptr<Mesh> ProceduralMeshes::generate(const std::string& name, std::string& error) {
    const std::size_t colon = name.find(':');
    // Without a colon the position is npos, and substr then takes the whole name.
    const std::string kindName = name.substr(0, colon);
    const auto found = kinds().find(kindName);
    if (found == kinds().end()) return nullptr;
    const Kind& kind = found->second;
    // A copy, so the values from this name don't change the table's defaults for the next one.
    std::map<std::string, float> values = kind.defaults;
    if (colon != std::string::npos && !parseParams(kindName, name.substr(colon + 1), values, error)) {
        error = "mesh '" + name + "': " + error;
        return nullptr;
    }
    Builder builder(kind.subMeshes);
    kind.build(builder, Params(std::move(values)));
    // The mesh carries the full name, parameters included, so variants of one kind remain
    // distinguishable.
    return builder.build(name);
}

}  // namespace engine
