#include "content/terrain.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "content/noise.h"
#include "content/shapes.h"

namespace content {

namespace {

Vector3 mixColour(const Vector3& a, const Vector3& c, float t) {
    return glm::mix(a, c, std::clamp(t, 0.0f, 1.0f));
}

// Forest floor: grass in patches of lighter and darker green, with bare earth here and there.
Vector3 floorColour(float x, float z, int seed) {
    const Vector3 dark(0.2f, 0.32f, 0.16f), light(0.36f, 0.5f, 0.24f), earth(0.42f, 0.34f, 0.24f);
    const float patches = 0.5f + 0.5f * fbm(Vector3(x * 0.09f, 0.0f, z * 0.09f), seed, 3);
    const float bare = smooth(0.25f, 0.55f, fbm(Vector3(x * 0.13f, 5.0f, z * 0.13f), seed + 5, 2));
    return mixColour(mixColour(dark, light, patches), earth, bare * 0.7f);
}

// Blocks of ground along each side of a valley.
constexpr int kGroundBlocks = 8;
// A rock's facets are about a sixth of a metre across (see smallThingShare).
constexpr float kRockLevels[] = {24.0f, 10.0f};
// Far blocks of ground are drawn with quads of 2 and then 4 cells a side where a cell spans fewer than this
// many pixels.
constexpr float kGroundLevels[] = {20.0f, 10.0f};

// Where a coarser block of ground puts its corners: every `step` cells of the `cells` it spans, spread
// evenly (at least two to a side, so that no quad has both its opposite edges on the block's rim).
std::vector<int> coarseLines(int cells, int step) {
    const int quads =
        cells <= 2 ? cells : std::clamp(static_cast<int>(std::lround(float(cells) / float(step))), 2, cells);
    std::vector<int> lines;
    for (int k = 0; k <= quads; ++k) lines.push_back(k * cells / quads);
    return lines;
}

// One block of ground, `w` x `d` cells from cell (i0, j0) of the grid of vertices (res + 1 to a row), its
// quads `step` cells across. The block's rim keeps every vertex of the full grid, so blocks of any two levels
// meet edge to edge without a gap: a quad along the rim is a fan from its corner off the rim, through the
// rim's vertices.
void addGroundBlock(Builder& b, const std::vector<std::uint32_t>& grid, int res, int i0, int j0, int w, int d,
                    int step) {
    const auto at = [&](int i, int j) { return grid[static_cast<std::size_t>(j * (res + 1) + i)]; };
    const std::vector<int> xs = coarseLines(w, step), zs = coarseLines(d, step);
    const Vector3 up(0, 1, 0);
    for (std::size_t q = 0; q + 1 < zs.size(); ++q)
        for (std::size_t p = 0; p + 1 < xs.size(); ++p) {
            const int x0 = i0 + xs[p], x1 = i0 + xs[p + 1], z0 = j0 + zs[q], z1 = j0 + zs[q + 1];
            // The quad's outline from corner (x0, z0) round by (x1, z0), (x1, z1) and (x0, z1), with every
            // vertex along an edge that lies on the rim.
            const bool low = q == 0, high = q + 2 == zs.size(), left = p == 0, right = p + 2 == xs.size();
            std::vector<std::uint32_t> outline;
            std::vector<int> cornerAt;  // where each corner sits in the outline
            const auto edge = [&](int fromX, int fromZ, int toX, int toZ, bool onRim) {
                cornerAt.push_back(static_cast<int>(outline.size()));
                const int cells = std::max(std::abs(toX - fromX), std::abs(toZ - fromZ));
                const int along = onRim ? cells : 1;
                for (int k = 0; k < along; ++k)
                    outline.push_back(
                        at(fromX + (toX - fromX) * k / along, fromZ + (toZ - fromZ) * k / along));
            };
            edge(x0, z0, x1, z0, low);
            edge(x1, z0, x1, z1, right);
            edge(x1, z1, x0, z1, high);
            edge(x0, z1, x0, z0, left);
            // The fan's hub: the corner on no rim edge (corner k starts edge k and ends edge k - 1); a plain
            // quad is cut from its first corner, as the full grid's cells are.
            const bool rim[4] = {low, right, high, left};
            const std::size_t n = outline.size();
            int hub = 0;
            while (n > 4 && hub < 3 && (rim[hub] || rim[(hub + 3) % 4])) ++hub;
            const std::size_t h = static_cast<std::size_t>(cornerAt[static_cast<std::size_t>(hub)]);
            for (std::size_t k = 1; k + 1 < n; ++k)
                b.triangle(outline[h], outline[(h + k) % n], outline[(h + k + 1) % n], up);
        }
}

// A square of ground: flat at y 0 within `flat` of the centre (rounded corners), hills rising beyond it to
// about `height` at the edge.
void addValley(Builder& b, int seed, float size, float flat, float height, int res) {
    b.use(0);
    const float half = size * 0.5f;
    const auto distance = [](float x, float z) {
        return std::pow(std::pow(std::abs(x), 12.0f) + std::pow(std::abs(z), 12.0f), 1.0f / 12.0f);
    };
    const auto rise = [&](float x, float z) {
        return std::clamp((distance(x, z) - flat) / std::max(half - flat, 1e-3f), 0.0f, 1.0f);
    };
    const auto heightAt = [&](float x, float z) {
        const float s = rise(x, z);
        if (s <= 0.0f) return 0.0f;
        // Hills a few to a side whatever the size, so a wide valley has broad hills rather than many.
        const float hills = 3.2f / std::max(size, 80.0f);
        const float rolling = 0.55f + 0.45f * fbm(Vector3(x * hills, 0.0f, z * hills), seed, 3);
        const float rough = 1.2f * fbm(Vector3(x * 0.2f, 1.7f, z * 0.2f), seed + 7, 2);
        return std::max(0.0f, height * smooth(0.0f, 1.0f, s) * rolling + s * rough);
    };
    const float cell = size / static_cast<float>(res);
    std::vector<std::uint32_t> grid;
    for (int j = 0; j <= res; ++j)
        for (int i = 0; i <= res; ++i) {
            const float x = -half + cell * static_cast<float>(i), z = -half + cell * static_cast<float>(j);
            const float y = heightAt(x, z);
            const Vector3 n =
                glm::normalize(Vector3(heightAt(x - cell, z) - heightAt(x + cell, z), 2.0f * cell,
                                       heightAt(x, z - cell) - heightAt(x, z + cell)));
            const float s = rise(x, z);
            const Vector3 hill = mixColour(Vector3(0.13f, 0.19f, 0.12f), Vector3(0.24f, 0.22f, 0.18f),
                                           1.0f - n.y * n.y * 1.4f);
            Vector3 colour = mixColour(floorColour(x, z, seed), hill, smooth(0.0f, 0.25f, s));
            colour *= 1.0f - 0.3f * s * s;  // the far hills fade into the night
            grid.push_back(b.vertex({x, y, z}, n, shade(colour, 1.0f)));
        }
    // In square blocks of cells, a cluster each, so that what is behind or beside the camera is culled; each
    // row of blocks the other way, so that neighbouring blocks follow one another.
    const int block = (res + kGroundBlocks - 1) / kGroundBlocks;
    const int step = 1 << b.level();
    for (int bj = 0; bj < res; bj += block)
        for (int n = 0; n < res; n += block) {
            const int bi = (bj / block) % 2 == 0 ? n : (res - 1) / block * block - n;
            addGroundBlock(b, grid, res, bi, bj, std::min(block, res - bi), std::min(block, res - bj), step);
            b.endCluster();
        }
}

// A floating slab of forest: a flat top of w x d at y 0 (sub-mesh 0) over rough cliffs that narrow to a
// point `depth` below (sub-mesh 1), so nothing below the rim stands out past it.
void addIsland(Builder& b, int seed, float w, float d, float depth) {
    const float hw = w * 0.5f, hd = d * 0.5f;
    b.use(0);
    const int nx = std::max(2, static_cast<int>(std::ceil(w))),
              nz = std::max(2, static_cast<int>(std::ceil(d)));
    std::vector<std::uint32_t> top;
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float x = -hw + w * static_cast<float>(i) / nx, z = -hd + d * static_cast<float>(j) / nz;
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
        const int steps = std::max(2, static_cast<int>(std::round(glm::distance(from, to) / 1.1f)));
        for (int k = 0; k < steps; ++k) {
            const Vector3 out = k == 0 ? glm::normalize(outs[side] + outs[(side + 3) % 4]) : outs[side];
            rim.emplace_back(glm::mix(from, to, static_cast<float>(k) / steps), out);
        }
    }
    struct Level {
        float y, inset, jitter;
    };
    const float scale = depth / 12.0f;
    const float most = std::min(hw, hd) - 0.3f;
    const Level levels[] = {{0.0f, 0.0f, 0.0f},  {-0.35f, 0.05f, 0.0f}, {-1.4f, 0.4f, 0.35f},
                            {-3.2f, 1.0f, 0.6f}, {-5.6f, 2.1f, 0.8f},   {-8.4f, 3.5f, 0.9f},
                            {-11.0f, 5.0f, 0.8f}};
    std::vector<std::vector<Vector3>> rings;
    for (const Level& level : levels) {
        const float inset = std::min(level.inset * std::max(scale, 0.5f), most);
        std::vector<Vector3> ring;
        for (const auto& [p, out] : rim) {
            Vector3 q(std::clamp(p.x, -(hw - inset), hw - inset), level.y * scale,
                      std::clamp(p.z, -(hd - inset), hd - inset));
            // Pushed in and out along the side, never out past the rim above.
            const float n = fbm(p * 0.45f + Vector3(0.0f, level.y, 0.0f), seed + 11, 2);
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
            const Vector3 out = rim[i].second + rim[next].second + Vector3(0.0f, -0.3f, 0.0f);
            const float n = 0.5f + 0.5f * noise(rings[k][i] * 0.7f, seed + 17);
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
    const Vector3 tip(rng.range(-0.2f, 0.2f) * hw, -depth * 1.15f, rng.range(-0.2f, 0.2f) * hd);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t next = (i + 1) % count;
        b.facet(rings.back()[i], rings.back()[next], tip, grey(0.12f),
                rim[i].second + Vector3(0.0f, -1.0f, 0.0f));
    }
}

int valleyCells(const Params& p) {
    return std::clamp(p.count("res"), 2, 512);
}

}  // namespace

std::vector<MeshKind> terrainKinds() {
    return {
        {"Rock",
         2,
         {{"seed", 1}},
         [](Builder& b, const Params& p) {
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
                     if (v.y < -0.15f) v.y = -0.15f + (v.y + 0.15f) * 0.25f;
                     return v;
                 },
                 [](const Vector3& n) { return n.y > 0.62f ? 1 : 0; }, smallThingShare(b));
         },
         {std::begin(kRockLevels), std::end(kRockLevels)}},
        {"Valley",
         1,
         {{"seed", 1}, {"size", 80}, {"flat", 30}, {"height", 6}, {"res", 64}},
         [](Builder& b, const Params& p) {
             addValley(b, p.seed(), p["size"], p["flat"], p["height"], valleyCells(p));
         },
         {std::begin(kGroundLevels), std::end(kGroundLevels)},
         [](const Params& p) { return p["size"] / static_cast<float>(valleyCells(p)); }},
        {"Island",
         2,
         {{"seed", 1}, {"w", 10}, {"d", 10}, {"depth", 12}},
         [](Builder& b, const Params& p) { addIsland(b, p.seed(), p["w"], p["d"], p["depth"]); }},
    };
}

}  // namespace content
