/*
 * Builds solid shapes as vertices and triangles in a caller's Builder: swept tubes, lumpy balls,
 * boxes and turned profiles. Tubes share vertices between neighbouring faces and pass a direction
 * per vertex, while the other shapes emit separate flat facets. Both ball routes displace a unit
 * icosphere, may thin it by edge collapses, and then emit it face by face; the route for several
 * balls first drops triangles buried in another one, which relies on each ball being a closed
 * surface. The icosphere cache is the one piece of state kept between calls.
 */
#include "content/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "content/noise.h"

namespace content {

// Sweeps a ring of `segments` vertices along the path and joins successive rings with quads. The
// path needs at least two points, with no zero step between the points on either side of a ring,
// or the tangents cannot be normalised. `radii` needs an entry for each path point.
void tube(Builder& b, const std::vector<Vector3>& path, const std::vector<float>& radii, int segments,
          const TubeColour& colour, const TubeShape& shape, bool closeEnd) {
    const std::size_t rings = path.size();
    std::vector<Vector3> tangents(rings);
    for (std::size_t i = 0; i < rings; ++i) {
        // The clamped indices give inner rings the direction between both neighbours and the end
        // rings a one-sided one. With four points, ring 2 uses path[3] - path[1], while ring 0
        // uses path[1] - path[0].
        const Vector3 ahead = path[std::min(i + 1, rings - 1)], behind = path[i == 0 ? 0 : i - 1];
        tangents[i] = glm::normalize(ahead - behind);
    }
    // A cross product with a nearly parallel axis would vanish, so a tube starting within about 26
    // degrees of vertical takes x as its helper axis instead of y.
    Vector3 normal = std::abs(tangents[0].y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    normal = glm::normalize(glm::cross(normal, tangents[0]));
    std::vector<std::uint32_t> index;
    std::vector<Vector3> arounds;
    for (std::size_t i = 0; i < rings; ++i) {
        // Each ring starts from the previous ring's normal and removes the part along its own
        // tangent. Column s therefore stays lined up from ring to ring; a normal picked afresh for
        // each ring could twist the quads between them.
        normal = glm::normalize(normal - glm::dot(normal, tangents[i]) * tangents[i]);  // parallel transport
        const Vector3 binormal = glm::cross(tangents[i], normal);
        const float along = rings > 1 ? static_cast<float>(i) / static_cast<float>(rings - 1) : 0.0f;
        for (int s = 0; s < segments; ++s) {
            const float angle = kTau * static_cast<float>(s) / static_cast<float>(segments);
            const Vector3 around = normal * std::cos(angle) + binormal * std::sin(angle);
            // An empty `shape` leaves the radius alone. The factor moves the vertex but not
            // `around`, so the direction stored with it stays that of a round tube.
            const float factor = shape ? shape(along, path[i], around) : 1.0f;
            index.push_back(
                b.vertex(path[i] + around * radii[i] * factor, around, colour(along, path[i], around)));
            arounds.push_back(around);
        }
    }
    // Vertices lie ring after ring, and the modulo closes the seam. With 6 segments, ring 2 and s
    // = 6 give 12, the first vertex of that ring.
    const auto at = [&](std::size_t ring, int s) {
        return ring * segments + static_cast<std::size_t>(s % segments);
    };
    for (std::size_t i = 0; i + 1 < rings; ++i)
        for (int s = 0; s < segments; ++s) {
            const std::size_t a = at(i, s), c = at(i, s + 1), d = at(i + 1, s + 1), e = at(i + 1, s);
            const Vector3 out = arounds[a] + arounds[c] + arounds[d] + arounds[e];
            b.triangle(index[a], index[c], index[d], out);
            b.triangle(index[a], index[d], index[e], out);
        }
    // The start of the tube stays open whatever `closeEnd` says.
    if (!closeEnd) return;
    const std::size_t last = rings - 1;
    // The cap is a low cone whose apex stands 0.8 of the last radius beyond the last ring: a
    // radius of 0.5 puts it 0.4 further on. `shape` is not applied to the apex.
    const Vector3 tip = path[last] + tangents[last] * radii[last] * 0.8f;
    const std::uint32_t apex = b.vertex(tip, tangents[last], colour(1.0f, tip, tangents[last]));
    for (int s = 0; s < segments; ++s) {
        const std::size_t a = at(last, s), c = at(last, s + 1);
        b.triangle(index[a], index[c], apex, arounds[a] + arounds[c] + tangents[last]);
    }
}

// A tube through a few points, its radius running linearly from `from` to `to`.
void limb(Builder& b, const std::vector<Vector3>& path, float from, float to, int segments,
          const TubeColour& colour, bool closeEnd) {
    // The radius runs by point number, not by distance: three points from 0.2 to 0.1 get 0.2, 0.15
    // and 0.1 however unevenly they are spaced. A single point would divide zero by zero.
    std::vector<float> radii;
    for (std::size_t i = 0; i < path.size(); ++i)
        radii.push_back(glm::mix(from, to, static_cast<float>(i) / static_cast<float>(path.size() - 1)));
    tube(b, path, radii, segments, colour, {}, closeEnd);
}

// Builds each subdivision level once and returns a reference into the cache. Those references stay
// valid as other levels are added, because inserting into a std::map does not move its elements.
const Icosphere& icosphere(int subdivisions) {
    static std::map<int, Icosphere> cache;
    if (auto found = cache.find(subdivisions); found != cache.end()) return found->second;
    Icosphere sphere;
    // With the golden ratio, the twelve points below are the corners of a regular icosahedron;
    // normalising puts them on the unit sphere.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    for (const Vector3& v : {Vector3(-1, t, 0), Vector3(1, t, 0), Vector3(-1, -t, 0), Vector3(1, -t, 0),
                             Vector3(0, -1, t), Vector3(0, 1, t), Vector3(0, -1, -t), Vector3(0, 1, -t),
                             Vector3(t, 0, -1), Vector3(t, 0, 1), Vector3(-t, 0, -1), Vector3(-t, 0, 1)})
        sphere.vertices.push_back(glm::normalize(v));
    sphere.faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                    {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                    {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int level = 0; level < subdivisions; ++level) {
        // Two faces share each edge, so its midpoint is remembered and reused. Making it twice
        // would leave the surface split along its edges, and the collapses and inside tests need
        // it closed. One level turns 12 vertices and 20 faces into 42 and 80.
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> midpoints;
        auto midpoint = [&](std::uint32_t a, std::uint32_t c) {
            // Ordering the ends makes the edge the same key from both of its faces, which run
            // along it in opposite directions.
            const auto key = std::minmax(a, c);
            if (auto m = midpoints.find(key); m != midpoints.end()) return m->second;
            sphere.vertices.push_back(glm::normalize(sphere.vertices[a] + sphere.vertices[c]));
            return midpoints[key] = static_cast<std::uint32_t>(sphere.vertices.size() - 1);
        };
        std::vector<std::array<std::uint32_t, 3>> finer;
        for (const auto& [a, c, d] : sphere.faces) {
            const std::uint32_t ac = midpoint(a, c), cd = midpoint(c, d), da = midpoint(d, a);
            // The three corner triangles and the central one keep the winding of the face they
            // replace.
            finer.insert(finer.end(), {{a, ac, da}, {c, cd, ac}, {d, da, cd}, {ac, cd, da}});
        }
        sphere.faces = std::move(finer);
    }
    return cache[subdivisions] = std::move(sphere);
}

namespace {

using Face = std::array<std::uint32_t, 3>;

// Collapses edges of a closed surface until `target` faces remain, each time the edge whose collapse moves
// the surface least: its ends meet at the end or the middle that lies nearest (in squared distances) to the
// planes of the faces first around both. A collapse that would fold a face over, or pinch the surface where
// the ends share more neighbours than the edge's two faces, is passed over.
void simplify(std::vector<Vector3>& points, std::vector<Face>& faces, std::size_t target) {
    const auto normal = [&](const Face& f) {
        return glm::cross(points[f[1]] - points[f[0]], points[f[2]] - points[f[0]]);
    };
    // Each point gathers the planes of its faces as a matrix that yields the sum of squared
    // distances to them. The plane y = 2 is (0, 1, 0, -2), so a point at y = 5 gives 3, squared to
    // 9. Unit normals keep large faces from weighing more than small ones.
    std::vector<glm::dmat4> quadric(points.size(), glm::dmat4(0.0));
    for (const Face& f : faces) {
        const Vector3 n = glm::normalize(normal(f));
        const glm::dvec4 plane(n, -glm::dot(n, points[f[0]]));
        for (std::uint32_t v : f) quadric[v] += glm::outerProduct(plane, plane);
    }
    const auto error = [](const glm::dmat4& q, const Vector3& p) {
        const glm::dvec4 x(glm::dvec3(p), 1.0);
        return glm::dot(x, q * x);
    };
    const auto neighbours = [&](std::uint32_t v) {
        std::vector<std::uint32_t> out;
        for (const Face& f : faces)
            if (std::find(f.begin(), f.end(), v) != f.end())
                for (std::uint32_t w : f)
                    if (w != v && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
        return out;
    };
    struct Collapse {
        double cost;
        std::uint32_t keep, gone;
        Vector3 at;
    };
    // Each collapse takes away two faces, so an odd target ends one below. All candidates are
    // costed again every round, since the last collapse changed points, planes and faces.
    while (faces.size() > target) {
        std::vector<Collapse> candidates;
        for (const Face& f : faces)
            for (int e = 0; e < 3; ++e) {
                // Sorting the ends makes the lower index the survivor whichever face the edge is
                // met from. Each edge is therefore listed twice with the same contents.
                const std::uint32_t a = std::min(f[e], f[(e + 1) % 3]), c = std::max(f[e], f[(e + 1) % 3]);
                const glm::dmat4 q = quadric[a] + quadric[c];
                Collapse best{std::numeric_limits<double>::max(), a, c, points[a]};
                // The comparison is strict and the ends come first, so on a tie an existing point
                // wins over the middle.
                for (const Vector3& at : {points[a], points[c], (points[a] + points[c]) * 0.5f})
                    if (const double cost = error(q, at); cost < best.cost) best = {cost, a, c, at};
                candidates.push_back(best);
            }
        std::sort(candidates.begin(), candidates.end(),
                  [](const Collapse& x, const Collapse& y) { return x.cost < y.cost; });
        const auto allowed = [&](const Collapse& c) {
            std::vector<std::uint32_t> around = neighbours(c.keep), other = neighbours(c.gone);
            const auto shared = std::count_if(around.begin(), around.end(), [&](std::uint32_t w) {
                return std::find(other.begin(), other.end(), w) != other.end();
            });
            // On a closed surface the two shared neighbours are the far corners of the edge's two
            // faces; a further one would leave faces glued together after the collapse.
            if (shared != 2) return false;
            for (const Face& f : faces) {
                const bool hasKeep = std::find(f.begin(), f.end(), c.keep) != f.end();
                const bool hasGone = std::find(f.begin(), f.end(), c.gone) != f.end();
                if (hasKeep == hasGone) continue;  // untouched, or one of the two that go
                const Vector3 before = normal(f);
                std::vector<Vector3> corners;
                for (std::uint32_t v : f) corners.push_back(v == c.keep || v == c.gone ? c.at : points[v]);
                const Vector3 after = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
                // Refuses a face whose normal would turn by more than about 78 degrees (cosine
                // 0.2). The "or equal" also refuses one squashed to no area, where both sides are
                // zero.
                if (glm::dot(before, after) <= 0.2f * glm::length(before) * glm::length(after)) return false;
            }
            return true;
        };
        const auto chosen = std::find_if(candidates.begin(), candidates.end(), allowed);
        // When no edge may collapse, the surface stays above the target.
        if (chosen == candidates.end()) return;
        const Collapse c = *chosen;
        // The faces holding both ends must go before `gone` is renamed, or they would name `keep`
        // twice. The abandoned point stays in `points`, so the indices in the other faces remain
        // right.
        points[c.keep] = c.at;
        quadric[c.keep] += quadric[c.gone];
        std::erase_if(faces, [&](const Face& f) {
            return std::find(f.begin(), f.end(), c.keep) != f.end() &&
                   std::find(f.begin(), f.end(), c.gone) != f.end();
        });
        for (Face& f : faces)
            for (std::uint32_t& v : f)
                if (v == c.gone) v = c.keep;
    }
}

// A blob's surface around its centre: the displaced (and maybe simplified) icosphere, closed.
struct Ball {
    Vector3 centre;
    std::vector<Vector3> points;  // offsets from the centre
    std::vector<Face> faces;
    float extent = 0.0f;  // the farthest point from the centre
};

// Makes the closed surface for one ball. Noise scales each direction's length, then `reshape`
// works on the offset from the centre, and thinning comes last so that it judges the final form.
Ball ball(const Vector3& centre, const Vector3& radii, int subdivisions, float roughness, int seed,
          const std::function<Vector3(Vector3)>& reshape, float keep) {
    const Icosphere& sphere = icosphere(subdivisions);
    // The remainders keep the shift in the noise small for large seeds: seed 100 gives 3 * 1.37 =
    // 4.11 and 11 * 0.71 = 7.81.
    const Vector3 offset(static_cast<float>(seed % 97) * 1.37f, static_cast<float>(seed % 89) * 0.71f, 3.3f);
    Ball out{centre, {}, sphere.faces};
    out.points.reserve(sphere.vertices.size());
    for (const Vector3& dir : sphere.vertices) {
        Vector3 p = dir * radii * (1.0f + roughness * fbm(dir * 1.6f + offset, seed, 2));
        if (reshape) p = reshape(p);
        out.points.push_back(p);
    }
    // Four faces, a tetrahedron, are the least a closed surface can have, hence the floor. With 80
    // faces, `keep` 0.25 asks for 20.
    if (keep < 1.0f)
        simplify(out.points, out.faces,
                 static_cast<std::size_t>(std::max(4.0f, keep * static_cast<float>(out.faces.size()))));
    // Points dropped by the thinning still count here, so `extent` may exceed the reach of the
    // faces but never falls short of it, which is what the quick rejection in `hiddenIn` needs.
    for (const Vector3& p : out.points) out.extent = std::max(out.extent, glm::length(p));
    return out;
}

void addFacet(Builder& b, const Ball& ball, const Face& face, const FacetColour& colour,
              const std::function<int(const Vector3& normal)>& choose) {
    const Vector3 a = ball.points[face[0]], c = ball.points[face[1]], d = ball.points[face[2]];
    const Vector3 middle = (a + c + d) / 3.0f;
    Vector3 n = glm::cross(c - a, d - a);
    // A sliver without area has no direction to normalise, so it is left out.
    if (glm::length(n) < 1e-9f) return;
    n = glm::normalize(n);
    // Outward is taken as away from the centre, whatever the winding. `middle` is an offset from
    // the centre, and the colour callback receives it as such.
    if (glm::dot(n, middle) < 0.0f) n = -n;
    if (choose) b.use(choose(n));
    b.facet(ball.centre + a, ball.centre + c, ball.centre + d, colour(n, middle), n);
}

// Where the segment from `p` to `q` meets the triangle (a, c, d), as a fraction of the way; none: < 0.
float segmentMeets(const Vector3& p, const Vector3& q, const Vector3& a, const Vector3& c, const Vector3& d) {
    // Solves for the crossing in the triangle's own coordinates u and v. For a = (0,0,0), c =
    // (1,0,0), d = (0,1,0), going from (0.25,0.25,1) to (0.25,0.25,-3) gives det 4, u and v 0.25,
    // and t 0.25. Either side of the triangle counts, touching an end of the segment counts too,
    // and a parallel segment reports no meeting.
    const Vector3 along = q - p, e1 = c - a, e2 = d - a;
    const Vector3 h = glm::cross(along, e2);
    const float det = glm::dot(e1, h);
    if (std::abs(det) < 1e-12f) return -1.0f;
    const Vector3 s = p - a;
    const float u = glm::dot(s, h) / det;
    if (u < 0.0f || u > 1.0f) return -1.0f;
    const Vector3 k = glm::cross(s, e1);
    const float v = glm::dot(along, k) / det;
    if (v < 0.0f || u + v > 1.0f) return -1.0f;
    const float t = glm::dot(e2, k) / det;
    return t >= 0.0f && t <= 1.0f ? t : -1.0f;
}

std::array<Vector3, 3> corners(const Ball& ball, const Face& face) {
    return {ball.centre + ball.points[face[0]], ball.centre + ball.points[face[1]],
            ball.centre + ball.points[face[2]]};
}

// Whether `p` lies inside the closed surface of `ball`: a ray from it crosses that surface an odd number of
// times (along a direction no edge of a ball runs along).
bool inside(const Ball& ball, const Vector3& p) {
    // Going past the distance to the centre plus the extent puts the far end outside the ball
    // wherever `p` lies; otherwise the count of crossings would mean nothing.
    const float beyond = glm::distance(p, ball.centre) + ball.extent + 1.0f;
    const Vector3 far = p + glm::normalize(Vector3(0.5377f, 0.8123f, 0.2269f)) * beyond;
    int crossings = 0;
    for (const Face& face : ball.faces) {
        const auto [a, c, d] = corners(ball, face);
        if (segmentMeets(p, far, a, c, d) >= 0.0f) ++crossings;
    }
    return crossings % 2 == 1;
}

// Whether the triangle lies wholly inside `ball`: its corners inside, and no edge of either crossing the
// other's surface.
bool hiddenIn(const Ball& ball, const std::array<Vector3, 3>& t) {
    for (const Vector3& p : t)
        if (glm::distance(p, ball.centre) > ball.extent || !inside(ball, p)) return false;
    // Corners inside are not enough, as a dent in the ball may still cut through the triangle.
    // Edges are tried both ways, because a spike can pierce the triangle's middle without touching
    // its edges.
    for (const Face& face : ball.faces) {
        const auto f = corners(ball, face);
        for (int e = 0; e < 3; ++e) {
            if (segmentMeets(t[e], t[(e + 1) % 3], f[0], f[1], f[2]) >= 0.0f) return false;
            if (segmentMeets(f[e], f[(e + 1) % 3], t[0], t[1], t[2]) >= 0.0f) return false;
        }
    }
    return true;
}

}  // namespace

void blob(Builder& b, const Vector3& centre, const Vector3& radii, int subdivisions, float roughness,
          int seed, const FacetColour& colour, const std::function<Vector3(Vector3)>& reshape,
          const std::function<int(const Vector3& normal)>& choose, float keep) {
    const Ball shape = ball(centre, radii, subdivisions, roughness, seed, reshape, keep);
    for (const Face& face : shape.faces) addFacet(b, shape, face, colour, choose);
}

// Levels other than 0 and 1 get a quarter; the results fit the range that `keep` takes.
float smallThingShare(const Builder& b) {
    return b.level() == 0 ? 1.0f : b.level() == 1 ? 0.5f : 0.25f;
}

// All balls are built before any face is tested, as a face may be hidden by a later ball as well
// as an earlier one. A face goes only if a single other ball hides it whole; one that is partly
// buried, or covered by two balls together, is kept. The work grows with the product of the balls'
// face counts, so a low `keep` saves much here.
void blobs(Builder& b, const std::vector<BlobShape>& shapes, const FacetColour& colour, float keep) {
    std::vector<Ball> balls;
    for (const BlobShape& s : shapes)
        balls.push_back(ball(s.centre, s.radii, s.subdivisions, s.roughness, s.seed, {}, keep));
    for (std::size_t i = 0; i < balls.size(); ++i)
        for (const Face& face : balls[i].faces) {
            const auto t = corners(balls[i], face);
            bool hidden = false;
            for (std::size_t j = 0; j < balls.size() && !hidden; ++j)
                hidden = j != i && hiddenIn(balls[j], t);
            if (!hidden) addFacet(b, balls[i], face, colour, {});
        }
}

// An axis-aligned box around `centre` (in the builder's frame) with a colour per face.
void box(Builder& b, const Vector3& centre, const Vector3& half,
         const std::function<Color(const Vector3&)>& colour) {
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 n(0.0f);
            n[axis] = sign;
            // The other two axes follow in cyclic order: for axis 1 (y), u is z and v is x.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Vector3 corner[4];
            for (int k = 0; k < 4; ++k) {
                Vector3 p = centre + n * half;
                // Corners 0 to 3 take the signs (-,-), (+,-), (+,+), (-,+) in u and v, walking
                // round the face rather than crossing it. The order is the same on both sides of
                // the box, so `n` is what tells them apart.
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
    // The ends are not capped, so a closed solid needs a profile that starts and finishes at
    // radius 0. There, one of the two triangles in each quad has no area.
    for (std::size_t i = 0; i + 1 < profile.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            const float a0 = kTau * static_cast<float>(s) / static_cast<float>(segments);
            const float a1 = kTau * static_cast<float>(s + 1) / static_cast<float>(segments);
            const auto point = [&](const Vector2& rh, float angle) {
                return centre + Vector3(std::cos(angle) * rh.x, rh.y, std::sin(angle) * rh.x);
            };
            const Vector3 p00 = point(profile[i], a0), p01 = point(profile[i], a1);
            const Vector3 p10 = point(profile[i + 1], a0), p11 = point(profile[i + 1], a1);
            const float am = (a0 + a1) * 0.5f;
            const Vector2 edge = profile[i + 1] - profile[i];
            // The profile's outward normal: its edge turned a quarter away from the axis.
            const Vector3 out = glm::normalize(
                Vector3(std::cos(am) * edge.y, -edge.x, std::sin(am) * edge.y) + Vector3(0.0f, 1e-4f, 0.0f));
            // The height handed to the colour callback is the profile's own, without `centre.y`.
            const Color c = colour((profile[i].y + profile[i + 1].y) * 0.5f, out);
            b.facet(p00, p01, p11, c, out);
            b.facet(p00, p11, p10, c, out);
        }
}

}  // namespace content
