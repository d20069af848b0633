// Which level of detail a piece of a mesh is drawn with: judged by how many pixels a metre spans at the
// piece's nearest point, from a camera's lens and image height. Distances and pixel counts are worked out by
// hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/detail_view.h"
#include "engine/render/mesh.h"
#include "support/case_name.h"
#include "support/log_lines.h"

namespace {

using engine::Bounds;
using engine::Mesh;
using engine::Vector3;
using engine::render::DetailView;

// A mesh of `triangles` triangles in a row along x, in `clusters` clusters of equal runs.
std::unique_ptr<Mesh> strip(const std::string& name, int triangles, int clusters = 0) {
    auto mesh = std::make_unique<Mesh>();
    mesh->setName(name);
    std::vector<Vector3> points;
    std::vector<std::uint32_t> indices;
    for (int t = 0; t < triangles; ++t) {
        const auto base = static_cast<std::uint32_t>(points.size());
        const float x = static_cast<float>(t);
        points.insert(points.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        indices.insert(indices.end(), {base, base + 1, base + 2});
    }
    mesh->setVertices(points);
    mesh->setTriangles(indices);
    mesh->recalculateBounds();
    if (clusters > 0) {
        std::vector<std::vector<int>> ends;
        for (int c = 1; c <= clusters; ++c) ends.push_back({3 * triangles * c / clusters});
        mesh->setClusters(ends);
    }
    return mesh;
}

// Full detail, then a level below 16 pixels a metre and one below 6.
class LevelsOfDetail : public ::testing::Test {
protected:
    void SetUp() override {
        mesh = strip("Tree", 8);
        mesh->addLevelOfDetail(strip("Tree middle", 4), 16.0f);
        mesh->addLevelOfDetail(strip("Tree far", 1), 6.0f);
    }
    std::unique_ptr<Mesh> mesh;
};

struct Seen {
    const char* name;
    DetailView view;
    Bounds box;
    int level;  // 0: the mesh itself
};

class LevelByDistance : public LevelsOfDetail, public ::testing::WithParamInterface<Seen> {};

TEST_P(LevelByDistance, TheCoarsestLevelWhoseThresholdLiesAboveThePixelsAMetreSpans) {
    const Seen c = GetParam();
    const Mesh* expected = c.level == 0 ? mesh.get() : mesh->levelsOfDetail()[c.level - 1].mesh.get();
    EXPECT_EQ(&mesh->levelOfDetail(c.view.pixelsPerMetreAt(c.box)), expected)
        << c.view.pixelsPerMetreAt(c.box) << " pixels a metre";
}

// 400 pixels a metre at 1 m: 16 at 25 m, 6 at 66.7 m. Boxes of 2 m a side unless said otherwise.
constexpr DetailView kEye{{0, 0, 0}, 400.0f, false};
INSTANTIATE_TEST_SUITE_P(
    Views, LevelByDistance,
    ::testing::Values(
        Seen{"near", kEye, {{0, 0, 11}, {1, 1, 1}}, 0},
        // The near face at exactly 25 m spans 16 pixels a metre: not fewer, so still full detail.
        Seen{"at the first switch", kEye, {{0, 0, 26}, {1, 1, 1}}, 0},
        Seen{"just past the first switch", kEye, {{0, 0, 26.5f}, {1, 1, 1}}, 1},
        Seen{"middle distance", kEye, {{0, 0, 41}, {1, 1, 1}}, 1},
        Seen{"far", kEye, {{0, 0, 101}, {1, 1, 1}}, 2},
        // Judged at the nearest point, not the centre: a forest 100 m deep whose edge is 10 m away.
        Seen{"a deep box with its near edge close", kEye, {{0, 0, 60}, {20, 5, 50}}, 0},
        Seen{"off to the side", kEye, {{30, 0, 30}, {1, 1, 1}}, 1},
        Seen{"the eye inside the box", kEye, {{0, 0, 0}, {100, 100, 100}}, 0},
        // Half the lens's pixels: the switches come at half the distance.
        Seen{"a smaller image", DetailView{{0, 0, 0}, 200.0f, false}, {{0, 0, 21}, {1, 1, 1}}, 1},
        // The eye elsewhere: 50 m behind a box at 10 m from the origin.
        Seen{"the eye moved back", DetailView{{0, 0, -50}, 400.0f, false}, {{0, 0, 11}, {1, 1, 1}}, 1},
        // An orthographic view spans the same pixels a metre at any distance.
        Seen{"orthographic, fine", DetailView{{0, 0, 0}, 20.0f, true}, {{0, 0, 500}, {1, 1, 1}}, 0},
        Seen{"orthographic, coarse", DetailView{{0, 0, 0}, 5.0f, true}, {{0, 0, 3}, {1, 1, 1}}, 2}),
    [](const auto& info) { return testnames::caseName(info.param.name); });

// A camera's lens and image: a 60 degree view into 720 pixels puts 360 / tan(30 degrees) = 623.5 pixels on
// a metre 1 m away; an orthographic one 5 m high either side of its middle, 72 pixels on every metre.
TEST(DetailViews, ComeFromTheCamerasLensAndTheImageItDrawsInto) {
    engine::Engine engine;
    engine.setSceneFactory([](const std::string& name) { return std::make_unique<engine::Scene>(name); });
    ASSERT_TRUE(engine.loadSceneNow("Lens"));
    engine::Camera& camera = engine.scene().createObject("Camera").addComponent<engine::Camera>();
    camera.fieldOfView = 60.0f;
    const DetailView perspective = DetailView::of(camera, {1, 2, 3}, 720);
    EXPECT_NEAR(perspective.pixelsPerMetre, 623.54f, 0.01f);
    EXPECT_FALSE(perspective.orthographic);
    EXPECT_EQ(perspective.eye, Vector3(1, 2, 3));
    EXPECT_NEAR(perspective.pixelsPerMetreAt({{1, 2, 13}, {0, 0, 0}}), 62.354f, 0.001f);

    camera.orthographic = true;
    camera.orthographicSize = 5.0f;
    const DetailView flat = DetailView::of(camera, {0, 0, 0}, 720);
    EXPECT_FLOAT_EQ(flat.pixelsPerMetre, 72.0f);
    EXPECT_FLOAT_EQ(flat.pixelsPerMetreAt({{0, 0, 400}, {1, 1, 1}}), 72.0f);
}

struct BadLevel {
    const char* name;
    int triangles;
    int clusters;
    int subMeshes;
    float below;
};

class LevelsOfDetailRefuse : public ::testing::TestWithParam<BadLevel> {};

TEST_P(LevelsOfDetailRefuse, ALevelThatDoesNotStandInForTheMesh) {
    const BadLevel c = GetParam();
    std::unique_ptr<Mesh> mesh = strip("Forest", 8, 4);
    mesh->addLevelOfDetail(strip("Forest middle", 4, 4), 16.0f);
    std::unique_ptr<Mesh> bad = strip("Forest bad", c.triangles, c.clusters);
    if (c.subMeshes > 1) bad->setSubMeshCount(c.subMeshes);
    engine::Log::setEcho(false);
    const std::size_t before = testlog::mark();
    mesh->addLevelOfDetail(std::move(bad), c.below);
    ASSERT_TRUE(testlog::wroteOneLineHolding("level of detail 2 refused", before));
    ASSERT_EQ(mesh->levelsOfDetail().size(), 1u);
    EXPECT_EQ(&mesh->levelOfDetail(1.0f), mesh->levelsOfDetail()[0].mesh.get());
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelsOfDetailRefuse,
                         ::testing::Values(BadLevel{"other clusters", 4, 2, 1, 6.0f},
                                           BadLevel{"no clusters", 4, 0, 1, 6.0f},
                                           BadLevel{"other sub-meshes", 4, 0, 2, 6.0f},
                                           BadLevel{"a threshold above the previous", 4, 4, 1, 20.0f},
                                           BadLevel{"the previous threshold again", 4, 4, 1, 16.0f},
                                           BadLevel{"no threshold", 4, 4, 1, 0.0f}),
                         [](const auto& info) { return testnames::caseName(info.param.name); });

// A copy has its own levels; new triangles drop them, as they drop the clusters they stood in for, and so do
// new vertices (a tube light stretches its copy of the capsule: its coarser capsules would not be).
TEST_F(LevelsOfDetail, GoWithCopiesAndGoWithANewShape) {
    const std::unique_ptr<Mesh> copy = mesh->clone();
    ASSERT_EQ(copy->levelsOfDetail().size(), 2u);
    EXPECT_NE(copy->levelsOfDetail()[1].mesh.get(), mesh->levelsOfDetail()[1].mesh.get());
    EXPECT_EQ(copy->levelOfDetail(1.0f).triangles(), mesh->levelsOfDetail()[1].mesh->triangles());
    EXPECT_EQ(copy->levelsOfDetail()[0].belowPixelsPerMetre, 16.0f);

    const std::uint32_t one[] = {0, 1, 2};
    mesh->setTriangles(one);
    EXPECT_TRUE(mesh->levelsOfDetail().empty());
    EXPECT_EQ(&mesh->levelOfDetail(1.0f), mesh.get());

    std::vector<Vector3> stretched = copy->vertices();
    for (Vector3& v : stretched) v.y *= 10.0f;
    copy->setVertices(stretched);
    EXPECT_TRUE(copy->levelsOfDetail().empty());
    EXPECT_EQ(&copy->levelOfDetail(1.0f), copy.get());
}

// The round primitives come coarser where they are small on screen: fewer rings and segments of the same
// ball or capsule, filling nearly the same box.
TEST(RoundPrimitives, HaveCoarserLevelsOfTheSameShapeInFewerTriangles) {
    for (const engine::PrimitiveType type : {engine::PrimitiveType::Sphere, engine::PrimitiveType::Capsule}) {
        Mesh& mesh = *Mesh::primitive(type);
        ASSERT_EQ(mesh.levelsOfDetail().size(), 2u) << mesh.name();
        const Mesh* finer = &mesh;
        for (const engine::LevelOfDetail& level : mesh.levelsOfDetail()) {
            EXPECT_LT(level.mesh->triangles().size() * 2, finer->triangles().size()) << mesh.name();
            // Polygons inscribed in the full shape's circles, ten sides at the least.
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_LE(level.mesh->bounds().extents[axis], mesh.bounds().extents[axis] + 1e-6f)
                    << mesh.name();
                EXPECT_GE(level.mesh->bounds().extents[axis], mesh.bounds().extents[axis] * 0.95f)
                    << mesh.name();
            }
            EXPECT_LT(glm::length(level.mesh->bounds().center - mesh.bounds().center), 1e-5f) << mesh.name();
            finer = level.mesh.get();
        }
    }
}
}  // namespace
