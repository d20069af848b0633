// What culling decides from: a box against a camera's frustum, and a mesh split into clusters that are
// culled one by one. Boxes and index runs are worked out by hand.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/frustum.h"
#include "engine/render/mesh.h"
#include "support/case_name.h"
#include "support/log_lines.h"

namespace {

using engine::Bounds;
using engine::Matrix4x4;
using engine::Mesh;
using engine::Vector3;
using engine::render::Frustum;

// A camera at the origin looking down -z: 90 degrees each way (so at depth d the view spans -d..d in x and
// y), from 1 to 100; or an orthographic one of the same depths spanning -10..10 in x and y.
Matrix4x4 projection(bool orthographic) {
    return orthographic ? glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, 1.0f, 100.0f)
                        : glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
}

struct BoxCase {
    const char* name;
    bool orthographic;
    Bounds box;
    bool seen;
};

class FrustumSees : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FrustumSees, BoxesThatMeetTheViewAndNoOthers) {
    const BoxCase c = GetParam();
    EXPECT_EQ(Frustum(projection(c.orthographic)).sees(c.box), c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, FrustumSees,
    ::testing::Values(
        BoxCase{"ahead", false, {{0, 0, -10}, {1, 1, 1}}, true},
        BoxCase{"behind the eye", false, {{0, 0, 10}, {1, 1, 1}}, false},
        BoxCase{"between the eye and the near plane", false, {{0, 0, -0.5f}, {0.2f, 0.2f, 0.2f}}, false},
        BoxCase{"across the near plane", false, {{0, 0, -1}, {0.2f, 0.2f, 0.2f}}, true},
        BoxCase{"past the far plane", false, {{0, 0, -110}, {5, 5, 5}}, false},
        BoxCase{"across the far plane", false, {{0, 0, -102}, {5, 5, 5}}, true},
        // At depth d the view's left edge is x = -d: a box from depth 9 to 11 is out left of x = -11.
        BoxCase{"left of the view", false, {{-12.5f, 0, -10}, {1, 1, 1}}, false},
        BoxCase{"across the left edge", false, {{-10.5f, 0, -10}, {1, 1, 1}}, true},
        BoxCase{"above the view", false, {{0, 12.5f, -10}, {1, 1, 1}}, false},
        BoxCase{"below the view", false, {{0, -12.5f, -10}, {1, 1, 1}}, false},
        BoxCase{"around the eye", false, {{0, 0, 0}, {50, 50, 50}}, true},
        BoxCase{"thin and across the whole view", false, {{0, 0, -50}, {500, 0.01f, 0.01f}}, true},
        BoxCase{"ortho ahead", true, {{9, 9, -50}, {0.5f, 0.5f, 0.5f}}, true},
        BoxCase{"ortho right of the view", true, {{10.6f, 0, -50}, {0.5f, 0.5f, 0.5f}}, false},
        BoxCase{"ortho across the top edge", true, {{0, 10.4f, -50}, {0.5f, 0.5f, 0.5f}}, true},
        BoxCase{"ortho before the near plane", true, {{0, 0, -0.2f}, {0.5f, 0.5f, 0.5f}}, false}),
    [](const auto& info) { return testnames::caseName(info.param.name); });

// The frustum follows a camera moved and turned: the same box ahead of it, then behind it.
TEST(Frustum, FollowsTheViewMatrix) {
    const Bounds box{{20, 0, 0}, {1, 1, 1}};
    const Matrix4x4 lookingAtIt = glm::lookAt(Vector3(10, 0, 0), Vector3(20, 0, 0), Vector3(0, 1, 0));
    const Matrix4x4 lookingAway = glm::lookAt(Vector3(10, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0));
    EXPECT_TRUE(Frustum(projection(false) * lookingAtIt).sees(box));
    EXPECT_FALSE(Frustum(projection(false) * lookingAway).sees(box));
}

// Two sub-meshes; three clusters, the middle one without triangles of sub-mesh 1:
//   cluster 0: sub-mesh 0 triangle (0,1,2)           around x 0..1
//   cluster 1: sub-mesh 0 triangle (3,4,5)           around x 10..11
//   cluster 2: sub-mesh 0 triangle (6,7,8) and sub-mesh 1 triangles (6,7,8), (0,1,2)
class ClusteredMesh : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<Vector3> points = {{0, 0, 0},  {1, 0, 0},  {0, 1, 0},  {10, 0, 0}, {11, 0, 0},
                                             {10, 1, 0}, {20, 0, 5}, {21, 0, 5}, {20, 2, 5}};
        mesh.setVertices(points);
        mesh.setSubMeshCount(2);
        const std::uint32_t first[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        const std::uint32_t second[] = {6, 7, 8, 0, 1, 2};
        mesh.setTriangles(first, 0);
        mesh.setTriangles(second, 1);
        mesh.recalculateBounds();
    }
    void split() { mesh.setClusters({{3, 0}, {6, 0}, {9, 6}}); }
    Mesh mesh;
};

