// The two-sided surface: one sheet of triangles seen from both sides, its back lit with the front's normal
// mirrored across the vertical. Values derived by hand on llvmpipe.
#include <string>

#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "render_fixture.h"
#include "support/case_name.h"

namespace yingling_test {
namespace {

using namespace engine;

struct SheetCase {
    const char* name;
    const char* shader;
    bool fromBehind;     // the camera at z 4 looking back along -z instead of at the origin along +z
    Vector3 lightEuler;  // yaw -90: the light comes from +x; pitch 90: from straight above
    float lit;           // linear light on the sheet; negative: the sheet is not drawn (the blue clear shows)
};

class TwoSidedSheet : public RenderTest, public ::testing::WithParamInterface<SheetCase> {};

// A white sheet 2 x 2 at z 2 facing the origin, its normals (0.6, 0.8, 0): leaning to +x and up, as a
// blade of grass leans to the sky. From +x its front gets N.L = 0.6 and its back, mirrored to
// (-0.6, 0.8, 0), nothing; from above both get 0.8 (a plainly turned-round normal would get nothing).
TEST_P(TwoSidedSheet, BackFacesAreLitWithTheMirroredNormal) {
    const SheetCase c = GetParam();
    const Vector3 points[] = {{-1, -1, 2}, {-1, 1, 2}, {1, 1, 2}, {1, -1, 2}};
    const Vector3 normals[4] = {{0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}};
    const std::uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    Mesh sheet;
    sheet.setVertices(points);
    sheet.setNormals(normals);
    sheet.setTriangles(triangles);
    sheet.recalculateBounds();
    Material material(Shader::find(c.shader));
    ASSERT_NE(material.shader(), nullptr) << c.shader;
    material.setColor("_SpecColor", Color(0.0f));
    GameObject& object = scene().createObject("Sheet");
    object.addComponent<MeshFilter>().setSharedMesh(&sheet);
    object.addComponent<MeshRenderer>().setSharedMaterial(&material);

    GameObject& sun = scene().createObject("Sun");
    sun.transform().setEulerAngles(c.lightEuler);
    sun.addComponent<Light>().type = LightType::Directional;
    if (c.fromBehind)
        addCamera({0, 0, 4}, {0, 180, 0}, {0, 0, 0.5f, 1});
    else
        addCamera({0, 0, 0}, {0, 0, 0}, {0, 0, 0.5f, 1});

    const glm::ivec4 p = renderAndRead(16, 16);
    if (c.lit < 0.0f) {
        // The clear colour is a scene colour, gamma-space: 0.5 comes out as 128.
        EXPECT_EQ(p.r, 0);
        EXPECT_NEAR(p.b, 128, 1);
    } else {
        EXPECT_NEAR(p.r, srgbByte(c.lit), 1);
        EXPECT_NEAR(p.b, srgbByte(c.lit), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, TwoSidedSheet,
    ::testing::Values(SheetCase{"two sided front lit from the side", "TwoSided", false, {0, -90, 0}, 0.6f},
                      SheetCase{"two sided back lit from the side", "TwoSided", true, {0, -90, 0}, 0.0f},
                      SheetCase{"two sided back lit from above", "TwoSided", true, {90, 0, 0}, 0.8f},
                      SheetCase{"standard back not drawn", "Standard", true, {90, 0, 0}, -1.0f}),
    [](const auto& info) { return testnames::caseName(info.param.name); });

}  // namespace
}  // namespace yingling_test
