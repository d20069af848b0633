// The frame profiler: every moment of a frame counts to exactly one stage, stages come out in frame order,
// GPU times come back from llvmpipe's timestamps without a wait, and a device without them leaves the GPU
// column empty.
#include <numeric>

#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/profiler.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;
using render::FrameProfiler;
using render::ProfileReport;
using render::ProfileRow;

// Leaves the process-wide profiler off and empty for the tests after.
class ProfilerSession {
public:
    ProfilerSession() {
        FrameProfiler::instance().setEnabled(true);
        FrameProfiler::instance().reset();
    }
    ~ProfilerSession() {
        FrameProfiler::instance().reset();
        FrameProfiler::instance().setEnabled(false);
    }
};

std::vector<std::string> stages(const ProfileReport& report) {
    std::vector<std::string> out;
    for (const ProfileRow& row : report.rows) out.push_back(row.stage);
    return out;
}

class ProfilerTest : public RenderTest {
protected:
    // A lit, shadowed quad under a sky: shadow map, G-buffer, lighting and sky all run.
    void buildScene() {
        Camera& camera = addCamera({0, 0, 0});
        camera.clearFlags = CameraClearFlags::Skybox;
        GameObject& quad = scene().createObject("Quad");
        quad.transform().setPosition({0, 0, 3});
        quad.addComponent<MeshFilter>().setSharedMesh(Mesh::primitive(PrimitiveType::Quad));
        m_material = std::make_unique<Material>(Shader::find("Standard"));
        quad.addComponent<MeshRenderer>().setSharedMaterial(m_material.get());
        GameObject& sun = scene().createObject("Sun");
        sun.transform().setEulerAngles({30, 10, 0});
        Light& light = sun.addComponent<Light>();
        light.type = LightType::Directional;
        light.shadows = LightShadows::Hard;
    }

    std::unique_ptr<Material> m_material;
};

TEST_F(ProfilerTest, StagesComeInFrameOrderAndAddUpToTheFrame) {
    buildScene();
    const ProfilerSession session;
    for (int i = 0; i < 3; ++i) renderer().renderFrame();
    FrameProfiler::instance().flush();
    const ProfileReport report = FrameProfiler::instance().total();
    ASSERT_EQ(report.frames, 3);

    // The stages this scene runs, in the order the table lists them (UI only with an overlay attached).
    const std::vector<std::string> expected = {"Shadow maps", "G-buffer",    "Deferred lighting",
                                               "Sky",         "Transparent", "Post-processing",
                                               "Present",     "Other"};
    std::vector<std::string> seen = stages(report);
    std::erase(seen, "UI");
    EXPECT_EQ(seen, expected);

    ASSERT_GE(report.gpuFrameMs, 0.0) << "llvmpipe keeps timestamps";
    double cpu = 0.0, gpu = 0.0;
    for (const ProfileRow& row : report.rows) {
        EXPECT_GE(row.cpuMs, 0.0) << row.stage;
        EXPECT_GE(row.gpuMs, 0.0) << row.stage;
        cpu += row.cpuMs;
        gpu += row.gpuMs;
    }
    EXPECT_NEAR(cpu, report.cpuFrameMs, 1e-6 * report.cpuFrameMs + 1e-9);
    EXPECT_NEAR(gpu, report.gpuFrameMs, 1e-6 * report.gpuFrameMs + 1e-9);
    EXPECT_GT(report.gpuFrameMs, 0.0);
}

TEST_F(ProfilerTest, NestedScopesCountOnlyTheirOwnTimeAndAnUnknownStageGetsARowAtTheEnd) {
    const ProfilerSession session;
    FrameProfiler& profiler = FrameProfiler::instance();
    profiler.beginFrame();
    {
        const render::ProfileScope outer(render::stage::kTransparent);
        const render::ProfileScope inner("Test stage");
    }
    profiler.endFrame();
    profiler.flush();
    const ProfileReport report = profiler.total();
    // The table knows "Transparent"; a stage it does not know follows the known ones.
    const std::vector<std::string> seen = stages(report);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "Test stage");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Transparent"), seen.end());
    const double sum = std::accumulate(report.rows.begin(), report.rows.end(), 0.0,
                                       [](double s, const ProfileRow& r) { return s + r.cpuMs; });
    EXPECT_NEAR(sum, report.cpuFrameMs, 1e-6 * report.cpuFrameMs + 1e-9);
}

TEST_F(ProfilerTest, AnOffProfilerKeepsNoFrames) {
    buildScene();
    FrameProfiler::instance().setEnabled(false);
    FrameProfiler::instance().reset();
    renderer().renderFrame();
    FrameProfiler::instance().flush();
    EXPECT_EQ(FrameProfiler::instance().total().frames, 0);
}

TEST(ProfilerWithoutGpu, TheNullDeviceLeavesTheGpuColumnEmpty) {
    // No renderer: render objects talk to the null device, which keeps no GPU time.
    const ProfilerSession session;
    FrameProfiler& profiler = FrameProfiler::instance();
    profiler.beginFrame();
    { const render::ProfileScope scope(render::stage::kGBuffer); }
    profiler.endFrame();
    profiler.flush();
    const ProfileReport report = profiler.total();
    EXPECT_EQ(report.frames, 1);
    EXPECT_LT(report.gpuFrameMs, 0.0);
    for (const ProfileRow& row : report.rows) EXPECT_LT(row.gpuMs, 0.0) << row.stage;
    EXPECT_NE(report.table().find("G-buffer"), std::string::npos);
}

struct BarCase {
    const char* name;
    double stageMs;
    double frameMs;
    int bar;  // '#' characters: 30 for the whole frame
};

class ProfileTableBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(ProfileTableBar, ShowsTheStageShareOfTheFrame) {
    const BarCase& c = GetParam();
    ProfileReport report;
    report.frames = 1;
    report.cpuFrameMs = 99.0;  // the GPU column rules the bars when there is one
    report.gpuFrameMs = c.frameMs;
    report.rows = {{"Fog inject", 1.0, c.stageMs}};
    const std::string table = report.table();
    const std::size_t row = table.find("Fog inject");
    ASSERT_NE(row, std::string::npos);
    const std::string line = table.substr(row, table.find('\n', row) - row);
    EXPECT_EQ(std::count(line.begin(), line.end(), '#'), c.bar) << line;
    EXPECT_NE(table.find("frame"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Shares, ProfileTableBar,
                         ::testing::Values(BarCase{"Half", 5.0, 10.0, 15}, BarCase{"Whole", 8.0, 8.0, 30},
                                           BarCase{"None", 0.0, 8.0, 0}, BarCase{"EmptyFrame", 0.0, 0.0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yingling_test
