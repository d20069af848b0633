/*
 * Builds two figure meshes, each from a profile of radius and height pairs that lathe turns about
 * the vertical axis. The robe scales with the height and radius in its parameters, while the swirl
 * has a fixed size.
 */
#include "content/figures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "content/noise.h"
#include "content/shapes.h"

namespace content {

namespace {

// A long robe with hanging sleeves, centred on its height: a figure's body under a separate head.
void addRobe(Builder& b, float height, float radius) {
    b.use(0);
    // y0 sets the hem half the height below the origin, so a robe of height 1 spans -0.5 to 0.5.
    const float h = height, r = radius, y0 = -height * 0.5f;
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
    // The side mirrors x; at height 1 each sleeve falls from y 0.36 to -0.04 while bending towards
    // +z.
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
    // The profile starts and ends at radius 0, which closes both ends; unlike the robe, it stands
    // on y 0.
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

}  // namespace

std::vector<MeshKind> figureKinds() {
    return {
        {"Swirl", 1, {}, [](Builder& b, const Params&) { addSwirl(b); }},
        {"Robe",
         1,
         {{"height", 1}, {"radius", 0.3f}},
         [](Builder& b, const Params& p) { addRobe(b, p["height"], p["radius"]); }},
    };
}

}  // namespace content
