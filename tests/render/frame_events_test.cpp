// The frame pipeline's hooks on llvmpipe: shadows and light events, hidden cameras with replacement shaders,
// render callbacks, image effects, global keywords for transparent geometry and the sky.
#include "engine/core/services.h"
#include "engine/render/color.h"
#include "engine/render/command_buffer.h"
#include "engine/render/graphics.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_callbacks.h"
#include "engine/render/texture.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

class FrameEventsTest : public RenderTest {
protected:
    Material& standard(const Color& albedo, const Color& emission) {
        auto material = std::make_unique<Material>(Shader::find("Standard"));
        material->setColor("_Color", albedo);
        material->setColor("_EmissionColor", emission);
        material->setColor("_SpecColor", Color(0.0f));
        m_materials.push_back(std::move(material));
        return *m_materials.back();
    }
    Material& own(std::unique_ptr<Shader> shader) {
        m_shaders.push_back(std::move(shader));
        m_materials.push_back(std::make_unique<Material>(m_shaders.back().get()));
        return *m_materials.back();
    }
    GameObject& addObject(PrimitiveType mesh, const Vector3& position, Material& material,
                          const Vector3& scale = {1, 1, 1}) {
        GameObject& object = scene().createObject("Object");
        object.transform().setPosition(position);
        object.transform().setLocalScale(scale);
        object.addComponent<MeshFilter>().setSharedMesh(Mesh::primitive(mesh));
        object.addComponent<MeshRenderer>().setSharedMaterial(&material);
        return object;
    }
    Camera& topDown(float size) {
        Camera& camera = addCamera({0, 5, 0}, {90, 0, 0});
        camera.orthographic = true;
        camera.orthographicSize = size;
        return camera;
    }
    // A white ground at y = 0 and a white cube outside the view at height 2, z = -2, under a hard-shadowed
    // sun 45 degrees up shining towards +z: the cube shades the ground around the origin, and beside the
    // shadow the ground gets N.L = cos 45.
    Light& addSunShadowingTheGround() {
        addObject(PrimitiveType::Plane, {0, 0, 0}, standard({1, 1, 1, 1}, {0, 0, 0, 0}));
        addObject(PrimitiveType::Cube, {0, 2, -2}, standard({1, 1, 1, 1}, {0, 0, 0, 0}));
        GameObject& sun = scene().createObject("Sun");
        sun.transform().setEulerAngles({45, 0, 0});
        Light& light = sun.addComponent<Light>();
        light.type = LightType::Directional;
        light.shadows = LightShadows::Hard;
        return light;
    }
    static std::unique_ptr<Shader> constantShader(const char* name, const char* extra, const char* body) {
        return Shader::fromSource(std::string("test/") + name + ".shader", std::string("shader Test/") +
                                                                               name + "\n" + extra +
                                                                               R"(
cull off
ztest always
zwrite off
glsl
#include "engine.glsl"
VARYING vec2 v_uv;
uniform sampler2D _MainTex;
#ifdef VERTEX
void main() { v_uv = a_TexCoord; gl_Position = fullScreenPosition(); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() { )" + body + R"( }
#endif
endglsl
)");
    }

    std::vector<std::unique_ptr<Shader>> m_shaders;
    std::vector<std::unique_ptr<Material>> m_materials;
};

TEST_F(FrameEventsTest, DirectionalShadowDarkensTheGroundAndLightEventsSeeTheShadowMap) {
    topDown(1.0f);
    Light& light = addSunShadowingTheGround();
    CommandBuffer grab("grab");
    grab.setShadowSamplingMode(BuiltinRenderTextureType::CurrentActive, ShadowSamplingMode::RawDepth);
    grab.setGlobalTexture("_GrabbedShadowMap", BuiltinRenderTextureType::CurrentActive);
    light.addCommandBuffer(LightEvent::AfterShadowMap, &grab);
    CommandBuffer beforeMask("before mask");
    beforeMask.setGlobalFloat("_BeforeMaskRan", 1.0f);
    light.addCommandBuffer(LightEvent::BeforeScreenspaceMask, &beforeMask);

    renderer().renderFrame();
    EXPECT_EQ(pixel(16, 16).r, 0);                               // in the cube's shadow
    EXPECT_NEAR(pixel(30, 16).r, srgbByte(std::sqrt(0.5f)), 1);  // beside it (x = 0.9)
    auto* grabbed = dynamic_cast<RenderTexture*>(Shader::getGlobalTexture("_GrabbedShadowMap"));
    ASSERT_TRUE(grabbed);
    EXPECT_EQ(grabbed->format(), TextureFormat::Shadowmap);
    EXPECT_EQ(grabbed->width(), 4096);
    EXPECT_EQ(Shader::getGlobalFloat("_BeforeMaskRan"), 1.0f);
    EXPECT_TRUE(Shader::getGlobalMatrix("_DirectionalShadowMatrix"));
}

// The light's events around its screen-space shadow enclose the shadowed light's own drawing: before it
// the image holds no sunlight yet, after it the ground beside the shadow is lit and the shadow stays dark.
TEST_F(FrameEventsTest, TheShadowedSunIsDrawnBetweenTheEventsAroundItsScreenSpaceShadow) {
    topDown(1.0f);
    Light& light = addSunShadowingTheGround();
    RenderTexture before(kSize, kSize, 0, TextureFormat::RGBA16F),
        after(kSize, kSize, 0, TextureFormat::RGBA16F);
    CommandBuffer beforeShadow("before shadow"), afterShadow("after shadow");
    beforeShadow.blit(BuiltinRenderTextureType::CameraTarget, &before);
    afterShadow.blit(BuiltinRenderTextureType::CameraTarget, &after);
    light.addCommandBuffer(LightEvent::BeforeScreenspaceMask, &beforeShadow);
    light.addCommandBuffer(LightEvent::AfterScreenspaceMask, &afterShadow);

    renderer().renderFrame();
    const auto at = [](RenderTexture& t, int x, int y) { return t.readPixels()[y * kSize + x].r; };
    EXPECT_EQ(at(before, 30, 16), 0.0f);
    EXPECT_NEAR(at(after, 30, 16), std::sqrt(0.5f), 2e-3f);  // beside the shadow (half floats)
    EXPECT_EQ(at(after, 16, 16), 0.0f);                      // in the cube's shadow
}

// The shadow reaches `shadowDistance` from the camera (at most its far plane); beyond, the ground in the
// cube's shadow is lit as if there were none. The ground lies 5 in front of the camera.
struct ReachCase {
    const char* name;
    bool orthographic;
    float shadowDistance;
    bool shadowed;
};

class ShadowReach : public FrameEventsTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ShadowReach, EndsAtTheShadowDistance) {
    Camera& camera = topDown(1.0f);
    camera.orthographic = GetParam().orthographic;
    camera.fieldOfView = 20.0f;
    Light& light = addSunShadowingTheGround();
    light.shadowDistance = GetParam().shadowDistance;
    EXPECT_NEAR(renderAndRead(16, 16).r, GetParam().shadowed ? 0 : srgbByte(std::sqrt(0.5f)), 1);
}

