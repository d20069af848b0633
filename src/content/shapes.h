#pragma once
// Shapes that generated meshes are put together from: tubes (trunks, limbs, rails), lumpy blobs (crowns,
// rocks), boxes and solids of revolution. Each adds to the builder's current sub-mesh, through its transform.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "content/mesh_builder.h"

namespace content {

// The colour of a point on a tube: `along` runs 0..1 from the first ring to the last, `centre` is its ring's
// centre and `around` the point's outward direction.
using TubeColour = std::function<Color(float along, const Vector3& centre, const Vector3& around)>;
// A radius factor for a point on a tube (flutes, hollows); 1 leaves the ring round.
using TubeShape = std::function<float(float along, const Vector3& centre, const Vector3& around)>;

// A smooth generalised cylinder through `path` with a radius per point, closed by a short cone at the end.
void tube(Builder& b, const std::vector<Vector3>& path, const std::vector<float>& radii, int segments,
          const TubeColour& colour, const TubeShape& shape = {}, bool closeEnd = true);
// A tube through a few points, its radius running linearly from `from` to `to`.
void limb(Builder& b, const std::vector<Vector3>& path, float from, float to, int segments,
          const TubeColour& colour, bool closeEnd = true);

struct Icosphere {
    std::vector<Vector3> vertices;
    std::vector<std::array<std::uint32_t, 3>> faces;
};
const Icosphere& icosphere(int subdivisions);

// The colour of a blob's facet from its outward normal and its centre (relative to the blob's centre).
using FacetColour = std::function<Color(const Vector3& normal, const Vector3& offset)>;

// A lumpy flat-shaded ball: an icosphere of `radii` pushed in and out by noise. `reshape` may move each
// displaced vertex (offsets from the centre) once more, `choose` picks a facet's sub-mesh. Below 1, `keep`
// is the share of the facets kept, the ball simplified to that many where it loses the least of its shape
// (for a coarser level of detail of the same ball).
void blob(Builder& b, const Vector3& centre, const Vector3& radii, int subdivisions, float roughness,
          int seed, const FacetColour& colour, const std::function<Vector3(Vector3)>& reshape = {},
          const std::function<int(const Vector3& normal)>& choose = {}, float keep = 1.0f);

// The share of a blob's facets (its `keep`) that a small thing's level of detail keeps: all of them for the
// full shape, then half and a quarter for its two coarser levels.
float smallThingShare(const Builder& b);

// Where one of several overlapping blobs sits and how it is shaped, as blob() takes it.
struct BlobShape {
    Vector3 centre;
    Vector3 radii;
    int subdivisions;
    float roughness;
    int seed;
};
// Blobs that overlap (a crown of foliage, a bush), each as blob() makes it, leaving out every facet that lies
// wholly inside another of them: no view from outside the heap can see it.
void blobs(Builder& b, const std::vector<BlobShape>& shapes, const FacetColour& colour, float keep = 1.0f);

// An axis-aligned box around `centre` (in the builder's frame) with a colour per face.
void box(Builder& b, const Vector3& centre, const Vector3& half,
         const std::function<Color(const Vector3&)>& colour);
void box(Builder& b, const Vector3& centre, const Vector3& half, const Color& colour);

// A solid of revolution about y from a profile of (radius, height) points, flat-shaded, bottom to top.
void lathe(Builder& b, const Vector3& centre, const std::vector<Vector2>& profile, int segments,
           const std::function<Color(float height, const Vector3& normal)>& colour);

}  // namespace content
