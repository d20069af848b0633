// The directional shadow map is kept from frame to frame and drawn again exactly when what it shows
// changes: a caster or the light moving, a caster going, the camera leaving its cell. A kept map must never
// show a shadow whose caster has moved.
#include <functional>
#include <optional>

#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/pipeline.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

struct Scene3 {
    Camera* camera;
    GameObject* caster;
    Light* sun;
};

struct ReuseCase {
    const char* name;
    std::function<void(Scene3&)> change;
    bool redrawn;
    std::optional<bool> centreShadowed;  // the ground under the camera's centre, where known
};

class ShadowMapReuse : public RenderTest, public ::testing::WithParamInterface<ReuseCase> {
protected:
    // A white ground seen from 5 above by an orthographic camera 8 wide, a unit cube 7 above the origin
    // (behind the camera, out of its view), and a sun straight overhead: the cube's shadow covers the middle
    // of the picture, and the ground elsewhere is lit at N.L = 1.
    Scene3 build() {
        Camera& camera = addCamera({0, 5, 0}, {90, 0, 0});
        camera.orthographic = true;
        camera.orthographicSize = 4.0f;
        m_material = std::make_unique<Material>(Shader::find("Standard"));
        m_material->setColor("_SpecColor", Color(0.0f));
        auto surface = [&](PrimitiveType mesh, const Vector3& position) -> GameObject& {
            GameObject& object = scene().createObject("Surface");
            object.transform().setPosition(position);
            object.addComponent<MeshFilter>().setSharedMesh(Mesh::primitive(mesh));
            object.addComponent<MeshRenderer>().setSharedMaterial(m_material.get());
            return object;
        };
        surface(PrimitiveType::Plane, {0, 0, 0});
        GameObject& cube = surface(PrimitiveType::Cube, {0, 7, 0});
        GameObject& sun = scene().createObject("Sun");
        sun.transform().setEulerAngles({90, 0, 0});
        Light& light = sun.addComponent<Light>();
        light.type = LightType::Directional;
        light.shadows = LightShadows::Hard;
        light.shadowBias = 0.01f;
        return {&camera, &cube, &light};
    }

    std::unique_ptr<Material> m_material;
};

TEST_P(ShadowMapReuse, DrawsTheMapAgainOnlyWhenItsContentsChange) {
    const ReuseCase& c = GetParam();
    Scene3 s = build();
    render::stats() = {};
    const glm::ivec4 before = renderAndRead(16, 16);
    ASSERT_EQ(render::stats().shadowMapDraws, 1);
    ASSERT_EQ(before.r, 0) << "the cube shadows the middle";
    EXPECT_EQ(pixel(1, 1).r, 255) << "the ground away from the cube is lit";

    c.change(s);
    const glm::ivec4 after = renderAndRead(16, 16);
    EXPECT_EQ(render::stats().shadowMaps, 2);
    EXPECT_EQ(render::stats().shadowMapDraws, c.redrawn ? 2 : 1);
    if (c.centreShadowed) {
        EXPECT_EQ(after.r, *c.centreShadowed ? 0 : 255);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ShadowMapReuse,
    ::testing::Values(ReuseCase{"Nothing", [](Scene3&) {}, false, true},
                      ReuseCase{"CasterMovesAway",
                                [](Scene3& s) {
                                    s.caster->transform().setPosition({20, 7, 20});
                                },
                                true, false},
                      ReuseCase{"CasterHidden", [](Scene3& s) { s.caster->setActive(false); }, true, false},
                      ReuseCase{"CameraTurns",
                                [](Scene3& s) {
                                    s.camera->transform().setEulerAngles({90, 40, 0});
                                },
                                false, true},
                      ReuseCase{"CameraMovesWithinItsCell",
                                [](Scene3& s) {
                                    s.camera->transform().setPosition({0.2f, 5, 0.1f});
                                },
                                false, true},
                      ReuseCase{"CameraLeavesItsCell",
                                [](Scene3& s) {
                                    s.camera->transform().setPosition({3, 5, 0});
                                },
                                true, false},
                      ReuseCase{"LightTurns",
                                [](Scene3& s) {
                                    s.sun->transform().setEulerAngles({60, 0, 0});
                                },
                                true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yingling_test