INSTANTIATE_TEST_SUITE_P(Distances, ShadowReach,
                         ::testing::Values(ReachCase{"OrthographicWithin", true, 6.0f, true},
                                           ReachCase{"OrthographicBeyond", true, 4.0f, false},
                                           ReachCase{"PerspectiveWithin", false, 6.0f, true},
                                           ReachCase{"PerspectiveBeyond", false, 4.0f, false},
                                           ReachCase{"PastTheFarPlane", false, 1000.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Renders `shadowCamera` with a replacement shader from inside the main camera's preparation of the object
// it sits on, noting which camera each callback saw.
class NestedRender : public Component, public RenderCallbacks {
public:
    Camera* shadowCamera = nullptr;
    Shader* replacement = nullptr;
    std::vector<Camera*> seen;
    void onWillRenderObject() override {
        seen.push_back(Camera::current());
        if (Camera::current() != shadowCamera) shadowCamera->renderWithShader(replacement, "RenderType");
    }
};

TEST_F(FrameEventsTest, HiddenCameraRendersOnDemandWithAReplacementShaderByTag) {
    Camera& main = topDown(4.0f);
    GameObject& plane =
        addObject(PrimitiveType::Plane, {0, 0, 0}, standard({1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}));
    Material glass(Shader::find("Transparent"));
    addObject(PrimitiveType::Quad, {0, 1, 0}, glass);

    // Only opaque objects have a matching subshader: the quad above the plane is not drawn into the map.
    auto replacement = Shader::fromSource("test/depth.shader", R"(shader Test/Depth
subshader
tags RenderType=Opaque
pass Depth
glsl
#include "engine.glsl"
#ifdef VERTEX
void main() { gl_Position = objectToClip(a_Position); }
#endif
#ifdef FRAGMENT
void main() {}
#endif
endglsl
)");
    ASSERT_TRUE(replacement);
    GameObject& holder = scene().createObject("Shadowmap Camera");
    holder.transform().setPosition({0, 5, 0});
    holder.transform().setEulerAngles({90, 0, 0});
    Camera& shadow = holder.addComponent<Camera>();
    shadow.setEnabled(false);
    shadow.orthographic = true;
    shadow.orthographicSize = 4.0f;
    shadow.nearClipPlane = 0.0f;
    shadow.farClipPlane = 10.0f;
    shadow.clearFlags = CameraClearFlags::SolidColor;
    shadow.renderingPath = RenderingPath::Forward;
    RenderTextureDescriptor d;
    d.width = d.height = 16;
    d.colorFormat = TextureFormat::Shadowmap;
    d.depthBufferBits = 24;
    RenderTexture map(d);
    shadow.setTargetTexture(&map);
    auto& nested = plane.addComponent<NestedRender>();
    nested.shadowCamera = &shadow;
    nested.replacement = replacement.get();

    renderer().renderFrame();
    // The main camera still draws its own image after the nested render: the plane's emission.
    EXPECT_EQ(pixel(3, 3).r, srgbByte(0.5f));
    // Plane 5 below an orthographic camera with near 0 and far 10: depth exactly half way.
    const std::vector<Color> depth = map.readPixels();
    ASSERT_EQ(depth.size(), 256u);
    EXPECT_NEAR(depth[8 * 16 + 8].r, 0.5f, 1e-4f);
    EXPECT_EQ(nested.seen, (std::vector<Camera*>{&main, &shadow}));
    EXPECT_EQ(Camera::current(), nullptr);
}

// An opaque image effect through a material, and keyword switching as the fog does it.
class Effect : public Component, public ImageEffect, public RenderCallbacks {
public:
    Material* material = nullptr;
    bool opaque = true;
    const char* keyword = nullptr;
    bool imageEffectOpaque() const override { return opaque; }
    void onRenderImage(RenderTexture& source, RenderTexture& destination) override {
        Graphics::blit(&source, &destination, material, 0);
        if (keyword) Shader::enableKeyword(keyword);
    }
    void onPostRender() override {
        if (keyword) Shader::disableKeyword(keyword);
    }
};

TEST_F(FrameEventsTest, ImageEffectsRunInOrderAndTransparentGeometrySeesTheirKeyword) {
    Camera& camera = addCamera({0, 0, 0});
    addObject(PrimitiveType::Quad, {0, 0, 2}, standard({0, 0, 0, 1}, {0.1f, 0.1f, 0.1f, 1}), {0.5f, 0.5f, 1});
    Material& twice = own(constantShader("Twice", "pass P", "o_Color = texture(_MainTex, v_uv) * 2.0;"));
    Material& plus = own(constantShader("Plus", "pass P", "o_Color = texture(_MainTex, v_uv) + vec4(0.05);"));
    // A transparent quad over the right half, bright only while the effect's keyword is on.
    auto marked = Shader::fromSource("test/marked.shader", R"(shader Test/Marked
tags RenderType=Transparent Queue=Transparent
pass P
zwrite off
multi_compile _ TEST_EFFECT_ON
glsl
#include "engine.glsl"
#ifdef VERTEX
void main() { gl_Position = objectToClip(a_Position); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() {
#ifdef TEST_EFFECT_ON
    o_Color = vec4(0.0, 1.0, 0.0, 1.0);
#else
    o_Color = vec4(0.0, 0.25, 0.0, 1.0);
#endif
}
#endif
endglsl
)");
    addObject(PrimitiveType::Quad, {0.5f, 0, 1}, own(std::move(marked)), {0.5f, 2, 1});
    auto& first = camera.gameObject().addComponent<Effect>();
    first.material = &twice;
    auto& second = camera.gameObject().addComponent<Effect>();
    second.material = &plus;
    second.keyword = "TEST_EFFECT_ON";

    renderer().renderFrame();
    // Emission 0.1, doubled, then 0.05 more; the background 0 gets the 0.05 alone.
    EXPECT_EQ(pixel(14, 16).r, srgbByte(0.25f));
    EXPECT_EQ(pixel(2, 2).r, srgbByte(0.05f));
    EXPECT_EQ(pixel(24, 16).g, 255);  // the transparent quad drawn with the keyword on
    EXPECT_FALSE(Shader::isKeywordEnabled("TEST_EFFECT_ON"));  // off again after the camera
}

TEST_F(FrameEventsTest, SkyFillsWhatNothingCovers) {
    // Looking straight up at the default sky: its zenith colour. Background colour only under a solid clear.
    Camera& camera = addCamera({0, 0, 0}, {-90, 0, 0}, {1, 0, 0, 1});
    camera.clearFlags = CameraClearFlags::Skybox;
    const glm::ivec4 up = renderAndRead(16, 16);
    EXPECT_NEAR(up.r, srgbByte(0.18f), 3);
    EXPECT_NEAR(up.g, srgbByte(0.38f), 3);
    EXPECT_NEAR(up.b, srgbByte(0.75f), 3);
    camera.clearFlags = CameraClearFlags::SolidColor;
    EXPECT_EQ(renderAndRead(16, 16), glm::ivec4(255, 0, 0, 255));
    // A scene whose sky names no material has none, and says so.
    Engine::current().scene().setSkyMaterial("no_such_sky");
    camera.clearFlags = CameraClearFlags::Skybox;
    EXPECT_EQ(renderAndRead(16, 16), glm::ivec4(255, 0, 0, 255));
}

}  // namespace
}  // namespace yingling_test
