/*
 * Builds the prop meshes out of flat facets, boxes, tubes and lathed profiles, and lists them as
 * kinds whose callbacks unpack the parameters. The helpers planks(), strokes() and addRuneCircle()
 * draw into whichever sub-mesh the caller chose with use(), which lets the platform carry a rune
 * circle. Where shapes vary, the draws come from an Rng made inside the building function, so
 * adding or moving a draw changes everything drawn after it. Functions that set a transform put
 * the identity back before adding parts in plain mesh coordinates.
 */
#include "content/props.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "content/noise.h"
#include "content/shapes.h"

namespace content {

namespace {

// Fourteen four-sided spikes round a core: six along the axes and eight along the cube's
// diagonals. The spikes have no base facet; their base corners lie about 0.117 from the centre,
// against the 0.14 passed to blob().
void addFragment(Builder& b) {
    b.use(0);
    std::vector<std::pair<Vector3, float>> spikes;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 dir(0.0f);
            dir[axis] = sign;
            // The vertical spikes are longer, which makes the mesh 1.0 high but 0.84 wide.
            spikes.emplace_back(dir, axis == 1 ? 0.5f : 0.42f);
        }
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) spikes.emplace_back(glm::normalize(Vector3(x, y, z)), 0.28f);
    for (const auto& [dir, length] : spikes) {
        // The reference axis changes for a near-vertical `dir`, because a cross product with a
        // parallel vector is zero and can't be normalized.
        const Vector3 u =
            glm::normalize(glm::cross(dir, std::abs(dir.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0)));
        const Vector3 v = glm::cross(dir, u);
        Vector3 base[4];
        for (int k = 0; k < 4; ++k) {
            const float a = kPi * 0.25f + kPi * 0.5f * static_cast<float>(k);
            base[k] = dir * 0.06f + (u * std::cos(a) + v * std::sin(a)) * 0.1f;
        }
        for (int k = 0; k < 4; ++k) {
            const Vector3 a = base[k], c = base[(k + 1) % 4];
            // The midpoint of the base edge points away from the spike's axis, which is enough for
            // facet() to choose the outer side.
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
    // Sides rise to three quarters of `height`, then six facets close to the tip; there is no
    // bottom face. `axis` must have unit length, since it scales the height and is used to build
    // the cross-section.
    const auto prism = [&](const Vector3& base, const Vector3& axis, float radius, float height) {
        const Vector3 u =
            glm::normalize(glm::cross(axis, std::abs(axis.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0)));
        const Vector3 v = glm::cross(axis, u);
        const Vector3 shoulder = base + axis * height * 0.75f, tip = base + axis * height;
        for (int k = 0; k < 6; ++k) {
            const float a0 = kTau * static_cast<float>(k) / 6.0f,
                        a1 = kTau * static_cast<float>(k + 1) / 6.0f;
            const Vector3 d0 = (u * std::cos(a0) + v * std::sin(a0)) * radius,
                          d1 = (u * std::cos(a1) + v * std::sin(a1)) * radius;
            // Alternate sides get 0.85 and 1.0, so neighbouring faces stay distinct.
            const Color light = grey(0.85f + 0.15f * static_cast<float>(k % 2));
            b.facetQuad(base + d0, base + d1, shoulder + d1, shoulder + d0, light, d0 + d1);
            b.facet(shoulder + d0, shoulder + d1, tip, grey(1.0f), d0 + d1 + axis * radius);
        }
    };
    prism(Vector3(0.0f), Vector3(0, 1, 0), 0.16f, 1.0f);
    // below(2) is 0 or 1, so there are three or four lesser crystals.
    const int others = 3 + rng.below(2);
    for (int i = 0; i < others; ++i) {
        // The jitter can't make neighbours cross: four crystals stand 1.57 radians apart and can
        // close to 0.97 at the nearest.
        const float a = kTau * static_cast<float>(i) / static_cast<float>(others) + rng.range(-0.3f, 0.3f);
        const Vector3 out(std::cos(a), 0.0f, std::sin(a));
        // The lean is between about 19 and 35 degrees from upright. Bases start 0.1 from the
        // centre, inside the main crystal's radius of 0.16, so the cluster grows from one root,
        // and a height of at most 0.7 keeps the main crystal tallest.
        prism(out * 0.1f, glm::normalize(out * rng.range(0.35f, 0.7f) + Vector3(0, 1, 0)),
              rng.range(0.07f, 0.11f), rng.range(0.4f, 0.7f));
    }
}

// Planks across a face: bands of slightly different shades with a dark seam between them.
void planks(Builder& b, const Vector3& origin, const Vector3& across, const Vector3& up, int count,
            const Vector3& outward, Rng& rng, const Vector3& colour) {
    for (int k = 0; k < count; ++k) {
        // A plank fills 93% of its share. With a count of 4 the first covers 0 to 0.2325 of `up`
        // and the next starts at 0.25.
        const float t0 = static_cast<float>(k) / count, t1 = (static_cast<float>(k) + 0.93f) / count;
        const Vector3 a = origin + up * t0, c = origin + up * t1;
        b.facetQuad(a, a + across, c + across, c, shade(colour, rng.range(0.8f, 1.05f)), outward);
    }
}

// Gamma-space tints for shade(), which clamps after scaling; kWood at the 1.05 used for planks
// still peaks at 0.9975, so its hue isn't cut.
const Vector3 kWood(0.95f, 0.9f, 0.85f), kIron(0.32f, 0.32f, 0.35f), kBrass(0.85f, 0.66f, 0.3f);

// The body is centred on the origin, whereas the lid has its origin on the hinge. A lid of the
// same w and d therefore fits when moved by (0, h/2, -d/2). The front, with the lock plate, faces
// +z.
void addChestBody(Builder& b, float w, float h, float d) {
    Rng rng(7);
    const float hw = w * 0.5f, hh = h * 0.5f, hd = d * 0.5f;
    // Planks are about 0.14 high and stretched to fit: a height of 0.5 gives 3.57, rounded to 4
    // rows. Small chests still get 2.
    const int rows = std::max(2, static_cast<int>(std::round(h / 0.14f)));
    b.use(0);
    planks(b, {-hw, -hh, hd}, {w, 0, 0}, {0, h, 0}, rows, {0, 0, 1}, rng, kWood);
    planks(b, {-hw, -hh, -hd}, {w, 0, 0}, {0, h, 0}, rows, {0, 0, -1}, rng, kWood);
    planks(b, {hw, -hh, -hd}, {0, 0, d}, {0, h, 0}, rows, {1, 0, 0}, rng, kWood);
    planks(b, {-hw, -hh, -hd}, {0, 0, d}, {0, h, 0}, rows, {-1, 0, 0}, rng, kWood);
    b.facetQuad({-hw, -hh, -hd}, {hw, -hh, -hd}, {hw, -hh, hd}, {-hw, -hh, hd}, grey(0.4f), {0, -1, 0});
    // There is no hollow: a nearly black face at the rim stands for the interior when the lid is
    // raised.
    b.facetQuad({-hw, hh, -hd}, {hw, hh, -hd}, {hw, hh, hd}, {-hw, hh, hd}, grey(0.15f),
                {0, 1, 0});  // the inside
    b.use(1);
    const Color iron = shade(kIron, 1.0f);
    for (float x : {-w * 0.3f, w * 0.3f}) {
        // Half the strap's depth equals its offset from the face, so its back lies on the planks
        // and its front stands 0.012 out.
        box(b, {x, 0.0f, hd + 0.006f}, {0.03f, hh + 0.004f, 0.006f}, iron);
        box(b, {x, 0.0f, -hd - 0.006f}, {0.03f, hh + 0.004f, 0.006f}, iron);
        // The extra 0.012 in depth carries the bottom strap to the outer faces of the front and
        // back straps, so the three meet at the edges.
        box(b, {x, -hh - 0.006f, 0.0f}, {0.03f, 0.006f, hd + 0.012f}, iron);
    }
    for (float x : {-hw, hw})
        for (float z : {-hd, hd}) box(b, {x, 0.0f, z}, {0.025f, hh + 0.005f, 0.025f}, iron);
    // The plate ends 0.01 below the rim.
    box(b, {0.0f, hh - 0.08f, hd + 0.012f}, {0.06f, 0.07f, 0.01f}, shade(kBrass, 1.0f));
}

// The lid runs from the hinge at z 0 to the front at z `d`, so turning it about x opens it.
void addChestLid(Builder& b, float w, float d) {
    Rng rng(9);
    const float hw = w * 0.5f;
    constexpr int kSteps = 8;
    // The edges are 0.05 high and the crown, at t 0.5, is 0.14.
    const auto height = [&](float t) { return 0.05f + 0.09f * std::sin(kPi * t); };
    b.use(0);
    std::vector<Vector2> arc;  // (z, y) from the hinge to the front
    for (int i = 0; i <= kSteps; ++i) {
        const float t = static_cast<float>(i) / kSteps;
        arc.emplace_back(t * d, height(t));
    }
    for (int i = 0; i < kSteps; ++i) {
        const Vector2 p = arc[i], q = arc[i + 1];
        // This is the segment turned a quarter circle in the z-y plane, so it points up and out of
        // the arch: the rising half near the hinge tips towards -z, the falling half towards +z.
        // Its length doesn't matter here, since facet() only reads the sign.
        const Vector3 out(0.0f, q.x - p.x, -(q.y - p.y));
        b.facetQuad({-hw, p.y, p.x}, {hw, p.y, p.x}, {hw, q.y, q.x}, {-hw, q.y, q.x},
                    shade(kWood, rng.range(0.82f, 1.05f)), out);
    }
    for (float x : {-hw, hw}) {
        // Each end is a fan round a point inside the convex outline, and the modulo below joins
        // the last outline point to the first.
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
            // Unlike the planks above, this direction must be normalized, because it also lifts
            // the strap 0.008 off the wood.
            const Vector3 out = glm::normalize(Vector3(0.0f, q.x - p.x, -(q.y - p.y)));
            const Vector3 a = Vector3(x, p.y, p.x) + out * 0.008f, c = Vector3(x, q.y, q.x) + out * 0.008f;
            b.facetQuad(a - Vector3(0.03f, 0, 0), a + Vector3(0.03f, 0, 0), c + Vector3(0.03f, 0, 0),
                        c - Vector3(0.03f, 0, 0), iron, out);
        }
    // The clasp hangs 0.07 below the lid's underside, down to the height of the body's lock plate.
    box(b, {0.0f, -0.02f, d + 0.01f}, {0.035f, 0.05f, 0.008f}, shade(kBrass, 1.0f));
}

// The wax is centred on the origin, so its base is at -height/2. The wick is the only part in the
// second sub-mesh.
void addCandle(Builder& b, float height, float radius) {
    Rng rng(3);
    const float hh = height * 0.5f;
    b.use(0);
    const auto wax = [](float along, const Vector3&, const Vector3&) { return grey(0.78f + 0.22f * along); };
    std::vector<Vector3> path;
    std::vector<float> radii;
    for (int k = 0; k <= 4; ++k) {
        const float t = static_cast<float>(k) / 4.0f;
        // The path stops 0.01 short of half the height: a candle 0.5 high has its last ring at y
        // 0.24.
        path.emplace_back(0.0f, -hh + t * (height - 0.01f), 0.0f);
        // A wobble of -4% to +5% per ring keeps the sides from being a perfect cylinder.
        radii.push_back(radius * (1.0f + rng.range(-0.04f, 0.05f)));
    }
    tube(b, path, radii, 12, wax, {}, false);
    // The profile starts at the tube's last radius and height, so it meets the uneven rim without
    // a step, then dips 0.012 to the middle like a pool of melted wax.
    lathe(b, {0.0f, 0.0f, 0.0f},
          {{radii.back(), hh - 0.01f}, {radius * 0.7f, hh - 0.016f}, {0.0f, hh - 0.022f}}, 12,
          [](float, const Vector3&) { return grey(1.0f); });
    for (int k = 0; k < 4; ++k) {
        // Drip length scales with the candle: 0.05 to 0.16 at the default height of 0.5, half of
        // that at 0.25.
        const float a = rng.range(0.0f, kTau), length = rng.range(0.05f, 0.16f) * height / 0.5f;
        const Vector3 out(std::cos(a), 0.0f, std::sin(a));
        limb(b,
             {out * radius * 0.98f + Vector3(0.0f, hh - 0.012f, 0.0f),
              out * radius * 1.02f + Vector3(0.0f, hh - 0.012f - length * 0.6f, 0.0f),
              out * radius * 1.0f + Vector3(0.0f, hh - 0.012f - length, 0.0f)},
             0.009f, 0.006f, 5, wax);
    }
    b.use(1);
    // The wick starts at the bottom of the pool, so no gap shows beneath it.
    limb(b, {{0.0f, hh - 0.022f, 0.0f}, {0.002f, hh + 0.01f, 0.0f}, {0.004f, hh + 0.03f, 0.0f}}, 0.003f,
         0.0025f, 4, [](float, const Vector3&, const Vector3&) { return grey(0.2f); });
}

// The post stands on y 0 and `height` is its top. One arm reaches along +x, and the lamp's parts
// are all placed relative to `lamp`, so they move together.
void addLantern(Builder& b, float height) {
    b.use(0);
    const Color iron = shade(kIron, 1.0f);
    box(b, {0.0f, 0.06f, 0.0f}, {0.15f, 0.06f, 0.15f}, shade(kIron, 0.8f));
    box(b, {0.0f, height * 0.5f, 0.0f}, {0.045f, height * 0.5f, 0.045f}, iron);
    box(b, {0.2f, height - 0.08f, 0.0f}, {0.22f, 0.02f, 0.02f}, iron);
    const Vector3 lamp(0.38f, height - 0.36f, 0.0f);
    box(b, lamp + Vector3(0.0f, 0.19f, 0.0f), {0.005f, 0.06f, 0.005f}, iron);
    // Four sides turn the lathed profile into a pyramid roof.
    lathe(b, lamp + Vector3(0.0f, 0.12f, 0.0f), {{0.14f, 0.0f}, {0.02f, 0.09f}, {0.0f, 0.1f}}, 4,
          [](float, const Vector3&) { return shade(kIron, 0.9f); });
    box(b, lamp + Vector3(0.0f, -0.13f, 0.0f), {0.1f, 0.015f, 0.1f}, iron);
    for (float x : {-0.09f, 0.09f})
        for (float z : {-0.09f, 0.09f}) box(b, lamp + Vector3(x, 0.0f, z), {0.01f, 0.125f, 0.01f}, iron);
    b.use(1);
    // The light gets its own sub-mesh and material. Its half width of 0.085 falls within the
    // corner bars, which span 0.08 to 0.10, so the bars overlap its edges.
    box(b, lamp, {0.085f, 0.115f, 0.085f}, grey(1.0f));
}

// Rune glyphs as strokes on a -1..1 square.
const std::vector<std::vector<Vector2>>& glyph(int which) {
    // Each glyph is a list of polylines, and strokes() draws one bar per pair of neighbouring
    // points. Two neighbours must not coincide, as their direction couldn't be normalized.
    static const std::vector<std::vector<std::vector<Vector2>>> glyphs = {
        {{{0.0f, -0.8f}, {0.0f, 0.8f}}, {{0.0f, 0.2f}, {0.5f, 0.6f}}, {{0.0f, -0.2f}, {0.5f, 0.2f}}},
        {{{-0.5f, -0.7f}, {0.0f, 0.7f}, {0.5f, -0.7f}, {-0.5f, -0.7f}}, {{0.0f, -0.35f}, {0.0f, -0.05f}}},
        {{{0.0f, -0.8f}, {0.0f, 0.8f}}, {{0.0f, 0.0f}, {-0.5f, 0.6f}}, {{0.0f, 0.0f}, {0.5f, 0.6f}}},
        {{{-0.5f, 0.7f}, {0.5f, 0.7f}, {-0.5f, -0.7f}, {0.5f, -0.7f}}},
    };
    // Numbers wrap, so any count of marks can be drawn: 5 gives glyph 1, and -3 gives glyph 3.
    return glyphs[static_cast<std::size_t>(std::abs(which)) % glyphs.size()];
}

// Strokes of `width` on the plane through `origin` spanned by `u` (glyph x) and `v` (glyph y), facing `out`.
void strokes(Builder& b, const std::vector<std::vector<Vector2>>& lines, const Vector3& origin,
             const Vector3& u, const Vector3& v, float width, const Vector3& out) {
    for (const auto& line : lines)
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            const Vector3 a = origin + u * line[k].x + v * line[k].y,
                          c = origin + u * line[k + 1].x + v * line[k + 1].y;
            // Perpendicular to the stroke but within the glyph's plane, as it is also at right
            // angles to `out`.
            const Vector3 side = glm::normalize(glm::cross(c - a, out)) * width * 0.5f;
            // Each bar runs half a width past both ends, so bars that meet at a corner overlap
            // instead of leaving a notch.
            const Vector3 ext = glm::normalize(c - a) * width * 0.5f;
            b.facetQuad(a - side - ext, a + side - ext, c + side + ext, c - side + ext, grey(1.0f), out);
        }
}

// A slab standing in the x-y plane with its front towards -z. The glyph number also seeds the
// outline, so stones with different glyphs differ in shape too.
void addRuneStone(Builder& b, int which) {
    Rng rng(which + 40);
    constexpr int kSides = 11;
    constexpr float kThickness = 0.07f;
    std::vector<Vector3> outline;
    for (int k = 0; k < kSides; ++k) {
        const float a = kTau * static_cast<float>(k) / kSides;
        const float r = rng.range(0.9f, 1.05f);
        outline.emplace_back(std::cos(a) * 0.22f * r, std::sin(a) * 0.28f * r, 0.0f);
    }
    b.use(0);
    const Vector3 front(0.0f, 0.0f, -kThickness * 0.5f), back(0.0f, 0.0f, kThickness * 0.5f);
    for (int k = 0; k < kSides; ++k) {
        const Vector3 a = outline[k], c = outline[(k + 1) % kSides];
        b.facet(front, a + front, c + front, shade(Vector3(0.55f, 0.55f, 0.6f), 1.0f), {0, 0, -1});
        b.facet(back, a + back, c + back, shade(Vector3(0.55f, 0.55f, 0.6f), 0.9f), {0, 0, 1});
        // The outline surrounds the origin, so the midpoint of an edge points outward.
        b.facetQuad(a + front, c + front, c + back, a + back, shade(Vector3(0.55f, 0.55f, 0.6f), 0.75f),
                    (a + c) * 0.5f);
    }
    b.use(1);
    // 1.12 times the half thickness of 0.035 puts the glyph 0.0042 in front of the face, which
    // keeps the two from fighting for depth.
    strokes(b, glyph(which), front * 1.12f, {0.16f, 0, 0}, {0, 0.2f, 0}, 0.028f, {0, 0, -1});
    // `u` is reversed so that the glyph reads the same way round from behind.
    strokes(b, glyph(which), back * 1.12f, {-0.16f, 0, 0}, {0, 0.2f, 0}, 0.028f, {0, 0, 1});
}

// Lies flat just above y 0, facing up, in the caller's sub-mesh and transform.
void addRuneCircle(Builder& b, float radius, int marks) {
    constexpr int kSegments = 48;
    const auto ring = [&](float inner, float outer) {
        for (int s = 0; s < kSegments; ++s) {
            const float a0 = kTau * static_cast<float>(s) / kSegments,
                        a1 = kTau * static_cast<float>(s + 1) / kSegments;
            const Vector3 d0(std::cos(a0), 0.0f, std::sin(a0)), d1(std::cos(a1), 0.0f, std::sin(a1));
            const Vector3 y(0.0f, 0.01f, 0.0f);
            b.facetQuad(d0 * inner + y, d0 * outer + y, d1 * outer + y, d1 * inner + y, grey(1.0f),
                        {0, 1, 0});
        }
    };
    ring(radius * 0.92f, radius);
    ring(radius * 0.56f, radius * 0.6f);
    for (int m = 0; m < marks; ++m) {
        // Marks sit half a step round: with 8 of them the first is at 22.5 degrees. With none the
        // loop doesn't run, so there is no division by zero.
        const float a = kTau * (static_cast<float>(m) + 0.5f) / static_cast<float>(marks);
        const Vector3 u(std::cos(a), 0.0f, std::sin(a)), v(-std::sin(a), 0.0f, std::cos(a));
        // Glyph x follows the circle and glyph y points outward. Strokes reach 0.8 of glyph y, so
        // they span 0.68 to 0.84 of the radius, between the inner ring's edge at 0.6 and the
        // outer's at 0.92.
        strokes(b, glyph(m), u * radius * 0.76f + Vector3(0.0f, 0.012f, 0.0f), v * radius * 0.08f,
                u * radius * 0.1f, radius * 0.03f, {0, 1, 0});
    }
}

void addTrack(Builder& b, float length) {
    Rng rng(5);
    // About one sleeper per half metre, then spread evenly over the true length: a length of 2
    // gives 4, centred at x -0.75, -0.25, 0.25 and 0.75 before the jitter.
    const int sleepers = std::max(1, static_cast<int>(std::round(length / 0.5f)));
    b.use(0);
    for (int i = 0; i < sleepers; ++i) {
        const float x =
            -length * 0.5f + (static_cast<float>(i) + 0.5f) * length / static_cast<float>(sleepers);
        box(b, {x + rng.range(-0.03f, 0.03f), 0.03f, 0.0f}, {0.07f, 0.03f, 0.5f},
            shade(kWood, rng.range(0.7f, 1.0f)));
    }
    b.use(1);
    // The rails rest on the sleepers' tops at y 0.06 and end exactly at the track's ends, so
    // pieces laid end to end join. Their z of 0.35 matches the cart's wheels.
    for (float z : {-0.35f, 0.35f}) box(b, {0.0f, 0.09f, z}, {length * 0.5f, 0.03f, 0.025f}, grey(0.55f));
}

void addCart(Builder& b, int seed) {
    Rng rng(seed);
    const float bx = 0.5f, bz = 0.32f, tx = 0.62f, tz = 0.42f, y0 = 0.2f, y1 = 0.75f;
    // Both rims list their corners in the same order round the cart, so one index pairs a bottom
    // corner with the top corner above it.
    const Vector3 bottom[4] = {{-bx, y0, -bz}, {bx, y0, -bz}, {bx, y0, bz}, {-bx, y0, bz}};
    const Vector3 topRim[4] = {{-tx, y1, -tz}, {tx, y1, -tz}, {tx, y1, tz}, {-tx, y1, tz}};
    b.use(0);
    for (int side = 0; side < 4; ++side) {
        const int next = (side + 1) % 4;
        // With the corners in this order the negated cross product points away from the cart: side
        // 0 runs along +x and gives -z.
        const Vector3 out = glm::cross(topRim[next] - topRim[side], Vector3(0, 1, 0)) * -1.0f;
        for (int band = 0; band < 3; ++band) {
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
    // Scaling alone would put the inner floor at y 0.186, under the outer one at 0.2; the added
    // 0.03 raises it to 0.216.
    b.facetQuad(bottom[0] * 0.93f + Vector3(0, 0.03f, 0), bottom[1] * 0.93f + Vector3(0, 0.03f, 0),
                bottom[2] * 0.93f + Vector3(0, 0.03f, 0), bottom[3] * 0.93f + Vector3(0, 0.03f, 0),
                shade(kWood, 0.3f), {0, 1, 0});
    // A load of ore heaped in it.
    for (int k = 0; k < 5; ++k) {
        // Centres lie at y 0.67, under the rim at 0.75, so the lumps look sunk into the load.
        const Vector3 at(rng.range(-0.35f, 0.35f), y1 - 0.08f, rng.range(-0.22f, 0.22f));
        const float r = rng.range(0.12f, 0.2f);
        // Five lumps with steps of 7 between cart seeds means that no two carts share a lump seed:
        // seed 1 uses 7 to 11, seed 2 uses 14 to 18.
        blob(b, at, Vector3(r, r * 0.7f, r), 1, 0.35f, k + seed * 7, [](const Vector3& n, const Vector3&) {
            return shade(Vector3(0.4f, 0.38f, 0.4f), 0.6f + 0.4f * n.y);
        });
    }
    b.use(1);
    const Color iron = shade(kIron, 1.0f);
    for (int side = 0; side < 4; ++side) {
        const Vector3 a = topRim[side], c = topRim[(side + 1) % 4];
        // The top edges run along x or z, so half the absolute difference gives a bar's half
        // length; the 0.025 added gives it thickness and makes the corners overlap.
        box(b, (a + c) * 0.5f, glm::abs(c - a) * 0.5f + Vector3(0.025f), iron);
    }
    for (float x : {-0.35f, 0.35f})
        for (float z : {-0.35f, 0.35f}) {
            // The lathe spins its profile about y, so a quarter turn about x lays the wheel's axis
            // along z. The profile is centred on 0, which makes the wheel turn about its own
            // middle before it is moved into place.
            b.setTransform(
                glm::rotate(glm::translate(Matrix4x4(1.0f), {x, 0.14f, z}), kPi * 0.5f, Vector3(1, 0, 0)));
            lathe(b, {0.0f, -0.025f, 0.0f}, {{0.0f, 0.0f}, {0.13f, 0.0f}, {0.13f, 0.05f}, {0.0f, 0.05f}}, 10,
                  [](float, const Vector3& n) { return shade(kIron, 0.7f + 0.3f * std::abs(n.y)); });
        }
    // Without this the axle would take the last wheel's turn and offset.
    b.setTransform(Matrix4x4(1.0f));
    box(b, {0.0f, 0.14f, 0.0f}, {0.02f, 0.02f, 0.4f}, iron);
}

// The slab is centred on y 0 with its walking surface at thickness/2. The thickness must exceed
// 0.06, the depth taken up by the tiles.
void addPlatform(Builder& b, float w, float d, float thickness) {
    Rng rng(12);
    const float hw = w * 0.5f, hd = d * 0.5f, ht = thickness * 0.5f;
    const Vector3 stone(0.7f, 0.68f, 0.7f);
    b.use(0);
    // The body stops 0.06 short of the top, where the tiles begin: at a thickness of 0.3 it spans
    // -0.15 to 0.09 and the tiles 0.09 to 0.15.
    box(b, {0.0f, -0.03f, 0.0f}, {hw, ht - 0.03f, hd},
        [&](const Vector3& n) { return shade(stone, n.y < 0 ? 0.5f : 0.8f); });
    constexpr int kTiles = 3;
    for (int j = 0; j < kTiles; ++j)
        for (int i = 0; i < kTiles; ++i) {
            const float x0 = -hw + 0.06f + (w - 0.12f) * static_cast<float>(i) / kTiles;
            const float z0 = -hd + 0.06f + (d - 0.12f) * static_cast<float>(j) / kTiles;
            // A half size of 0.48 of the pitch leaves a 4% joint between tiles.
            const Vector3 half((w - 0.12f) / kTiles * 0.48f, 0.03f, (d - 0.12f) / kTiles * 0.48f);
            // Dividing by 0.48 recovers the pitch, and half of that is the cell's middle. For w 3
            // the pitch is 0.96, and the first tile is centred at x -1.44 + 0.48 = -0.96.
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
            // The top ring has no jitter in radius or height, so it lies flat against the slab's
            // underside and inside its edges.
            const float r = k == 0 ? 1.0f : rng.range(0.8f, 1.15f);
            ring.emplace_back(std::cos(a) * hw * size[k] * r,
                              drop[k] + (k == 0 ? 0.0f : rng.range(-0.1f, 0.1f)),
                              std::sin(a) * hd * size[k] * r);
        }
        rings.push_back(ring);
    }
    // The tip is well below the last ring, which varies by only 0.1 round -ht - 1.0.
    const Vector3 tip(0.0f, -ht - 1.45f, 0.0f);
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < kAround; ++s) {
            const Vector3 a = rings[k][s], c = rings[k][(s + 1) % kAround];
            // Tilted downward because the rock narrows towards the tip, so its faces look out and
            // down.
            const Vector3 out = (a + c) * 0.5f + Vector3(0.0f, -0.5f, 0.0f);
            const Color colour = shade(Vector3(0.55f, 0.5f, 0.48f), rng.range(0.65f, 0.95f));
            // The first two rings are joined to the next by quads; the last has none below it and
            // closes to the tip.
            if (k + 1 < 3) {
                const Vector3 e = rings[k + 1][(s + 1) % kAround], f = rings[k + 1][s];
                b.facetQuad(a, c, e, f, colour, out);
            } else {
                b.facet(a, c, tip, colour, out);
            }
        }
    b.use(1);
    // The circle's rings sit at y 0.01 of their own, so this leaves them 0.005 above the tiles.
    b.setTransform(glm::translate(Matrix4x4(1.0f), Vector3(0.0f, ht - 0.005f, 0.0f)));
    // The smaller half size decides the radius, so the circle fits on an oblong platform too.
    addRuneCircle(b, std::min(hw, hd) * 0.72f, 6);
    b.setTransform(Matrix4x4(1.0f));
}

void addArch(Builder& b, float w, float h) {
    Rng rng(21);
    const Vector3 stone(0.52f, 0.52f, 0.56f);
    const float hw = w * 0.5f, ring = 0.24f;
    // The ring's outer radius is hw + ring, so its top comes out at `h`: for the defaults 3 - 1.2
    // - 0.24 = 1.56. The pillars need this to be positive.
    const float spring = h - hw - ring;  // where the arch leaves the pillars
    b.use(0);
    for (float side : {-1.0f, 1.0f}) {
        float y = 0.0f;
        // Stopping when 0.05 or less remains avoids sliver blocks and keeps the half height below,
        // block / 2 - 0.01, positive.
        while (y < spring - 0.05f) {
            const float block = std::min(rng.range(0.45f, 0.65f), spring - y);
            const float half = rng.range(0.23f, 0.27f);
            // The box is built round the origin and placed by the transform, so each block is
            // turned about its own middle by up to 0.08 radians.
            b.setTransform(placeAt({side * hw, y + block * 0.5f, 0.0f}, rng.range(-0.08f, 0.08f)));
            box(b, Vector3(0.0f), {half, block * 0.5f - 0.01f, half}, [&](const Vector3& n) {
                return shade(stone, (n.y > 0.5f ? 1.0f : 0.85f) * rng.range(0.85f, 1.0f));
            });
            y += block;
        }
    }
    // The arch stones are given in mesh coordinates and must not inherit the last block's
    // placement.
    b.setTransform(Matrix4x4(1.0f));
    constexpr int kStones = 9;
    for (int k = 0; k < kStones; ++k) {
        // Trimming 0.01 radians from both ends leaves a narrow joint between stones.
        const float a0 = kPi * static_cast<float>(k) / kStones + 0.01f,
                    a1 = kPi * static_cast<float>(k + 1) / kStones - 0.01f;
        // The negated cosine starts the arch at the pillar on -x and runs over the top to +x.
        const Vector3 d0(-std::cos(a0), std::sin(a0), 0.0f), d1(-std::cos(a1), std::sin(a1), 0.0f);
        const Vector3 c(0.0f, spring, 0.0f);
        // Stone 4, the middle of nine, is the keystone and stands 0.06 proud on the inside, the
        // outside and both faces.
        const float grow = k == kStones / 2 ? 0.06f : 0.0f;
        const Vector3 i0 = c + d0 * (hw - ring - grow), o0 = c + d0 * (hw + ring + grow);
        const Vector3 i1 = c + d1 * (hw - ring - grow), o1 = c + d1 * (hw + ring + grow);
        const Vector3 zf(0.0f, 0.0f, -0.25f - grow), zb(0.0f, 0.0f, 0.25f + grow);
        const Color face = shade(stone, rng.range(0.8f, 1.0f));
        b.facetQuad(i0 + zf, o0 + zf, o1 + zf, i1 + zf, face, {0, 0, -1});
        b.facetQuad(i0 + zb, o0 + zb, o1 + zb, i1 + zb, face, {0, 0, 1});
        b.facetQuad(o0 + zf, o1 + zf, o1 + zb, o0 + zb, shade(stone, 0.95f), (d0 + d1));
        b.facetQuad(i0 + zf, i1 + zf, i1 + zb, i0 + zb, shade(stone, 0.6f), -(d0 + d1));
        // The two end faces look along the arch, at right angles to their radius: backwards here,
        // forwards for the one after.
        b.facetQuad(i0 + zf, o0 + zf, o0 + zb, i0 + zb, shade(stone, 0.7f),
                    Vector3(d0.y, -d0.x, 0.0f) * -1.0f);
        b.facetQuad(i1 + zf, o1 + zf, o1 + zb, i1 + zb, shade(stone, 0.7f), Vector3(d1.y, -d1.x, 0.0f));
    }
    b.use(1);
    // This height is the middle of the keystone, whose face is at z 0.31, so the glyph floats 0.01
    // in front. The second one reverses `u` to read the same from behind.
    strokes(b, glyph(2), {0.0f, h - ring, -0.32f}, {0.12f, 0, 0}, {0, 0.14f, 0}, 0.03f, {0, 0, -1});
    strokes(b, glyph(2), {0.0f, h - ring, 0.32f}, {-0.12f, 0, 0}, {0, 0.14f, 0}, 0.03f, {0, 0, 1});
    // The way through: a veil filling the opening, seen from both sides.
    b.use(2);
    // The outline goes along the ground from -x to +x, then back over the curve. Both parts use
    // the half width hw - 0.25, so the sides rise straight up to the curve.
    std::vector<Vector3> opening{{-hw + 0.25f, 0.0f, 0.0f}, {hw - 0.25f, 0.0f, 0.0f}};
    for (int k = 0; k <= 12; ++k) {
        const float a = kPi * static_cast<float>(k) / 12.0f;
        opening.emplace_back(std::cos(a) * (hw - ring - 0.01f), spring + std::sin(a) * (hw - ring - 0.01f),
                             0.0f);
    }
    const Vector3 middle(0.0f, spring * 0.6f, 0.0f);
    // The fan is made twice, with its own vertices and normals for each side, so the veil faces
    // both ways.
    for (float face : {-1.0f, 1.0f})
        for (std::size_t k = 0; k < opening.size(); ++k)
            b.facet(middle, opening[k], opening[(k + 1) % opening.size()], grey(1.0f), {0.0f, 0.0f, face});
}

// The key lies flat along z with its underside just above y 0: the loop's tube is 0.012 in radius
// round a centre at 0.014.
void addKey(Builder& b) {
    b.use(0);
    const Color gold = grey(1.0f);
    constexpr int kAround = 12;
    const Vector3 bow(0.0f, 0.014f, -0.1f);
    std::vector<Vector3> loop;
    // The last point repeats the first, at a full turn, which closes the tube into a ring.
    for (int k = 0; k <= kAround; ++k) {
        const float a = kTau * static_cast<float>(k) / kAround;
        loop.push_back(bow + Vector3(std::cos(a), 0.0f, std::sin(a)) * 0.045f);
    }
    tube(
        b, loop, std::vector<float>(loop.size(), 0.012f), 6,
        [&](float, const Vector3&, const Vector3&) { return gold; }, {}, false);
    // The shaft starts at z -0.05, inside the loop's tube, so the two join without a gap. The two
    // teeth below start at x 0, within the shaft.
    box(b, {0.0f, 0.014f, 0.05f}, {0.01f, 0.01f, 0.1f}, gold);
    box(b, {0.025f, 0.014f, 0.125f}, {0.025f, 0.008f, 0.012f}, gold);
    box(b, {0.02f, 0.014f, 0.095f}, {0.02f, 0.008f, 0.01f}, gold);
}

void addPadlock(Builder& b) {
    b.use(0);
    std::vector<Vector3> shackle;
    for (int k = 0; k <= 8; ++k) {
        const float a = kPi * static_cast<float>(k) / 8.0f;
        // The half circle's ends are at y 0.07, 0.01 below the body's top, so the shackle appears
        // to go into it.
        shackle.emplace_back(std::cos(a) * 0.055f, 0.07f + std::sin(a) * 0.07f, 0.0f);
    }
    tube(
        b, shackle, std::vector<float>(shackle.size(), 0.014f), 6,
        [](float, const Vector3&, const Vector3&) { return shade(kIron, 1.3f); }, {}, false);
    b.use(1);
    // The front and back get the full shade and the other faces 0.8 of it.
    box(b, {0.0f, 0.0f, 0.0f}, {0.09f, 0.08f, 0.04f},
        [](const Vector3& n) { return shade(kBrass, 0.8f + 0.2f * std::abs(n.z)); });
    // The dark keyhole stands 0.007 out of the face on -z, which makes that side the front.
    box(b, {0.0f, -0.01f, -0.043f}, {0.012f, 0.025f, 0.004f}, grey(0.08f));
}

}  // namespace

