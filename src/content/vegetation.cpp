#include "content/vegetation.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "content/noise.h"
#include "content/shapes.h"

namespace content {

namespace {

// Trees put their bark in sub-mesh 0 and their foliage in sub-mesh 1, so several fit in one mesh.

constexpr int kBark = 0, kFoliage = 1;

// Bark darkens toward the ground, where less sky reaches it.
TubeColour barkColour(Rng& rng, float groundShade = 0.55f) {
    const float tint = rng.range(0.9f, 1.08f);
    return [=](float along, const Vector3&, const Vector3& around) {
        return grey((groundShade + (1.0f - groundShade) * smooth(0.0f, 0.5f, along)) * tint *
                    (0.9f + 0.1f * around.y));
    };
}

// Foliage is lit from the sky: tops light, undersides and the inside of a crown dark.
FacetColour foliageColour(Rng& rng, float dark = 0.45f) {
    const Vector3 tint(rng.range(0.92f, 1.05f), rng.range(0.95f, 1.05f), rng.range(0.9f, 1.04f));
    const int seed = static_cast<int>(rng.next() & 0xFFFF);
    return [=](const Vector3& normal, const Vector3& offset) {
        const float sky = 0.5f + 0.5f * normal.y;
        const float speckle = 0.08f * noise(offset * 3.1f, seed);
        return shade(tint, dark + (1.0f - dark) * sky + speckle);
    };
}

// Trees come in four levels of detail (Builder::level): the full tree; for the middle distance straight
// trunks and limbs of fewer sides, about half the needle points and crowns of half the facets; far
// off, skirts of needles open underneath (seen from far, their undersides are edge-on) and crowns of two
// fifths of the facets; farthest, a quarter of the crown facets and three points a skirt. Every level draws
// the same random numbers, so each is the same tree. The far level begins at 16 pixels a metre, about 40
// metres off in a view 720 pixels high: a forest seen across a clearing is tens of thousands of triangles,
// which a software renderer sets up one by one.
constexpr float kTreeLevels[] = {24.0f, 16.0f, 4.0f};

// A jagged skirt of needles: a cone whose rim droops in points, closed underneath. Coarser levels keep fewer
// of the points, spread over the same rim.
void needleCone(Builder& b, const Vector3& base, float radius, float height, int tips, Rng& rng,
                float light) {
    const Vector3 apex =
        base + Vector3(rng.range(-0.05f, 0.05f) * radius, height, rng.range(-0.05f, 0.05f) * radius);
    const Vector3 under = base + Vector3(0.0f, height * 0.12f, 0.0f);
    const float phase = rng.range(0.0f, kTau);
    struct Tip {
        float angle, reach, droop;
    };
    std::vector<Tip> all;
    for (int k = 0; k < tips; ++k) {
        const float a =
            phase + kTau * static_cast<float>(k) / static_cast<float>(tips) + rng.range(-0.12f, 0.12f);
        const float r = radius * rng.range(0.85f, 1.1f);
        all.push_back({a, r, radius * rng.range(0.12f, 0.26f)});
    }
    const int kept = b.level() == 0   ? tips
                     : b.level() == 1 ? std::max(5, tips / 2 + 1)
                     : b.level() == 3 ? 3
                                      : std::max(4, tips / 2);
    std::vector<Vector3> rim;
    for (int k = 0; k < kept; ++k) {
        const Tip& tip = all[static_cast<std::size_t>(k * tips / kept)];
        rim.push_back(base +
                      Vector3(std::cos(tip.angle) * tip.reach, -tip.droop, std::sin(tip.angle) * tip.reach));
        const float v = tip.angle + kPi / static_cast<float>(kept);
        rim.push_back(base +
                      Vector3(std::cos(v) * radius * 0.62f, height * 0.06f, std::sin(v) * radius * 0.62f));
    }
    const Vector3 tint(rng.range(0.93f, 1.04f), rng.range(0.96f, 1.05f), 1.0f);
    for (std::size_t k = 0; k < rim.size(); ++k) {
        const Vector3 a = rim[k], c = rim[(k + 1) % rim.size()];
        const Vector3 outward = (a + c) * 0.5f - base + Vector3(0.0f, radius * 0.6f, 0.0f);
        const bool tip = k % 2 == 0;
        b.facet(apex, a, c, shade(tint, light * (tip ? 1.0f : 0.86f)), outward);
        if (b.level() < 2) b.facet(under, a, c, shade(tint, light * 0.42f), Vector3(0.0f, -1.0f, 0.0f));
    }
}

// A trunk's or a limb's sides at each level (coarser levels also leave the ends open: they end hidden in
// foliage).
int sidesAt(const Builder& b, int full) {
    return b.level() == 0 ? full : std::max(3, full * (b.level() == 1 ? 2 : 1) / 3 + 1);
}

void addPine(Builder& b, int seed, float height) {
    Rng rng(seed);
    const float h = height * rng.range(0.85f, 1.15f);
    const Vector3 lean(rng.range(-0.03f, 0.03f) * h, 0.0f, rng.range(-0.03f, 0.03f) * h);
    std::vector<Vector3> path;
    std::vector<float> radii;
    const int sections = b.level() == 0 ? 4 : 1;
    for (int k = 0; k <= sections; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(sections);
        path.push_back(lean * t * t + Vector3(0.0f, -0.2f + t * (h * 0.9f + 0.2f), 0.0f));
        radii.push_back((0.025f * h + 0.08f) * (1.0f - 0.85f * t) + 0.02f);
    }
    b.use(kBark);
    tube(b, path, radii, sidesAt(b, 7), barkColour(rng), {}, b.level() == 0);
    b.use(kFoliage);
    const int layers = 5 + rng.below(3);
    const float first = h * rng.range(0.16f, 0.24f);
    for (int i = 0; i < layers; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(layers - 1);
        const float base = first + (h * 0.78f - first) * t;
        const float height =
            i == layers - 1 ? h - base : (h - first) / static_cast<float>(layers) * 1.9f * (1.0f - 0.3f * t);
        const float radius = (0.24f * h + 0.4f) * (1.0f - 0.72f * t) * rng.range(0.9f, 1.1f);
        needleCone(b, lean * (base / h) * (base / h) + Vector3(0.0f, base, 0.0f), radius, height,
                   8 + rng.below(4), rng, 0.62f + 0.38f * t);
    }
}

void addOak(Builder& b, int seed, float height, int leavesSubMesh = kFoliage) {
    Rng rng(seed);
    const bool full = b.level() == 0, far = b.level() >= 2;
    const float h = height * rng.range(0.85f, 1.15f);
    const Vector3 bend(rng.range(-0.08f, 0.08f) * h, 0.0f, rng.range(-0.08f, 0.08f) * h);
    b.use(kBark);
    const TubeColour bark = barkColour(rng);
    const Vector3 top = bend + Vector3(0.0f, 0.52f * h, 0.0f);
    const Vector3 foot(0.0f, -0.2f, 0.0f);
    if (far)
        tube(b, {foot, top}, {0.075f * h, 0.04f * h}, sidesAt(b, 9), bark, {}, false);
    else
        tube(b, {foot, bend * 0.3f + Vector3(0.0f, 0.25f * h, 0.0f), top},
             {0.075f * h, 0.055f * h, 0.04f * h}, sidesAt(b, 9), bark, {}, full);
    std::vector<Vector3> tips;
    const int branches = 3 + rng.below(2);
    const float phase = rng.range(0.0f, kTau);
    for (int j = 0; j < branches; ++j) {
        const float a =
            phase + kTau * static_cast<float>(j) / static_cast<float>(branches) + rng.range(-0.3f, 0.3f);
        const Vector3 start = bend * 0.8f + Vector3(0.0f, rng.range(0.36f, 0.5f) * h, 0.0f);
        const float length = rng.range(0.24f, 0.36f) * h;
        const Vector3 out(std::cos(a), 0.0f, std::sin(a));
        const Vector3 middle = start + out * length * 0.5f + Vector3(0.0f, length * 0.45f, 0.0f);
        const Vector3 end = start + out * length + Vector3(0.0f, length * 0.75f, 0.0f);
        if (!full)
            limb(b, {start, end}, 0.03f * h, 0.012f * h, sidesAt(b, 6), bark, false);
        else
            limb(b, {start, middle, end}, 0.03f * h, 0.012f * h, sidesAt(b, 6), bark, full);
        tips.push_back(end);
    }
    b.use(leavesSubMesh);
    const FacetColour leaves = foliageColour(rng);
    const float keep = full ? 1.0f : b.level() == 3 ? 0.25f : b.level() == 2 ? 0.42f : 0.5f;
    std::vector<BlobShape> crown{{top + Vector3(0.0f, 0.2f * h, 0.0f), Vector3(0.3f * h, 0.24f * h, 0.3f * h),
                                  1, 0.28f, static_cast<int>(rng.next() & 0xFFFF)}};
    for (const Vector3& tip : tips) {
        const float r = rng.range(0.19f, 0.26f) * h;
        crown.push_back({tip, Vector3(r, r * 0.8f, r), 1, 0.3f, static_cast<int>(rng.next() & 0xFFFF)});
    }
    blobs(b, crown, leaves, keep);
}

void deadBranch(Builder& b, Rng& rng, const TubeColour& bark, const Vector3& start, Vector3 direction,
                float length, float radius, int depth) {
    const Vector3 kink = glm::normalize(
        direction + Vector3(rng.range(-0.3f, 0.3f), rng.range(-0.1f, 0.2f), rng.range(-0.3f, 0.3f)));
    const Vector3 middle = start + direction * length * 0.5f;
    const Vector3 end = middle + kink * length * 0.5f;
    limb(b, {start, middle, end}, radius, radius * 0.55f, depth > 1 ? 6 : 4, bark);
    if (depth == 0) return;
    const int children = 2 + rng.below(2);
    for (int i = 0; i < children; ++i) {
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
    deadBranch(b, rng, bark, {0.0f, -0.3f, 0.0f}, {rng.range(-0.1f, 0.1f), 1.0f, rng.range(-0.1f, 0.1f)},
               height * 0.55f, 0.05f * height + 0.05f, 3);
}

// The ancient tree: a broad fluted trunk on spreading roots, great limbs and a wide crown, and in the trunk's
// -z face an arched hollow whose back (sub-mesh 2) glows.
constexpr float kHollowHalfAngle = 0.5f;  // radians either side of -z
constexpr float kHollowBack = 0.62f;      // the hollow's back wall: the plane z = -kHollowBack
float hollowTop(float offAxis) {
    const float u = std::min(1.0f, std::abs(offAxis) / kHollowHalfAngle);
    return 2.4f + 0.45f * (1.0f - u * u);
}
float trunkRadius(float y) {
    return 1.1f + 1.3f * std::exp(-std::max(y, 0.0f) * 1.2f) - 0.015f * std::max(y, 0.0f);
}

void addAncientTree(Builder& b, int seed) {
    Rng rng(seed);
    b.use(kBark);
    const TubeColour bark = barkColour(rng, 0.5f);
    std::vector<Vector3> path;
    std::vector<float> radii;
    for (float y : {-0.6f, -0.2f, 0.05f, 0.3f, 0.55f, 0.8f, 1.05f, 1.3f, 1.55f, 1.8f, 2.05f, 2.3f,
                    2.55f, 2.8f,  3.1f,  3.5f, 4.0f,  4.6f, 5.2f,  5.8f, 6.4f,  7.0f, 7.6f}) {
        const float sway = smooth(2.5f, 6.0f, y);
        path.push_back({0.25f * sway * std::sin(y * 0.4f), y, 0.2f * sway * std::sin(y * 0.5f + 1.0f)});
        radii.push_back(trunkRadius(y));
    }
    // Twisted flutes, and the hollow: within the arch the surface steps back to a flat back wall.
    const auto shape = [](float, const Vector3& centre, const Vector3& around) {
        const float y = centre.y;
        const float angle = std::atan2(around.x, -around.z);
        const float flutes = 1.0f + 0.09f * std::sin(7.0f * std::atan2(around.z, around.x) + y * 0.7f);
        const float inside = smooth(kHollowHalfAngle, kHollowHalfAngle * 0.7f, std::abs(angle)) *
                             smooth(hollowTop(angle) + 0.1f, hollowTop(angle) - 0.15f, y) *
                             smooth(-0.35f, -0.1f, y);
        const float back = std::min(flutes, kHollowBack / std::max(std::cos(angle), 0.2f) / trunkRadius(y));
        return glm::mix(flutes, back, inside);
    };
    // Bark darker in the grooves between the flutes, and dark inside the hollow.
    const auto trunkColour = [bark](float along, const Vector3& centre, const Vector3& around) {
        const float angle = std::atan2(around.x, -around.z);
        const bool inHollow = std::abs(angle) < kHollowHalfAngle * 0.9f && centre.y < hollowTop(angle);
        const float groove = 0.5f + 0.5f * std::sin(7.0f * std::atan2(around.z, around.x) + centre.y * 0.7f);
        return bark(along, centre, around) * (inHollow ? 0.35f : 0.7f + 0.3f * groove);
    };
    tube(b, path, radii, 48, trunkColour, shape, false);
    // The tree is culled in parts (trunk, roots, limbs, the crown a limb's blobs at a time, the glow), so a
    // view of its trunk close up leaves out the crown above it.
    b.endCluster();

    // Roots spread all round but leave the way into the hollow clear; flattened, they dive into the ground.
    const auto flat = [](float, const Vector3&, const Vector3& around) {
        return 1.0f - 0.35f * std::abs(around.y);
    };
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
            root.push_back(out * (1.3f + reach * t) + side * wiggle + Vector3(0.0f, heights[k], 0.0f));
        }
        tube(b, root, {0.8f, 0.5f, 0.32f, 0.2f, 0.12f, 0.05f}, 10, bark, flat);
    }
    b.endCluster();

