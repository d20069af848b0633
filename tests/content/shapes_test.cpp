// Shapes the generated meshes are made of: overlapping blobs leave out what lies inside one another, and a
// view from outside sees exactly the surface it saw with every facet drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "content/mesh_builder.h"
#include "content/shapes.h"
#include "support/case_name.h"

namespace yingling_test {
namespace {

using content::BlobShape;
using content::Builder;
using content::Color;
using content::Mesh;
using content::Vector3;

Color facetGrey(const Vector3&, const Vector3&) {
    return Color(0.5f, 0.5f, 0.5f, 1.0f);
}

// How far along the ray from `origin` (unit `direction`) the mesh's first triangle lies; none: nullopt.
std::optional<float> firstHit(const Mesh& mesh, const Vector3& origin, const Vector3& direction) {
    const auto& p = mesh.vertices();
    const auto& tris = mesh.triangles(0);
    std::optional<float> nearest;
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        const Vector3 a = p[tris[t]], e1 = p[tris[t + 1]] - a, e2 = p[tris[t + 2]] - a;
        const Vector3 h = glm::cross(direction, e2);
        const float det = glm::dot(e1, h);
        if (std::abs(det) < 1e-12f) continue;
        const Vector3 s = origin - a;
        const float u = glm::dot(s, h) / det;
        const Vector3 q = glm::cross(s, e1);
        const float v = glm::dot(direction, q) / det;
        const float along = glm::dot(e2, q) / det;
        if (u < 0.0f || v < 0.0f || u + v > 1.0f || along <= 0.0f) continue;
        if (!nearest || along < *nearest) nearest = along;
    }
    return nearest;
}

struct Heap {
    const char* name;
    std::vector<BlobShape> shapes;
    int leftOutAtLeastPerCent;  // of the facets every blob on its own would have
    int leftOutAtMostPerCent;
};

class OverlappingBlobs : public ::testing::TestWithParam<Heap> {};

TEST_P(OverlappingBlobs, LeaveOutOnlyWhatNoViewFromOutsideSees) {
    const Heap& heap = GetParam();
    Builder every(1), kept(1);
    for (const BlobShape& s : heap.shapes)
        content::blob(every, s.centre, s.radii, s.subdivisions, s.roughness, s.seed, facetGrey);
    content::blobs(kept, heap.shapes, facetGrey);
    const auto all = every.build("every facet"), some = kept.build("outer facets");
    const int before = all->triangleCount(), after = some->triangleCount();
    EXPECT_GE((before - after) * 100, before * heap.leftOutAtLeastPerCent) << before << " -> " << after;
    EXPECT_LE((before - after) * 100, before * heap.leftOutAtMostPerCent) << before << " -> " << after;

    // Rays from all round the heap, aimed at points spread through it, meet the same surface first.
    const Vector3 middle = all->bounds().center;
    const float reach = glm::length(all->bounds().extents) * 3.0f;
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / 400.0f;
        const float turn = 2.39996323f * static_cast<float>(i);  // the golden angle spreads them evenly
        const Vector3 from = middle + reach * Vector3(std::sqrt(1.0f - z * z) * std::cos(turn), z,
                                                      std::sqrt(1.0f - z * z) * std::sin(turn));
        const Vector3 aim = middle + all->bounds().extents * 0.8f *
                                         Vector3(std::sin(1.7f * static_cast<float>(i)),
                                                 std::cos(2.3f * static_cast<float>(i)),
                                                 std::sin(0.9f * static_cast<float>(i) + 1.0f));
        const Vector3 direction = glm::normalize(aim - from);
        const std::optional<float> seen = firstHit(*all, from, direction);
        const std::optional<float> seenNow = firstHit(*some, from, direction);
        ASSERT_EQ(seen.has_value(), seenNow.has_value()) << "ray " << i;
        if (!seen) continue;
        ++hits;
        EXPECT_FLOAT_EQ(*seen, *seenNow) << "ray " << i;
    }
    EXPECT_GT(hits, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, OverlappingBlobs,
    ::testing::Values(
        // Two crowns side by side, as on a limb and its bough: the faces between them go.
        Heap{"SideBySide",
             {{{0.0f, 0.0f, 0.0f}, {2.5f, 1.6f, 2.5f}, 2, 0.3f, 11},
              {{2.8f, 0.4f, 0.0f}, {2.2f, 1.4f, 2.2f}, 2, 0.3f, 12}},
             10,
             40},
        // Apart: nothing is hidden, nothing goes.
        Heap{"Apart",
             {{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1, 0.3f, 3},
              {{4.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1, 0.3f, 4}},
             0,
             0},
        // A small ball wholly within a large one goes altogether.
        Heap{"WithinAnother",
             {{{0.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 3.0f}, 1, 0.2f, 5},
              {{0.3f, 0.2f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1, 0.2f, 6}},
             50,
             50}),
    [](const ::testing::TestParamInfo<Heap>& info) { return testnames::caseName(info.param.name); });

}  // namespace
}  // namespace yingling_test
