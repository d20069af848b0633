// The directional shadow map is kept from frame to frame and drawn again exactly when what it shows
// changes: a caster or the light moving, a caster going, the camera leaving its cell. A kept map must never
// show a shadow whose caster has moved.
#include <functional>
#include <optional>

#include "engine/render/command_buffer.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/pipeline.h"
#include "engine/render/texture.h"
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

class ShadowScene : public RenderTest {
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

class ShadowMapReuse : public ShadowScene, public ::testing::WithParamInterface<ReuseCase> {};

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

// A buffer derived from the map (here a copy of the map's depth under the cube into a target the test keeps)
// runs again only when the map was drawn again or its recording changed; either way its target shows the
// map of the frame, so a moved caster is in it the same frame.
struct DepthCopy {
    CommandBuffer buffer{"Depth under the cube"};
    std::unique_ptr<RenderTexture> targets[2];
    int target = 0;

    DepthCopy() {
        buffer.setDerivedFromShadowmap(true);
        for (auto& t : targets) {
            t = std::make_unique<RenderTexture>(1, 1, 0,
                                                TextureFormat::RGBA16F);  // one texel: the map's centre
            t->create();
        }
    }
    // As an owner does before every frame.
    void record() {
        buffer.clear();
        buffer.setShadowSamplingMode(BuiltinRenderTextureType::CurrentActive, ShadowSamplingMode::RawDepth);
        buffer.blit(BuiltinRenderTextureType::CurrentActive, targets[target].get());
    }
    float depth() { return targets[target]->readPixels()[0].r; }
};

struct DerivedCase {
    const char* name;
    std::function<void(Scene3&, DepthCopy&)> change;
    bool runs;
    std::optional<bool> showsCaster;
};

class DerivedFromShadowMap : public ShadowScene, public ::testing::WithParamInterface<DerivedCase> {};

TEST_P(DerivedFromShadowMap, RunsOnlyWhenTheMapOrItsRecordingChanged) {
    const DerivedCase& c = GetParam();
    Scene3 s = build();
    DepthCopy copy;
    s.sun->addCommandBuffer(LightEvent::AfterShadowMap, &copy.buffer);
    copy.record();
    renderer().renderFrame();
    const float underCube = copy.depth();

    c.change(s, copy);
    copy.record();
    render::stats() = {};
    renderer().renderFrame();
    EXPECT_EQ(render::stats().commandBuffers, c.runs ? 1 : 0);
    if (c.showsCaster) {
        if (*c.showsCaster)
            EXPECT_NEAR(copy.depth(), underCube, 1e-3f);
        else
            EXPECT_GT(copy.depth(), underCube + 0.01f) << "the ground, farther from the sun than the cube";
    }
    s.sun->removeCommandBuffer(LightEvent::AfterShadowMap, &copy.buffer);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DerivedFromShadowMap,
    ::testing::Values(
        DerivedCase{"Nothing", [](Scene3&, DepthCopy&) {}, false, true},
        DerivedCase{"IntoAnotherTarget", [](Scene3&, DepthCopy& d) { d.target = 1; }, true, true},
        DerivedCase{"NotDerived", [](Scene3&, DepthCopy& d) { d.buffer.setDerivedFromShadowmap(false); },
                    true, true},
        DerivedCase{"CasterMovesAway",
                    [](Scene3& s, DepthCopy&) {
                        s.caster->transform().setPosition({20, 7, 20});
                    },
                    true, false},
        DerivedCase{"CasterHidden", [](Scene3& s, DepthCopy&) { s.caster->setActive(false); }, true, false},
        DerivedCase{"CameraTurns",
                    [](Scene3& s, DepthCopy&) {
                        s.camera->transform().setEulerAngles({90, 40, 0});
                    },
                    false, true},
        DerivedCase{"CameraLeavesItsCell",
                    [](Scene3& s, DepthCopy&) {
                        s.camera->transform().setPosition({3, 5, 0});
                    },
                    true, false},
        DerivedCase{"LightTurns",
                    [](Scene3& s, DepthCopy&) {
                        s.sun->transform().setEulerAngles({60, 0, 0});
                    },
                    true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yingling_test