    // Great limbs reaching out more than up, each with two boughs; the crown gathers round their ends into a
    // broad roof, and sparks of light hang under it (sub-mesh 2, with the hollow).
    std::vector<std::pair<Vector3, float>> crown;
    std::vector<Vector3> sparks;
    const int limbs = 6;
    for (int i = 0; i < limbs; ++i) {
        const float a =
            kTau * (static_cast<float>(i) + 0.3f) / static_cast<float>(limbs) + rng.range(-0.2f, 0.2f);
        const Vector3 out(std::sin(a), 0.0f, -std::cos(a));
        const Vector3 start = out * 0.3f + Vector3(0.0f, rng.range(5.0f, 6.4f), 0.0f);
        const Vector3 middle = out * 2.4f + Vector3(0.0f, start.y + 1.7f, 0.0f);
        const Vector3 end =
            out * rng.range(4.4f, 5.4f) + Vector3(0.0f, start.y + rng.range(2.6f, 3.4f), 0.0f);
        limb(b, {start, middle, end}, 0.6f, 0.22f, 12, bark);
        crown.emplace_back(end, rng.range(2.6f, 3.1f));
        for (int k = 0; k < 2; ++k) {
            const float turn = a + (k == 0 ? -0.75f : 0.75f) + rng.range(-0.2f, 0.2f);
            const Vector3 dir(std::sin(turn), 0.0f, -std::cos(turn));
            const Vector3 from = glm::mix(middle, end, 0.45f);
            const Vector3 to =
                from + dir * rng.range(2.6f, 3.4f) + Vector3(0.0f, rng.range(0.9f, 1.6f), 0.0f);
            limb(b, {from, glm::mix(from, to, 0.5f) + Vector3(0.0f, 0.4f, 0.0f), to}, 0.22f, 0.06f, 7, bark);
            crown.emplace_back(to, rng.range(2.0f, 2.5f));
            sparks.push_back(glm::mix(from, to, 0.7f) + Vector3(0.0f, -rng.range(0.6f, 1.4f), 0.0f));
        }
        sparks.push_back(glm::mix(middle, end, 0.8f) + Vector3(0.0f, -rng.range(0.8f, 1.5f), 0.0f));
    }
    limb(b, {path.back(), {0.2f, 9.0f, 0.1f}, {0.0f, 10.5f, 0.3f}}, trunkRadius(7.6f), 0.25f, 16, bark);
    b.endCluster();
    crown.emplace_back(Vector3(0.0f, 12.0f, 0.2f), 3.8f);
    for (int k = 0; k < 4; ++k) {
        const float a = kTau * (static_cast<float>(k) + 0.5f) / 4.0f;
        crown.emplace_back(Vector3(std::sin(a) * 2.8f, 12.3f, -std::cos(a) * 2.8f), rng.range(2.4f, 2.9f));
    }

