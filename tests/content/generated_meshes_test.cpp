// Generated level-art meshes: well formed and facing out (the renderer culls back faces, so a face wound the
// wrong way is a hole), the same for the same name, parameters checked, and the ground the player walks on
// exactly where the scenes' colliders are.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/render/assets.h"
#include "engine/render/mesh_generators.h"

namespace yingling_test {
namespace {

using engine::Mesh;
using engine::MeshGenerators;
using engine::Vector3;

std::unique_ptr<Mesh> generate(const std::string& name) {
    std::string error;
    auto mesh = MeshGenerators::generate(name, error);
    EXPECT_TRUE(error.empty()) << name << ": " << error;
    return mesh;
}

struct Kind {
    const char* name;
    int subMeshes;
    bool twoSided;  // sheets for a two-sided material, normals bent toward the sky past a bent blade's face
    bool closed = false;  // a solid whose faces enclose it: wound outward, it encloses a positive volume
};

class EveryKind : public ::testing::TestWithParam<Kind> {};

void expectWellFormedAndFacingOut(const Kind& kind, const Mesh& mesh) {
    const std::string name = mesh.name();
    ASSERT_EQ(mesh.subMeshCount(), kind.subMeshes) << name;
    const auto& p = mesh.vertices();
    const auto& n = mesh.normals();
    ASSERT_FALSE(p.empty());
    for (std::size_t i = 0; i < p.size(); ++i) {
        ASSERT_TRUE(std::isfinite(p[i].x) && std::isfinite(p[i].y) && std::isfinite(p[i].z)) << name;
        ASSERT_NEAR(glm::length(n[i]), 1.0f, 1e-3f) << name << " vertex " << i;
    }
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& tris = mesh.triangles(s);
        EXPECT_FALSE(tris.empty()) << name << " sub-mesh " << s;
        ASSERT_EQ(tris.size() % 3, 0u);
        int inward = 0;
        for (std::size_t t = 0; t < tris.size(); t += 3) {
            ASSERT_LT(std::max({tris[t], tris[t + 1], tris[t + 2]}), p.size()) << name;
            const Vector3 a = p[tris[t]], b = p[tris[t + 1]], c = p[tris[t + 2]];
            const Vector3 face = glm::cross(b - a, c - a);
            const Vector3 shading = n[tris[t]] + n[tris[t + 1]] + n[tris[t + 2]];
            if (glm::dot(face, shading) < 0.0f) ++inward;
        }
        if (!kind.twoSided) {
            EXPECT_EQ(inward, 0) << name << " sub-mesh " << s << " has faces wound inward";
        }
    }
    if (kind.closed) {
        double volume = 0.0;
        for (int s = 0; s < mesh.subMeshCount(); ++s) {
            const auto& tris = mesh.triangles(s);
            for (std::size_t t = 0; t < tris.size(); t += 3)
                volume += glm::dot(p[tris[t]], glm::cross(p[tris[t + 1]], p[tris[t + 2]])) / 6.0;
        }
        EXPECT_GT(volume, 0.0) << name << " is wound inside out";
    }
    const engine::Bounds& bounds = mesh.bounds();
    EXPECT_GT(bounds.extents.x + bounds.extents.y + bounds.extents.z, 0.0f) << name;
}

// Every level of detail a kind has, as well as the full mesh.
TEST_P(EveryKind, IsWellFormedAndFacesOut) {
    const Kind kind = GetParam();
    const auto mesh = generate(kind.name);
    ASSERT_NE(mesh, nullptr) << kind.name;
    expectWellFormedAndFacingOut(kind, *mesh);
    for (const engine::LevelOfDetail& level : mesh->levelsOfDetail())
        expectWellFormedAndFacingOut(kind, *level.mesh);
}

INSTANTIATE_TEST_SUITE_P(
    Generators, EveryKind,
    ::testing::Values(Kind{"Pine", 2, false}, Kind{"Oak:4", 2, false}, Kind{"DeadTree:2", 1, false},
                      Kind{"AncientTree", 3, false}, Kind{"Forest:seed=3,w=20,d=10,count=8", 3, false},
                      Kind{"Rock:5", 2, false, true}, Kind{"Bush:2", 1, false, true},
                      Kind{"GrassPatch:count=5", 1, true}, Kind{"Mushrooms:seed=3,count=3", 2, false},
                      Kind{"Log", 2, false}, Kind{"Valley:size=40,flat=10,res=16", 1, false},
                      Kind{"Island:w=6,d=4,depth=5", 2, false}, Kind{"Fragment", 1, false, true},
                      Kind{"Crystal:2", 1, false}, Kind{"ChestBody", 2, false, true},
                      Kind{"ChestLid", 2, false}, Kind{"Candle", 2, false}, Kind{"Lantern", 2, false},
                      Kind{"RuneStone:glyph=2", 2, false}, Kind{"RuneCircle:glyphs=5", 1, false},
                      Kind{"Track", 2, false}, Kind{"Cart", 2, false}, Kind{"Platform", 2, false, true},
                      Kind{"Arch", 3, false}, Kind{"Key", 1, false}, Kind{"Padlock", 2, false},
                      Kind{"Swirl", 1, false, true}, Kind{"Robe", 1, false}),
    [](const ::testing::TestParamInfo<Kind>& info) {
        std::string name = info.param.name;
        return name.substr(0, name.find(':'));
    });

TEST(GeneratedMeshes, TheSameNameGivesTheSameMeshAndTheSeedVariesIt) {
    const auto a = generate("Pine:seed=7,height=8"), b = generate("Pine:seed=7,height=8");
    const auto bare = generate("Pine:7,height=8"), other = generate("Pine:seed=8,height=8");
    ASSERT_TRUE(a && b && bare && other);
    EXPECT_EQ(a->vertices(), b->vertices());
    EXPECT_EQ(a->vertices(), bare->vertices());  // a bare number is the seed
    EXPECT_NE(a->vertices(), other->vertices());
}

TEST(GeneratedMeshes, NamesAreCheckedParameterByParameter) {
    struct Case {
        const char* name;
        const char* errorMentions;  // empty: not a generator's name at all
    };
    for (const Case c : {Case{"Tree:3", ""}, Case{"pine", ""}, Case{"Pine:size=3", "'size'"},
                         Case{"Pine:height=tall", "'tall'"}, Case{"Pine:height=", "not a number"},
                         Case{"Island:w=28,depth=1e400", "not a number"}, Case{"Key:seed=1", "takes none"}}) {
        std::string error;
        EXPECT_EQ(MeshGenerators::generate(c.name, error), nullptr) << c.name;
        if (*c.errorMentions == '\0') {
            EXPECT_TRUE(error.empty()) << c.name << ": " << error;
        } else {
            EXPECT_NE(error.find(c.errorMentions), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(GeneratedMeshes, TheAssetLibraryMakesEachNamedMeshOnce) {
    std::string error;
    Mesh* first = engine::Assets::mesh("Rock:41", error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(engine::Assets::mesh("Rock:41", error), first);
    EXPECT_EQ(engine::Assets::mesh("Boulder:41", error), nullptr);
    EXPECT_NE(error.find("no mesh named 'Boulder:41'"), std::string::npos) << error;
    EXPECT_EQ(engine::Assets::mesh("Rock:seed=x", error), nullptr);
    EXPECT_NE(error.find("Rock:seed=x"), std::string::npos) << error;
}

// The big meshes a camera stands inside are culled piece by piece: a forest, a valley and a patch of grass
// come in clusters, each a small part of the whole (a few trees, a block of ground, a few tufts), that
// between them hold every triangle once (setClusters refuses anything else).
TEST(GeneratedMeshes, ForestsValleysAndGrassComeInSmallClusters) {
    for (const char* name :
         {"Forest:seed=479,w=40,d=30,count=45", "Valley:seed=9,size=900,flat=16,height=70,res=120",
          "GrassPatch:seed=410,w=16,d=12,count=150"}) {
        const auto mesh = generate(name);
        ASSERT_NE(mesh, nullptr);
        ASSERT_GE(mesh->clusters().size(), 8u) << name;
        const Vector3 whole = mesh->bounds().size();
        for (const engine::MeshCluster& cluster : mesh->clusters()) {
            const Vector3 piece = cluster.bounds.size();
            EXPECT_LT(piece.x * piece.z, whole.x * whole.z / 4.0f) << name;
            EXPECT_GT(piece.x * piece.z, 0.0f) << name;
        }
    }
}

// Trees, grass, bushes, rocks and mushrooms far off are drawn coarser: each level has fewer triangles than
// the one before (a forest, of pines and oaks, at least a quarter fewer; an oak's far level loses its trunk's
// curve and a sixth of its crown's facets; grass half its blades; a rock half its facets, a
// bush of overlapping balls a third), stands in for the same clusters (the same few trees of a forest) and is
// the same thing, within the full one's bounds and filling most of them.
TEST(GeneratedMeshes, VegetationHasCoarserLevelsOfTheSamePlants) {
    struct Case {
        const char* name;
        int mostPerCentOfTheLevelBefore;
    };
    for (const auto& [name, share] :
         {Case{"Pine:seed=402,height=10", 75}, Case{"Oak:seed=401,height=7.5", 90},
          Case{"Forest:seed=479,w=40,d=30,count=45", 75}, Case{"GrassPatch:seed=410,w=8,d=8,count=50", 60},
          Case{"Bush:184", 70}, Case{"Rock:145", 60}, Case{"Mushrooms:seed=150,count=4", 70}}) {
        const auto mesh = generate(name);
        ASSERT_NE(mesh, nullptr);
        ASSERT_FALSE(mesh->levelsOfDetail().empty()) << name;
        const Mesh* finer = mesh.get();
        for (const engine::LevelOfDetail& level : mesh->levelsOfDetail()) {
            const Mesh& coarser = *level.mesh;
            EXPECT_LT(coarser.triangleCount() * 100, finer->triangleCount() * share) << coarser.name();
            ASSERT_EQ(coarser.clusters().size(), mesh->clusters().size()) << coarser.name();
            const auto within = [&](const engine::Bounds& piece, const engine::Bounds& whole) {
                const Vector3 slack = whole.extents * 0.02f + Vector3(0.01f);
                EXPECT_TRUE(glm::all(glm::greaterThanEqual(piece.min(), whole.min() - slack)) &&
                            glm::all(glm::lessThanEqual(piece.max(), whole.max() + slack)))
                    << coarser.name();
                EXPECT_GT(piece.size().x * piece.size().y * piece.size().z,
                          0.6f * whole.size().x * whole.size().y * whole.size().z)
                    << coarser.name();
            };
            within(coarser.bounds(), mesh->bounds());
            for (std::size_t c = 0; c < mesh->clusters().size(); ++c)
                within(coarser.clusters()[c].bounds, mesh->clusters()[c].bounds);
            finer = &coarser;
        }
    }
}

// Far ground is drawn in quads of 2 and then 4 cells a side, a block of ground at a time; each block keeps
// the full grid's vertices along its rim, so that neighbouring blocks of any two levels share every edge
// (no crack between them) and each level covers its block's ground exactly once.
TEST(GeneratedMeshes, FarGroundIsCoarserAndMeetsEveryLevelWithoutAGap) {
    // Blocks of 12 cells, of 13 (the quads not all alike), and of 2 (no room for a coarser quad).
    for (const char* name :
         {"Valley:seed=3,size=160,flat=14,height=14,res=96",
          "Valley:seed=5,size=130,flat=30,height=14,res=104", "Valley:size=40,flat=10,res=16"}) {
        const auto full = generate(name);
        ASSERT_NE(full, nullptr);
        ASSERT_EQ(full->levelsOfDetail().size(), 2u) << name;
        const auto& p = full->vertices();
        // A cluster's rim: its edges that only one of its triangles has, and the ground it covers.
        using Edge = std::pair<std::uint32_t, std::uint32_t>;
        const auto rimAndArea = [](const Mesh& mesh, std::size_t cluster) {
            const auto& tris = mesh.triangles(0);
            const int from = cluster == 0 ? 0 : mesh.clusters()[cluster - 1].indexEnd[0];
            const int to = mesh.clusters()[cluster].indexEnd[0];
            std::map<Edge, int> uses;
            double area = 0.0;
            for (int t = from; t < to; t += 3) {
                const std::uint32_t v[3] = {tris[t], tris[t + 1], tris[t + 2]};
                for (int e = 0; e < 3; ++e) ++uses[std::minmax(v[e], v[(e + 1) % 3])];
                const Vector3 a = mesh.vertices()[v[0]], b = mesh.vertices()[v[1]], c = mesh.vertices()[v[2]];
                area += 0.5 * std::abs(double(b.x - a.x) * (c.z - a.z) - double(c.x - a.x) * (b.z - a.z));
            }
            std::set<Edge> rim;
            for (const auto& [edge, count] : uses)
                if (count == 1) rim.insert(edge);
            return std::pair(rim, area);
        };
        const Mesh* finer = full.get();
        for (const engine::LevelOfDetail& level : full->levelsOfDetail()) {
            const Mesh& coarser = *level.mesh;
            EXPECT_EQ(coarser.vertices(), p) << coarser.name();  // the same grid: edges match by index
            EXPECT_LE(coarser.triangleCount(), finer->triangleCount()) << coarser.name();
            ASSERT_EQ(coarser.clusters().size(), full->clusters().size()) << coarser.name();
            for (std::size_t c = 0; c < full->clusters().size(); ++c) {
                const auto [rim, area] = rimAndArea(coarser, c);
                const auto [fullRim, fullArea] = rimAndArea(*full, c);
                EXPECT_EQ(rim, fullRim) << coarser.name() << " block " << c;
                EXPECT_NEAR(area, fullArea, fullArea * 1e-5) << coarser.name() << " block " << c;
            }
            finer = &coarser;
        }
    }
    // Blocks of 12 cells: quads of 2 cells set up a third of the triangles, of 4 a fifth.
    const auto valley = generate("Valley:seed=3,size=160,flat=14,height=14,res=96");
    ASSERT_NE(valley, nullptr);
    EXPECT_LT(valley->levelsOfDetail()[0].mesh->triangleCount() * 3, valley->triangleCount() * 1.05);
    EXPECT_LT(valley->levelsOfDetail()[1].mesh->triangleCount() * 5, valley->triangleCount() * 1.05);
}

// Which level the ground takes by the pixels a metre of it spans: with cells of 160 / 96 metres, the quads
// of 2 cells below 20 pixels a cell (12 a metre) and of 4 below 10 pixels a cell (6 a metre).
TEST(GeneratedMeshes, GroundTakesItsLevelByThePixelsACellSpans) {
    auto valley = generate("Valley:seed=3,size=160,flat=14,height=14,res=96");
    ASSERT_NE(valley, nullptr);
    ASSERT_EQ(valley->levelsOfDetail().size(), 2u);
    struct Case {
        float pixelsPerMetre;
        int level;  // 0: the full grid
    };
    for (const Case c :
         {Case{600.0f, 0}, Case{12.1f, 0}, Case{11.9f, 1}, Case{6.1f, 1}, Case{5.9f, 2}, Case{0.2f, 2}}) {
        const Mesh* expected =
            c.level == 0 ? valley.get()
                         : valley->levelsOfDetail()[static_cast<std::size_t>(c.level - 1)].mesh.get();
        EXPECT_EQ(&valley->levelOfDetail(c.pixelsPerMetre), expected)
            << c.pixelsPerMetre << " pixels a metre";
    }
}

// Which level a tree takes by the pixels a metre of it spans: the full tree from 24 pixels a metre up (a
// camera of 60 degrees over 720 pixels within about 26 metres), straight limbs and half the needle points to
// 16 (39 metres), then open skirts and two fifths of the crown's facets to 4, and the sparsest beyond.
TEST(GeneratedMeshes, TreesTakeTheirLevelByThePixelsAMetreSpans) {
    struct Case {
        float pixelsPerMetre;
        int level;  // 0: the full tree
    };
    for (const char* name :
         {"Pine:seed=402,height=10", "Oak:seed=401,height=7.5", "Forest:seed=479,w=40,d=30,count=45"}) {
        auto tree = generate(name);
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->levelsOfDetail().size(), 3u) << name;
        for (const Case c : {Case{600.0f, 0}, Case{24.1f, 0}, Case{23.9f, 1}, Case{16.1f, 1}, Case{15.9f, 2},
                             Case{4.1f, 2}, Case{3.9f, 3}, Case{0.2f, 3}}) {
            const Mesh* expected =
                c.level == 0 ? tree.get()
                             : tree->levelsOfDetail()[static_cast<std::size_t>(c.level - 1)].mesh.get();
            EXPECT_EQ(&tree->levelOfDetail(c.pixelsPerMetre), expected)
                << name << " at " << c.pixelsPerMetre << " pixels a metre";
        }
    }
}

// The ground: a valley's floor is flat at y 0 as far as `flat` from its centre (a plane collider lies
// there); an island's top is flat at y 0 over its footprint and nothing of it reaches out past that rim, so
// a player stepping off the edge falls clear of it.
TEST(GeneratedMeshes, GroundLiesWhereTheCollidersAre) {
    const auto valley = generate("Valley:seed=5,size=130,flat=30,height=14,res=104");
    ASSERT_NE(valley, nullptr);
    int floor = 0;
    for (const Vector3& v : valley->vertices())
        if (std::max(std::abs(v.x), std::abs(v.z)) <= 28.0f) {
            ASSERT_EQ(v.y, 0.0f) << v.x << ", " << v.z;
            ++floor;
        }
    EXPECT_GT(floor, 1000);

    struct Island {
        const char* name;
        float halfWidth, halfDepth;
    };
    for (const Island c : {Island{"Island:seed=11,w=28,d=36,depth=16", 14.0f, 18.0f},
                           Island{"Island:seed=12,w=16,d=6,depth=7", 8.0f, 3.0f}}) {
        const auto island = generate(c.name);
        ASSERT_NE(island, nullptr);
        for (const Vector3& v : island->vertices()) {
            ASSERT_LE(v.y, 0.0f) << c.name;
            ASSERT_LE(std::abs(v.x), c.halfWidth + 1e-4f) << c.name;
            ASSERT_LE(std::abs(v.z), c.halfDepth + 1e-4f) << c.name;
        }
        for (std::uint32_t i : island->triangles(0)) EXPECT_EQ(island->vertices()[i].y, 0.0f) << c.name;
    }

    // The platform's slab: its top at half its thickness, where its box collider's top is.
    const auto platform = generate("Platform:w=3,d=3,thickness=0.3");
    ASSERT_NE(platform, nullptr);
    float top = -1.0f;
    for (std::uint32_t i : platform->triangles(0)) top = std::max(top, platform->vertices()[i].y);
    EXPECT_FLOAT_EQ(top, 0.15f);
}

}  // namespace
}  // namespace yingling_test