// The number after a name is its count of sub-meshes and must be greater than the highest index
// its function passes to use(). Every key a callback reads must appear in the defaults, because
// Params looks it up with at(), which throws when it is absent. No kind here lists coarser levels,
// so each is built once.
std::vector<MeshKind> propKinds() {
    return {
        {"Fragment", 1, {}, [](Builder& b, const Params&) { addFragment(b); }},
        {"Crystal", 1, {{"seed", 1}}, [](Builder& b, const Params& p) { addCrystal(b, p.seed()); }},
        {"ChestBody",
         2,
         {{"w", 0.9f}, {"h", 0.5f}, {"d", 0.6f}},
         [](Builder& b, const Params& p) { addChestBody(b, p["w"], p["h"], p["d"]); }},
        {"ChestLid",
         2,
         {{"w", 0.9f}, {"d", 0.6f}},
         [](Builder& b, const Params& p) { addChestLid(b, p["w"], p["d"]); }},
        {"Candle",
         2,
         {{"height", 0.5f}, {"radius", 0.06f}},
         [](Builder& b, const Params& p) { addCandle(b, p["height"], p["radius"]); }},
        {"Lantern", 2, {{"height", 2}}, [](Builder& b, const Params& p) { addLantern(b, p["height"]); }},
        {"RuneStone",
         2,
         {{"glyph", 0}},
         [](Builder& b, const Params& p) { addRuneStone(b, static_cast<int>(p["glyph"])); }},
        {"RuneCircle",
         1,
         {{"radius", 1}, {"glyphs", 8}},
         [](Builder& b, const Params& p) { addRuneCircle(b, p["radius"], p.count("glyphs")); }},
        {"Track", 2, {{"length", 2}}, [](Builder& b, const Params& p) { addTrack(b, p["length"]); }},
        {"Cart", 2, {{"seed", 1}}, [](Builder& b, const Params& p) { addCart(b, p.seed()); }},
        {"Platform",
         2,
         {{"w", 3}, {"d", 3}, {"thickness", 0.3f}},
         [](Builder& b, const Params& p) { addPlatform(b, p["w"], p["d"], p["thickness"]); }},
        {"Arch", 3, {{"w", 2.4f}, {"h", 3}}, [](Builder& b, const Params& p) { addArch(b, p["w"], p["h"]); }},
        {"Key", 1, {}, [](Builder& b, const Params&) { addKey(b); }},
        {"Padlock", 2, {}, [](Builder& b, const Params&) { addPadlock(b); }},
    };
}

}  // namespace content