    b.use(kFoliage);
    const FacetColour leaves = foliageColour(rng, 0.55f);
    // Each limb's end and its two boughs hold three blobs side by side, and the top's five follow in threes.
    std::vector<BlobShape> heap;
    for (std::size_t i = 0; i < crown.size(); ++i) {
        const auto& [centre, r] = crown[i];
        heap.push_back({centre, Vector3(r, r * 0.62f, r), 2, 0.3f, static_cast<int>(rng.next() & 0xFFFF)});
        if (i % 3 == 2 || i + 1 == crown.size()) {
            blobs(b, heap, leaves);
            heap.clear();
            b.endCluster();
        }
    }

    b.use(2);
    for (const Vector3& spark : sparks)
        blob(b, spark, Vector3(0.09f), 0, 0.0f, 1, [](const Vector3&, const Vector3&) { return grey(1.0f); });

    // The glowing back of the hollow: an arched panel just in front of the back wall.
    b.use(2);
    constexpr int kAcross = 8, kUp = 8;
    const float z = -kHollowBack - 0.02f;
    std::vector<std::uint32_t> grid;
    for (int j = 0; j <= kUp; ++j)
        for (int i = 0; i <= kAcross; ++i) {
            const float angle = (static_cast<float>(i) / kAcross * 2.0f - 1.0f) * kHollowHalfAngle * 0.8f;
            const float y = -0.1f + (hollowTop(angle) - 0.25f) * static_cast<float>(j) / kUp;
            grid.push_back(b.vertex({-z * std::tan(angle), y, z}, {0, 0, -1}, grey(1.0f)));
        }
    for (int j = 0; j < kUp; ++j)
        for (int i = 0; i < kAcross; ++i) {
            const std::uint32_t a = grid[j * (kAcross + 1) + i], c = a + 1, d = a + kAcross + 2,
                                e = a + kAcross + 1;
            b.triangle(a, c, d, Vector3(0.0f, 0.0f, -1.0f));
            b.triangle(a, d, e, Vector3(0.0f, 0.0f, -1.0f));
        }
}

// Bushes and mushrooms come in three levels, the coarser two where a facet of the full shape is a few pixels
// across and then about a pixel (smallThingShare; a cap or a stem of fewer sides): a bush's facets are about
// a quarter of a metre across, a mushroom cap a tenth of a metre.
constexpr float kBushLevels[] = {16.0f, 6.0f};
constexpr float kMushroomLevels[] = {60.0f, 25.0f};

void addBush(Builder& b, int seed) {
    Rng rng(seed);
    b.use(0);
    const FacetColour leaves = foliageColour(rng, 0.4f);
    std::vector<BlobShape> heap(static_cast<std::size_t>(4 + rng.below(3)));
    for (BlobShape& shape : heap) {
        const float a = rng.range(0.0f, kTau), d = rng.range(0.0f, 0.45f);
        const float r = rng.range(0.32f, 0.55f);
        shape = {{std::cos(a) * d, r * 0.6f, std::sin(a) * d},
                 Vector3(r, r * 0.8f, r),
                 1,
                 0.3f,
                 static_cast<int>(rng.next() & 0xFFFF)};
    }
    blobs(b, heap, leaves, smallThingShare(b));
}

// Tufts of thin blades, each one sheet of triangles for a two-sided material (the TwoSided shader lights
// its back as the mirror of its front); their normals lean up so grass takes the sky's light. Farther off,
// where a blade is narrower than a pixel, every other blade of each tuft, then one in four. A patch comes in
// square cells of four metres, each a cluster, so that the part of a patch behind or beside a camera
// standing in it is culled, and its far cells take the coarser levels.
constexpr float kGrassLevels[] = {16.0f, 6.0f};
constexpr float kGrassCellMetres = 4.0f;
void addGrass(Builder& b, int seed, float w, float d, int count) {
    struct Blade {
        Vector3 left, right, middleLeft, middleRight, tip, normal, facing;
        float light;
    };
    const int columns = std::max(1, static_cast<int>(std::ceil(w / kGrassCellMetres)));
    const int rows = std::max(1, static_cast<int>(std::ceil(d / kGrassCellMetres)));
    const auto cellOf = [&](const Vector3& at) {
        const int column = std::clamp(static_cast<int>((at.x + 0.5f * w) / kGrassCellMetres), 0, columns - 1);
        const int row = std::clamp(static_cast<int>((at.z + 0.5f * d) / kGrassCellMetres), 0, rows - 1);
        return row * columns + (row % 2 == 0 ? column : columns - 1 - column);
    };
    // Every blade is drawn from the random numbers in the order of one tuft after another, then laid out
    // cell by cell.
    std::vector<std::vector<Blade>> cells(static_cast<std::size_t>(columns * rows));
    Rng rng(seed);
    for (int t = 0; t < count; ++t) {
        const Vector3 at(rng.range(-w, w) * 0.5f, 0.0f, rng.range(-d, d) * 0.5f);
        std::vector<Blade>& cell = cells[static_cast<std::size_t>(cellOf(at))];
        const int blades = 4 + rng.below(4);
        for (int k = 0; k < blades; ++k) {
            const float a = rng.range(0.0f, kTau);
            const Vector3 side(std::cos(a), 0.0f, std::sin(a));
            const Vector3 facing(-side.z, 0.0f, side.x);
            const float h = rng.range(0.18f, 0.45f), width = rng.range(0.03f, 0.05f);
            const Vector3 base = at + facing * rng.range(-0.06f, 0.06f) + side * rng.range(-0.06f, 0.06f);
            const Vector3 bend = facing * rng.range(-0.5f, 0.5f) * h + side * rng.range(-0.2f, 0.2f) * h;
            const Vector3 tip = base + Vector3(0.0f, h, 0.0f) + bend;
            const Vector3 midL = base - side * width * 0.4f + Vector3(0.0f, h * 0.5f, 0.0f) + bend * 0.35f;
            const Vector3 midR = base + side * width * 0.4f + Vector3(0.0f, h * 0.5f, 0.0f) + bend * 0.35f;
            const float light = rng.range(0.85f, 1.1f);
            if (k % (1 << b.level()) != 0) continue;
            cell.push_back({base - side * width * 0.5f, base + side * width * 0.5f, midL, midR, tip,
                            glm::normalize(facing * 0.35f + Vector3(0.0f, 1.0f, 0.0f)), facing, light});
        }
    }
    b.use(0);
    for (const std::vector<Blade>& cell : cells) {
        if (cell.empty()) continue;
        for (const Blade& blade : cell) {
            const std::uint32_t l = b.vertex(blade.left, blade.normal, grey(0.3f * blade.light));
            const std::uint32_t r = b.vertex(blade.right, blade.normal, grey(0.3f * blade.light));
            const std::uint32_t ml = b.vertex(blade.middleLeft, blade.normal, grey(0.65f * blade.light));
            const std::uint32_t mr = b.vertex(blade.middleRight, blade.normal, grey(0.65f * blade.light));
            const std::uint32_t top = b.vertex(blade.tip, blade.normal, grey(1.0f * blade.light));
            b.triangle(l, r, mr, blade.facing);
            b.triangle(l, mr, ml, blade.facing);
            b.triangle(ml, mr, top, blade.facing);
        }
        b.endCluster();
    }
}

void addMushrooms(Builder& b, int seed, int count) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        const float a = rng.range(0.0f, kTau), d = i == 0 ? 0.0f : rng.range(0.08f, 0.35f);
        const Vector3 at(std::cos(a) * d, 0.0f, std::sin(a) * d);
        const float h = rng.range(0.08f, 0.22f), r = rng.range(0.03f, 0.07f);
        const Vector3 lean(rng.range(-0.3f, 0.3f) * h, 0.0f, rng.range(-0.3f, 0.3f) * h);
        b.use(0);
        const int level = b.level();
        const std::vector<Vector3> stem =
            level < 2
                ? std::vector<Vector3>{at + Vector3(0.0f, -0.02f, 0.0f),
                                       at + lean * 0.4f + Vector3(0.0f, h * 0.5f, 0.0f),
                                       at + lean + Vector3(0.0f, h, 0.0f)}
                : std::vector<Vector3>{at + Vector3(0.0f, -0.02f, 0.0f), at + lean + Vector3(0.0f, h, 0.0f)};
        limb(b, stem, r * 0.32f, r * 0.25f, 6 - level,
             [](float along, const Vector3&, const Vector3&) { return grey(0.6f + 0.4f * along); });
        b.use(1);
        // The cap's profile from under its middle over the rim to its top; coarser levels keep the rim.
        std::vector<Vector2> cap = {{0.0f, -r * 0.12f},    {r * 0.4f, -r * 0.2f},  {r, -r * 0.05f},
                                    {r * 0.85f, r * 0.3f}, {r * 0.45f, r * 0.62f}, {0.0f, r * 0.72f}};
        if (level >= 1) cap.erase(cap.begin() + 1);
        if (level >= 2) cap.erase(cap.begin() + 2);
        lathe(b, at + lean + Vector3(0.0f, h * 0.92f, 0.0f), cap, 8 - 2 * level,
              [](float height, const Vector3& normal) {
                  return grey(normal.y < 0.0f ? 0.45f : 0.8f + 0.2f * normal.y + height);
              });
    }
}