TEST_F(ClusteredMesh, EachClusterIsBoundedByTheVerticesItsTrianglesUse) {
    split();
    ASSERT_EQ(mesh.clusters().size(), 3u);
    const Bounds expected[] = {Bounds::fromMinMax({0, 0, 0}, {1, 1, 0}),
                               Bounds::fromMinMax({10, 0, 0}, {11, 1, 0}),
                               Bounds::fromMinMax({0, 0, 0}, {21, 2, 5})};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(mesh.clusters()[c].bounds.min(), expected[c].min()) << "cluster " << c;
        EXPECT_EQ(mesh.clusters()[c].bounds.max(), expected[c].max()) << "cluster " << c;
    }
    // Moving vertices and recalculating moves the clusters' bounds with them.
    std::vector<Vector3> moved = mesh.vertices();
    moved[4] = {15, 0, 0};
    mesh.setVertices(moved);
    mesh.recalculateBounds();
    EXPECT_EQ(mesh.clusters()[1].bounds.max(), Vector3(15, 1, 0));
}

TEST_F(ClusteredMesh, RunsOfClustersAreRangesOfTheSharedIndexBuffer) {
    split();
    struct Run {
        int subMesh, first, count;
        engine::IndexRange expected;  // sub-mesh 1 starts at index 9 of the shared buffer
    };
    const Run runs[] = {{0, 0, 1, {0, 3}}, {0, 1, 1, {3, 3}}, {0, 1, 2, {3, 6}},
                        {0, 0, 3, {0, 9}}, {1, 0, 2, {9, 0}}, {1, 2, 1, {9, 6}},
                        {1, 1, 2, {9, 6}}, {0, 0, 0, {0, 9}}, {1, 0, 0, {9, 6}}};
    for (const Run& r : runs) {
        const engine::IndexRange got = mesh.indexRange(r.subMesh, r.first, r.count);
        EXPECT_EQ(got.first, r.expected.first) << r.subMesh << ": " << r.first << " +" << r.count;
        EXPECT_EQ(got.count, r.expected.count) << r.subMesh << ": " << r.first << " +" << r.count;
    }
}

TEST_F(ClusteredMesh, NewTrianglesDropTheClusters) {
    split();
    const std::uint32_t one[] = {0, 1, 2};
    mesh.setTriangles(one, 0);
    EXPECT_TRUE(mesh.clusters().empty());
    EXPECT_EQ(mesh.indexRange(1, 0, 1).count, 6);
}

struct BadSplit {
    const char* name;
    std::vector<std::vector<int>> ends;
};

class ClusteredMeshRefuses : public ClusteredMesh, public ::testing::WithParamInterface<BadSplit> {};

TEST_P(ClusteredMeshRefuses, ASplitThatDoesNotFitTheTriangles) {
    split();
    engine::Log::setEcho(false);
    const std::size_t before = testlog::mark();
    mesh.setClusters(GetParam().ends);
    ASSERT_TRUE(testlog::wroteOneLineHolding("clusters refused", before));
    // The clusters it had stay.
    EXPECT_EQ(mesh.clusters().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Splits, ClusteredMeshRefuses,
                         ::testing::Values(BadSplit{"a run missing", {{3}, {9}}},
                                           BadSplit{"running backwards", {{6, 0}, {3, 0}, {9, 6}}},
                                           BadSplit{"short of the end", {{3, 0}, {6, 3}}},
                                           BadSplit{"past the end", {{3, 0}, {12, 6}}},
                                           BadSplit{"through a triangle", {{4, 0}, {9, 6}}}),
                         [](const auto& info) { return testnames::caseName(info.param.name); });

}  // namespace
