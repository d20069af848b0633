// A mesh in clusters is culled cluster by cluster: what is out of the camera's view is not drawn, what is
// in it is, and neighbouring clusters in view share a draw; far off, a forest is drawn with its coarser
// levels of detail. Rendered on llvmpipe.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh_generators.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/pipeline.h"
#include "engine/render/render_callbacks.h"
#include "render_fixture.h"
#include "support/case_name.h"

namespace yingling_test {
namespace {

using namespace engine;

// Counts how often the camera is about to draw its object.
class WillRenderCounter : public Component, public RenderCallbacks {
public:
    int calls = 0;
    void onWillRenderObject() override { ++calls; }
};

// Three emissive squares 2 wide, one cluster each, facing the origin: cluster 0 at (-3, 0, 10), cluster 1
// behind the origin at (0, 0, -10), cluster 2 at (3, 0, 10). A camera at the origin (60 degrees, square
// image: 5.77 either side at depth 10) looking along +z sees clusters 0 and 2, turned round it sees 1.
class ClusterCulling : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        std::vector<Vector3> points;
        std::vector<std::uint32_t> triangles;
        for (const float x : {-3.0f, 0.0f, 3.0f}) {
            const float z = x == 0.0f ? -10.0f : 10.0f;
            const auto base = static_cast<std::uint32_t>(points.size());
            // Wound to face the origin.
            const float side = z > 0.0f ? 1.0f : -1.0f;
            points.insert(points.end(),
                          {{x - side, -1, z}, {x - side, 1, z}, {x + side, 1, z}, {x + side, -1, z}});
            triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        m_mesh.setVertices(points);
        m_mesh.setTriangles(triangles);
        m_mesh.recalculateBounds();
        m_mesh.setClusters({{6}, {12}, {18}});

        m_material = std::make_unique<Material>(Shader::find("Standard"));
        m_material->setColor("_Color", Color(0, 0, 0, 1));
        m_material->setColor("_EmissionColor", Color(0.5f, 0.5f, 0.5f, 1));
        GameObject& object = scene().createObject("Squares");
        object.addComponent<MeshFilter>().setSharedMesh(&m_mesh);
        object.addComponent<MeshRenderer>().setSharedMaterial(m_material.get());
        m_counter = &object.addComponent<WillRenderCounter>();
    }

    Mesh m_mesh;
    std::unique_ptr<Material> m_material;
    WillRenderCounter* m_counter = nullptr;
};

struct ViewCase {
    const char* name;
    float yaw;
    int draws;      // runs of neighbouring clusters in view
    int triangles;  // two a square in view
    int willRenderCalls;
    std::vector<std::pair<int, int>> lit;    // pixels showing a square
    std::vector<std::pair<int, int>> black;  // pixels showing nothing
};

class ClusterViews : public ClusterCulling, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ClusterViews, OnlyTheClustersInViewAreDrawn) {
    const ViewCase c = GetParam();
    addCamera({0, 0, 0}, {0, c.yaw, 0});
    render::stats() = {};
    renderer().renderFrame();
    EXPECT_EQ(render::stats().draws, c.draws);
    EXPECT_EQ(render::stats().triangles, c.triangles);
    EXPECT_EQ(m_counter->calls, c.willRenderCalls);
    for (const auto& [x, y] : c.lit) EXPECT_EQ(pixel(x, y).r, srgbByte(0.5f)) << "pixel " << x << "," << y;
    for (const auto& [x, y] : c.black) EXPECT_EQ(pixel(x, y).r, 0) << "pixel " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Views, ClusterViews,
    ::testing::Values(
        // Squares at x = -3 and 3, depth 10: pixels 16 -+ 8.3, 5.5 wide.
        ViewCase{"the two ahead, the one behind left out", 0.0f, 2, 4, 1, {{8, 16}, {24, 16}}, {{16, 16}}},
        ViewCase{"turned round to the one behind", 180.0f, 1, 2, 1, {{16, 16}}, {{4, 16}, {28, 16}}},
        // Turned 25 degrees left: square 0 from 3.2 to 13.7 degrees right of the centre (pixels 17.5 to
        // 22.8), square 2 at least 36 degrees off, past the image's 30.
        ViewCase{"turned to one of the two", -25.0f, 1, 2, 1, {{20, 16}}, {{16, 16}, {30, 16}}},
        ViewCase{"looking away from all", 90.0f, 0, 0, 0, {}, {{16, 16}}}),
    [](const auto& info) { return testnames::caseName(info.param.name); });

// From far behind, all three are in view and drawn in one run.
TEST_F(ClusterCulling, NeighbouringClustersInViewShareOneDraw) {
    addCamera({0, 0, -40}, {0, 0, 0}).farClipPlane = 200.0f;
    render::stats() = {};
    renderer().renderFrame();
    EXPECT_EQ(render::stats().draws, 1);
    EXPECT_EQ(render::stats().triangles, 6);
}

// The same triangles in the same clusters, without the coarser levels: setting triangles drops both.
std::unique_ptr<Mesh> withoutLevels(const Mesh& mesh) {
    std::unique_ptr<Mesh> plain = mesh.clone();
    std::vector<std::vector<int>> ends;
    for (const MeshCluster& cluster : mesh.clusters()) ends.push_back(cluster.indexEnd);
    for (int s = 0; s < plain->subMeshCount(); ++s) {
        const std::vector<std::uint32_t> tris = plain->triangles(s);
        plain->setTriangles(tris, s);
    }
    plain->setClusters(ends);
    return plain;
}