void addLog(Builder& b, int seed, float length, float radius) {
    Rng rng(seed);
    b.use(0);
    const Vector3 bow(0.0f, rng.range(0.0f, 0.08f), rng.range(-0.15f, 0.15f));
    std::vector<Vector3> path;
    std::vector<float> radii;
    for (int k = 0; k <= 4; ++k) {
        const float t = static_cast<float>(k) / 4.0f;
        path.push_back(Vector3((t - 0.5f) * length, radius * 0.85f, 0.0f) + bow * std::sin(t * kPi));
        radii.push_back(radius * (1.0f - 0.15f * t));
    }
    tube(b, path, radii, 9, barkColour(rng, 0.7f), {}, false);
    // The cut ends: discs of pale wood.
    b.use(1);
    for (int end : {0, 4}) {
        const Vector3 axis =
            glm::normalize(path[end == 0 ? 1 : 4] - path[end == 0 ? 0 : 3]) * (end == 0 ? -1.0f : 1.0f);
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

// About this many trees share a cluster (in cells of at least 8 metres), so that a view from inside or beside
// a forest draws only the trees near its frustum, and its far trees coarser, without a draw for every tree.
constexpr float kTreesPerCluster = 2.5f;

void addForest(Builder& b, int seed, float w, float d, int count) {
    struct Tree {
        Vector2 at;
        float yaw;
        int seed;
        bool pine;
        float height;
    };
    Rng rng(seed);
    std::vector<Tree> trees;
    for (int tries = 0; static_cast<int>(trees.size()) < count && tries < count * 30; ++tries) {
        const Vector2 at(rng.range(-0.5f, 0.5f) * w, rng.range(-0.5f, 0.5f) * d);
        if (std::any_of(trees.begin(), trees.end(),
                        [&](const Tree& t) { return glm::distance(t.at, at) < 2.2f; }))
            continue;
        Tree tree{at, rng.range(0.0f, kTau), static_cast<int>(rng.next() & 0xFFFFFF), false, 0.0f};
        tree.pine = rng.uniform() < 0.65f;
        tree.height = tree.pine ? rng.range(5.5f, 10.0f) : rng.range(5.0f, 8.0f);
        trees.push_back(tree);
    }
    // Square cells, row by row and each row the other way, so that neighbouring cells follow one another
    // and a view takes in long runs of them.
    const float cell =
        std::max(8.0f, std::sqrt(w * d * kTreesPerCluster / static_cast<float>(std::max(count, 1))));
    const int columns = std::max(1, static_cast<int>(std::ceil(w / cell)));
    const auto cellOf = [&](const Tree& t) {
        const int column = std::clamp(static_cast<int>((t.at.x + 0.5f * w) / cell), 0, columns - 1);
        const int row = std::max(0, static_cast<int>((t.at.y + 0.5f * d) / cell));
        return row * columns + (row % 2 == 0 ? column : columns - 1 - column);
    };
    std::stable_sort(trees.begin(), trees.end(),
                     [&](const Tree& a, const Tree& c) { return cellOf(a) < cellOf(c); });
    for (std::size_t i = 0; i < trees.size(); ++i) {
        const Tree& t = trees[i];
        b.setTransform(placeAt({t.at.x, 0.0f, t.at.y}, t.yaw));
        if (t.pine)
            addPine(b, t.seed, t.height);
        else
            addOak(b, t.seed, t.height, 2);
        if (i + 1 == trees.size() || cellOf(trees[i + 1]) != cellOf(t)) b.endCluster();
    }
    b.setTransform(Matrix4x4(1.0f));
}

}  // namespace

std::vector<MeshKind> vegetationKinds() {
    return {
        {"Pine",
         2,
         {{"seed", 1}, {"height", 7}},
         [](Builder& b, const Params& p) { addPine(b, p.seed(), p["height"]); },
         {std::begin(kTreeLevels), std::end(kTreeLevels)}},
        {"Oak",
         2,
         {{"seed", 1}, {"height", 6}},
         [](Builder& b, const Params& p) { addOak(b, p.seed(), p["height"]); },
         {std::begin(kTreeLevels), std::end(kTreeLevels)}},
        {"DeadTree",
         1,
         {{"seed", 1}, {"height", 5}},
         [](Builder& b, const Params& p) { addDeadTree(b, p.seed(), p["height"]); }},
        {"AncientTree", 3, {{"seed", 1}}, [](Builder& b, const Params& p) { addAncientTree(b, p.seed()); }},
        {"Forest",
         3,
         {{"seed", 1}, {"w", 40}, {"d", 10}, {"count", 20}},
         [](Builder& b, const Params& p) { addForest(b, p.seed(), p["w"], p["d"], p.count("count")); },
         {std::begin(kTreeLevels), std::end(kTreeLevels)}},
        {"Bush",
         1,
         {{"seed", 1}},
         [](Builder& b, const Params& p) { addBush(b, p.seed()); },
         {std::begin(kBushLevels), std::end(kBushLevels)}},
        {"GrassPatch",
         1,
         {{"seed", 1}, {"w", 4}, {"d", 4}, {"count", 40}},
         [](Builder& b, const Params& p) { addGrass(b, p.seed(), p["w"], p["d"], p.count("count")); },
         {std::begin(kGrassLevels), std::end(kGrassLevels)}},
        {"Mushrooms",
         2,
         {{"seed", 1}, {"count", 4}},
         [](Builder& b, const Params& p) { addMushrooms(b, p.seed(), p.count("count")); },
         {std::begin(kMushroomLevels), std::end(kMushroomLevels)}},
        {"Log",
         2,
         {{"seed", 1}, {"length", 3}, {"radius", 0.3f}},
         [](Builder& b, const Params& p) { addLog(b, p.seed(), p["length"], p["radius"]); }},
    };
}

}  // namespace content