// A forest seen from inside: what is behind the camera is not drawn, what is in front is (all of it at full
// detail, which this small image would not draw it with).
TEST_F(RenderTest, AForestSeenFromInsideDrawsTheTreesInFront) {
    std::string error;
    std::unique_ptr<Mesh> generated = MeshGenerators::generate("Forest:seed=7,w=60,d=60,count=60", error);
    ASSERT_TRUE(generated) << error;
    const std::unique_ptr<Mesh> forest = withoutLevels(*generated);
    ASSERT_GT(forest->clusters().size(), 4u);
    ASSERT_TRUE(forest->levelsOfDetail().empty());
    const long total = forest->triangleCount();
    Material bark(Shader::find("Standard"));
    GameObject& object = scene().createObject("Forest");
    object.addComponent<MeshFilter>().setSharedMesh(forest.get());
    object.addComponent<MeshRenderer>().materials = {Ref<Material>(&bark)};

    // Four views a quarter turn apart, each 100 degrees wide, take in the whole forest between them.
    Camera& camera = addCamera({0, 1.7f, 0});
    camera.farClipPlane = 200.0f;
    camera.fieldOfView = 100.0f;
    long drawn = 0;
    for (const float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        camera.transform().setEulerAngles({0, yaw, 0});
        render::stats() = {};
        renderer().renderFrame();
        EXPECT_GT(render::stats().triangles, 0) << "yaw " << yaw;
        EXPECT_LT(render::stats().triangles, total * 3 / 4) << "yaw " << yaw;
        drawn += render::stats().triangles;
    }
    EXPECT_GE(drawn, total);
}

// A small forest in two rows of clusters seen whole from the middle distance and from far off, in a
// 1280 x 720 image through 60 degrees (623.5 pixels a metre 1 m away): 35 m from its middle its clusters
// begin 27 to 37.9 m away, where a metre spans 23.1 to 16.5 pixels, so every cluster is drawn with the middle
// level; 200 m away, 3.2 or fewer, with the farthest level (metres of the mesh: scaled up, it spans more
// pixels a metre). Close up it is drawn as it is, to the pixel.
class ForestLevels : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        renderer().setSize(1280, 720);
        std::string error;
        m_forest = MeshGenerators::generate("Forest:seed=7,w=12,d=12,count=8", error);
        ASSERT_TRUE(m_forest) << error;
        ASSERT_GT(m_forest->clusters().size(), 1u);
        ASSERT_EQ(m_forest->levelsOfDetail().size(), 3u);
        m_material = std::make_unique<Material>(Shader::find("Standard"));
        m_material->setColor("_EmissionColor", Color(0.5f, 0.5f, 0.5f, 1));
        m_object = &scene().createObject("Forest");
        m_object->addComponent<MeshFilter>().setSharedMesh(m_forest.get());
        m_object->addComponent<MeshRenderer>().setSharedMaterial(m_material.get());
        m_camera = &addCamera({0, 3, -10});
        m_camera->farClipPlane = 1000.0f;
    }
    // Triangles drawn with the camera `distance` in front of the forest's middle, 3 m up.
    long trianglesFrom(float distance) {
        m_camera->transform().setPosition({0, 3, -distance});
        render::stats() = {};
        renderer().renderFrame();
        return render::stats().triangles;
    }

    std::unique_ptr<Mesh> m_forest;
    std::unique_ptr<Material> m_material;
    GameObject* m_object = nullptr;
    Camera* m_camera = nullptr;
};

TEST_F(ForestLevels, AFarForestDrawsFewerTrianglesThanANearOne) {
    const long middle = trianglesFrom(35.0f), far = trianglesFrom(200.0f);
    EXPECT_EQ(middle, m_forest->levelsOfDetail()[0].mesh->triangleCount());
    EXPECT_EQ(far, m_forest->levelsOfDetail()[2].mesh->triangleCount());
    EXPECT_LT(middle, long{m_forest->triangleCount()} * 3 / 4);
    EXPECT_LT(far, middle / 2);
    // Four times as large, its trees are drawn from 140 m as finely as they were from 35.
    m_object->transform().setLocalScale(Vector3(4.0f));
    EXPECT_EQ(trianglesFrom(140.0f), middle);
}

TEST_F(ForestLevels, CloseUpThePictureIsTheFullMesh) {
    renderer().renderFrame();
    const std::vector<std::uint8_t> withLevels = renderer().readFrame();

    const std::unique_ptr<Mesh> plain = withoutLevels(*m_forest);
    m_object->getComponent<MeshFilter>()->setSharedMesh(plain.get());
    renderer().renderFrame();
    const std::vector<std::uint8_t> without = renderer().readFrame();
    EXPECT_GT(std::count_if(without.begin(), without.end(), [](std::uint8_t v) { return v > 0; }), 10000);
    EXPECT_TRUE(withLevels == without) << "the forest close up no longer looks as its full mesh";
}

}  // namespace
}  // namespace yingling_test
