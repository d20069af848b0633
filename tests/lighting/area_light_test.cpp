// AreaLight without a GPU: fields and bounds, source quad, matrices, per-camera buffers, shadow-map guards
// and the blurred shadow map's downsample chain, on the null device.
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_access.hpp>

#include "AreaLight/Scripts/AreaLight.h"
#include "VolumetricFog/Scripts/FogLight.h"
#include "engine/core/services.h"
#include "engine/io/scene_loader.h"
#include "engine/render/color.h"
#include "engine/render/pipeline.h"
#include "engine/render/render_callbacks.h"
#include "engine/render/texture.h"
#include "lighting/light_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

constexpr Vector3 kLookBack{0, 180, 0};  // facing -z, towards a light at the origin shining along +z

// Compares component by component with an absolute tolerance. The checks are EXPECTs, so one call
// can report all four components, and because a failure points into this helper, the component
// index tells which value was off.
void expectNear(const Vector4& actual, const Vector4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

class AreaLightTest : public LightLogicTest {};

// Each bound is inclusive: with a bound of 0 the loader must refuse -0.5 by returning null and
// still accept 0 itself. A new field with a lower bound belongs in the list below.
TEST_F(AreaLightTest, LoaderRefusesSettingsBelowTheirLowerBound) {
    struct Case {
        const char* field;
        double bound;
    };
    for (const Case& c : {Case{"m_Angle", 0}, Case{"m_Intensity", 0}, Case{"m_ReceiverSearchDistance", 0},
                          Case{"m_ReceiverDistanceScale", 0}, Case{"m_LightNearSize", 0},
                          Case{"m_LightFarSize", 0}, Case{"m_ShadowBias", 0}}) {
        // Builds a whole scene text around one field. The lambda reads c by reference, so it is
        // valid just within its loop pass. std::to_string writes -0.5 as -0.500000, which is still
        // a valid JSON number.
        auto text = [&](double value) {
            return std::string(R"({"objects":[{"name":"L","components":[{"type":"MeshFilter"},)") +
                   R"({"type":"MeshRenderer"},{"type":"AreaLight",")" + c.field +
                   "\":" + std::to_string(value) + "}]}]}";
        };
        EXPECT_EQ(SceneLoader::fromText("T", text(c.bound - 0.5), "t.json"), nullptr) << c.field;
        EXPECT_NE(SceneLoader::fromText("T", text(c.bound), "t.json"), nullptr) << c.field;
    }
}

// The quad's vertices and the mesh's bounds are checked separately, because hiding the source
// changes the first and must leave the second as it was. The camera stands at z = 6 and looks back
// at the light.
TEST_F(AreaLightTest, SourceQuadShrinksWhenNotRenderedButStillLightsTheCamerasThatSeeItsVolume) {
    AreaLight& light = addLight<AreaLight>("Gate", {0, 0, 0});
    Camera& camera = addCamera("Eye", {0, 0, 6}, kLookBack);
    light.m_RenderSource = false;
    frame();

    Mesh* mesh = light.gameObject().getComponent<MeshFilter>()->sharedMesh();
    // The filter must hold the light's own mesh, since the light rewrites its vertices to fit its
    // settings.
    ASSERT_EQ(mesh, light.m_SourceMesh.get());
    ASSERT_EQ(mesh->vertices().size(), 4u);
    // Half the side of the shrunk quad: 0.0001 / 2. The quad is kept tiny instead of being
    // removed, so there is still something there to be drawn.
    const float c = 0.00005f;
    const Vector3 expected[4] = {{-c, c, -0.001f}, {c, -c, -0.001f}, {c, c, -0.001f}, {-c, -c, -0.001f}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(mesh->vertices()[i][k], expected[i][k]) << i << "," << k;
    // The bounds describe the lit volume, x and y from -0.5 to 0.5 and z from 0 to 2, and not the
    // 0.0001 wide quad. Bounds fitted to the vertices would have next to no extent.
    EXPECT_EQ(mesh->bounds().center, Vector3(0, 0, 1));
    EXPECT_EQ(mesh->bounds().extents, Vector3(0.5f, 0.5f, 1));

    ASSERT_EQ(lightBuffers(camera).size(), 1u);
    // One draw is the whole lighting of a light without shadows; a shadowed light with a map
    // records three.
    EXPECT_EQ(countCommands<cmd::DrawMesh>(*lightBuffers(camera)[0]), 1);

    // The same mesh is rewritten in place, so the pointer taken above stays good and its first
    // vertex goes from -0.00005 back to half the light's width of 1.
    light.m_RenderSource = true;
    frame();
    EXPECT_FLOAT_EQ(mesh->vertices()[0].x, -0.5f);
    EXPECT_FLOAT_EQ(mesh->vertices()[0].y, 0.5f);
}

// Covers the path on which the light is never enabled: initialisation must still run when the
// object becomes active, and the quad must already be shrunk without waiting for a frame.
TEST_F(AreaLightTest, LightDisabledWhenItsObjectAppearsGetsTheShrunkQuad) {
    GameObject& object = scene().createObject("Gate");
    // The object is put together while inactive, so that the light can be disabled before
    // activation reaches it. On an active object the light would have been enabled for a moment
    // first.
    object.setActive(false);
    object.addComponent<MeshFilter>();
    object.addComponent<MeshRenderer>();
    AreaLight& light = object.addComponent<AreaLight>();
    light.setEnabled(false);
    object.setActive(true);
    ASSERT_TRUE(light.m_Initialized);
    // 0.0001 is the full side of the quad, twice the 0.00005 that the vertices of a hidden source
    // show.
    EXPECT_EQ(light.m_CurrentQuadSize, Vector2(0.0001f));
}

// Initialisation is all or nothing: as long as an asset is missing it leaves the object's scale
// alone and stays silent, and a later frame completes it once the asset is there.
TEST_F(AreaLightTest, InitialisationResetsTheScaleAndWaitsForMissingAssets) {
    GameObject& object = scene().createObject("Gate");
    object.setActive(false);
    // An uneven scale other than 1 shows whether initialisation has touched the transform: (2, 3,
    // 4) means not yet, (1, 1, 1) means done.
    object.transform().setLocalScale({2, 3, 4});
    object.addComponent<MeshFilter>();
    object.addComponent<MeshRenderer>();
    AreaLight& light = object.addComponent<AreaLight>();
    // Put aside so that the very same shader can be given back below.
    Ref<Shader> shader = light.m_ProxyShader;
    light.m_ProxyShader = Ref<Shader>();
    object.setActive(true);
    frame();
    EXPECT_FALSE(light.m_Initialized);
    // If the scale were reset before the assets are checked, it would read 1 here although the
    // light is not initialised.
    EXPECT_EQ(object.transform().localScale(), Vector3(2, 3, 4));

    light.m_ProxyShader = shader;  // retried by the next caller
    frame();
    EXPECT_TRUE(light.m_Initialized);
    EXPECT_EQ(object.transform().localScale(), Vector3(1));
    // Waiting for an asset is not an error and must log nothing. The message calls front() just
    // when the check has failed, so it does not read from an empty list.
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front().text;
}

// Each component is clamped on its own: -1 and -3 become 0 while the 2 between them stays.
TEST_F(AreaLightTest, NegativeSizeBecomesZeroOnTheNextUpdate) {
    AreaLight& light = addLight<AreaLight>("Gate", {0, 0, 0});
    light.m_Size = {-1, 2, -3};
    frame();
    EXPECT_EQ(light.m_Size, Vector3(0, 2, 0));
}

TEST_F(AreaLightTest, FrustumOfNinetyDegrees) {
    AreaLight& light = addLight<AreaLight>("Gate", {1, 2, 3}, {0, 90, 0});
    light.m_Angle = 90;
    light.m_Size = {1, 1, 2};
    EXPECT_NEAR(light.GetNearToCenter(), 0.5f, 1e-6f);
    // The bounds are in the light's local space and start at the rectangle, not at the apex: z
    // runs from 0 to 2, hence centre 1 and extent 1. In x and y they take the wide far end.
    const Bounds b = light.GetFrustumBounds();
    EXPECT_NEAR(b.center.z, 1.0f, 1e-6f);
    EXPECT_NEAR(b.extents.x, 2.5f, 1e-5f);
    EXPECT_NEAR(b.extents.y, 2.5f, 1e-5f);
    EXPECT_NEAR(b.extents.z, 1.0f, 1e-6f);

    // The apex lies n behind the rectangle; forward is world +x here.
    expectNear(light.GetPosition(), Vector4(0.5f, 2, 3, 1));

    // The rectangle's corners land on the near plane's corners, the far face's on the far plane's.
    const Transform& t = light.transform();
    // With linear depth, clip z is taken before the division.
    auto ndc = [](const Vector4& clip, bool linear) {
        // x and y are divided by w in both modes; the linear flag changes the treatment of z
        // alone.
        return Vector3(clip.x / clip.w, clip.y / clip.w, linear ? clip.z : clip.z / clip.w);
    };
    for (bool linear : {false, true}) {
        // The matrix takes world points, so it already contains the step from world to light
        // space. MultiplyPoint returns the clip position undivided, which is why the division
        // happens in ndc.
        const Matrix4x4 m = light.GetProjectionMatrix(linear);
        const Vector3 nearCorner =
            ndc(AreaLight::MultiplyPoint(m, t.transformPoint({0.5f, 0.5f, 0})), linear);
        EXPECT_NEAR(nearCorner.x, 1, 1e-5f);
        EXPECT_NEAR(nearCorner.y, 1, 1e-5f);
        EXPECT_NEAR(nearCorner.z, -1, 1e-5f);
        // The far corner has a negative x where the near one has a positive x, so a matrix that
        // mirrors or swaps the axes cannot pass both checks.
        const Vector3 farCorner =
            ndc(AreaLight::MultiplyPoint(m, t.transformPoint({-2.5f, 2.5f, 2})), linear);
        EXPECT_NEAR(farCorner.x, -1, 1e-5f);
        EXPECT_NEAR(farCorner.y, 1, 1e-5f);
        EXPECT_NEAR(farCorner.z, 1, 1e-5f);
    }
    // With linear depth, clip z before the division runs linearly: halfway through the volume it is 0.
    EXPECT_NEAR(AreaLight::MultiplyPoint(light.GetProjectionMatrix(true), t.transformPoint({0, 0, 1})).z, 0,
                1e-5f);
    // With near n = 0.5 and far f = 2.5 the two values are n / (n - f) = -0.25 and (n + f) / (n -
    // f) = -1.5.
    expectNear(light.GetZParams(), Vector4(0.5f / -2.0f, 3.0f / -2.0f, 0, 0));
}

// An angle of 0 means parallel light: the volume is a plain box of m_Size, with no apex behind it.
TEST_F(AreaLightTest, BoxLight) {
    AreaLight& light = addLight<AreaLight>("Gate", {0, 1, 0});
    light.m_Size = {2, 4, 8};
    // The w of 0 marks a direction instead of a point. It points back along the light, -z for a
    // light that faces +z, whereas the frustum light returns its apex with w = 1.
    expectNear(light.GetPosition(), Vector4(0, 0, -1, 0));
    const Bounds b = light.GetFrustumBounds();
    // Half of (2, 4, 8). Width and height differ so that exchanged axes show.
    EXPECT_EQ(b.center, Vector3(0, 0, 4));
    EXPECT_EQ(b.extents, Vector3(1, 2, 4));
    const Matrix4x4 m = light.GetProjectionMatrix(false);
    // The light stands at y = 1, so world (1, 3, 0) is its local corner (1, 2, 0) and lands on (1,
    // 1, -1). The far corner (-1, -1, 8) is local (-1, -2, 8).
    expectNear(AreaLight::MultiplyPoint(m, {1, 3, 0}), Vector4(1, 1, -1, 1));
    expectNear(AreaLight::MultiplyPoint(m, {-1, -1, 8}), Vector4(-1, -1, 1, 1));
    // A parallel projection keeps w at 1, so depth is linear already and both variants have to be
    // the same matrix.
    EXPECT_EQ(light.GetProjectionMatrix(true), m);
    // The frustum's formulas with n = 0 and f = 8: 0 / -8 = 0 and 8 / -8 = -1.
    expectNear(light.GetZParams(), Vector4(0, -1, 0, 0));
}

// The light colour follows the active colour space, while the emission colour of the source quad
// is linear in both. Alpha differs as well: in gamma space the light colour passes on the 0.5 it
// was given, elsewhere alpha is 1.
TEST_F(AreaLightTest, ColoursInBothColourSpaces) {
    AreaLight& light = addLight<AreaLight>("Gate", {0, 0, 0});
    Camera& camera = addCamera("Eye", {0, 0, 6}, kLookBack);
    // Red 1 and blue 0 are the same in both spaces, so the green 0.5 is the channel that tells
    // them apart.
    light.m_Color = {1, 0.5f, 0, 0.5f};
    light.m_Intensity = 1;
    const float l = gammaToLinear(0.5f);
    // Pins the helper to a number, so that a broken gammaToLinear cannot produce matching wrong
    // values on both sides below.
    EXPECT_NEAR(l, 0.214f, 1e-3f);
    for (ColorSpace space : {ColorSpace::Gamma, ColorSpace::Linear}) {
        setActiveColorSpace(space);
        // The colour is recorded during the frame, so the buffer has to be refilled after each
        // change of colour space.
        frame();
        const auto* color = findGlobal<cmd::SetGlobalVector>(*lightBuffers(camera)[0], "_LightColor");
        ASSERT_NE(color, nullptr);
        expectNear(color->value,
                   space == ColorSpace::Gamma ? Vector4(1, 0.5f, 0, 0.5f) : Vector4(1, l, 0, 1));
        const MeshRenderer& renderer = *light.gameObject().getComponent<MeshRenderer>();
        expectNear(*renderer.propertyBlock().getVector("_EmissionColor"), Vector4(1, l, 0, 1));
    }
    // The colour space is set through a free function and not on the light or the scene, so it is
    // put back here for whatever runs next.
    setActiveColorSpace(ColorSpace::Linear);
}

// The light at x = 1 faces +x and the camera at x = 10 looks back at it. The turn by 90 degrees
// makes swapped axes visible in the corners and in the cube's matrix.
TEST_F(AreaLightTest, BufferCarriesTheCornersAndTheProxyCube) {
    AreaLight& light = addLight<AreaLight>("Gate", {1, 0, 0}, {0, 90, 0});
    Camera& camera = addCamera("Eye", {10, 0, 0}, {0, -90, 0});
    light.m_Size = {2, 1, 2};
    frame();
    ASSERT_EQ(lightBuffers(camera).size(), 1u);
    const CommandBuffer& buf = *lightBuffers(camera)[0];
    expectNear(findGlobal<cmd::SetGlobalVector>(buf, "_LightPos")->value, Vector4(1, 0, 0, 0));
    EXPECT_EQ(findGlobal<cmd::SetGlobalFloat>(buf, "_LightAsQuad")->value, 0.0f);
    // Rows (+x, +y), (+x, -y), (-x, -y), (-x, +y) of the rectangle, 0.005 in front; local +x is world -z.
    const Matrix4x4 verts = findGlobal<cmd::SetGlobalMatrix>(buf, "_LightVerts")->value;
    // A width of 2 gives local x of +1 and -1, which the turn maps to world z of -1 and +1. A
    // height of 1 gives y of 0.5 and -0.5, and the 0.005 offset goes along world x.
    const Vector3 corners[4] = {
        {1.005f, 0.5f, -1}, {1.005f, -0.5f, -1}, {1.005f, -0.5f, 1}, {1.005f, 0.5f, 1}};
    // The shader receives one corner per matrix row, while glm stores columns, hence glm::row.
    for (int i = 0; i < 4; ++i) expectNear(glm::row(verts, i), Vector4(corners[i], 0));

    // The count is asserted first, since the loop below checks nothing when there is no draw.
    ASSERT_EQ(countCommands<cmd::DrawMesh>(buf), 1);
    for (const Command& c : buf.commands())
        if (const auto* draw = std::get_if<cmd::DrawMesh>(&c)) {
            EXPECT_EQ(draw->mesh.get(), light.m_Cube.get());
            EXPECT_EQ(draw->material.get(), light.m_ProxyMaterial.get());
            EXPECT_EQ(draw->pass, 1);
            // The unit cube covers local x, y -10..10 and z 0..20.
            const Matrix4x4 toLocal = light.transform().worldToLocalMatrix() * draw->matrix;
            // Multiplying by the inverse of the light's transform cancels its placement and leaves
            // the cube in local units. It is 20 wide and 20 deep although m_Size is (2, 1, 2): the
            // size of the light does not limit how far it shines.
            expectNear(toLocal * Vector4(0.5f, 0.5f, 0.5f, 1), Vector4(10, 10, 20, 1), 1e-4f);
            expectNear(toLocal * Vector4(-0.5f, -0.5f, -0.5f, 1), Vector4(-10, -10, 0, 1), 1e-4f);
        }
}

// The tables are static and belong to no single light, so both materials must point to the very
// same textures; equal contents in separate textures would fail.
TEST_F(AreaLightTest, LookupTablesAreMadeOnceAndSharedByEveryLight) {
    AreaLight& first = addLight<AreaLight>("First", {0, 0, 0});
    AreaLight& second = addLight<AreaLight>("Second", {3, 0, 0});
    const char* names[3] = {"_TransformInv_Diffuse", "_TransformInv_Specular", "_AmpDiffAmpSpecFresnel"};
    // Read after both lights have been added, because by then the tables have to exist.
    const Texture2D* tables[3] = {AreaLight::s_TransformInvTexture_Diffuse.get(),
                                  AreaLight::s_TransformInvTexture_Specular.get(),
                                  AreaLight::s_AmpDiffAmpSpecFresnel.get()};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(tables[i], nullptr) << names[i];
        EXPECT_EQ(tables[i]->width(), 64);
        EXPECT_EQ(first.m_ProxyMaterial->getTexture(names[i]), tables[i]) << names[i];
        EXPECT_EQ(second.m_ProxyMaterial->getTexture(names[i]), tables[i]) << names[i];
    }
    // GGX's smoothest cell at normal view: entries 0, 2, 4, 6 = (5000, 0, 5000, 0).
    EXPECT_NEAR(AreaLight::s_TransformInvTexture_Specular->getPixel(0, 0).r, 5000, 5);
}

// A buffer is attached once per camera and from then on cleared and refilled. Two cameras show
// that the buffers are separate, and the pointers taken after the first frame show that they are
// kept.
TEST_F(AreaLightTest, OneBufferPerCameraClearedAndRefilledNeverRemade) {
    AreaLight& light = addLight<AreaLight>("Gate", {0, 0, 0});
    Camera& a = addCamera("A", {0, 0, 6}, kLookBack);
    Camera& b = addCamera("B", {2, 0, 6}, kLookBack);
    b.clearFlags = CameraClearFlags::Depth;  // draws over the first camera's picture instead of clearing it,
                                             // so both are seen and render
    frame();
    ASSERT_EQ(lightBuffers(a).size(), 1u);
    ASSERT_EQ(lightBuffers(b).size(), 1u);
    CommandBuffer* bufA = lightBuffers(a)[0];
    CommandBuffer* bufB = lightBuffers(b)[0];
    EXPECT_NE(bufA, bufB);
    EXPECT_EQ(bufA->name(), "Gate");
    EXPECT_EQ(bufB->name(), "Gate");
    // Drawing the light needs the camera's depth texture, which the light itself switches on.
    EXPECT_EQ(static_cast<int>(a.depthTextureMode) & static_cast<int>(DepthTextureMode::Depth), 1);
    // The number of commands serves as a fingerprint of one filling: a buffer that was refilled
    // without being cleared would grow from frame to frame.
    const std::size_t recorded = bufA->size();

    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(lightBuffers(a), std::vector<CommandBuffer*>{bufA});
    EXPECT_EQ(lightBuffers(b), std::vector<CommandBuffer*>{bufB});
    EXPECT_EQ(bufA->size(), recorded);
    // Two entries after four frames: a camera met again is found, not added.
    EXPECT_EQ(light.m_Cameras.size(), 2u);

    // A camera that no longer sees the volume keeps its buffer, empty.
    a.transform().setEulerAngles({0, 0, 0});
    frame();
    EXPECT_EQ(lightBuffers(a), std::vector<CommandBuffer*>{bufA});
    EXPECT_EQ(bufA->size(), 0u);
    EXPECT_EQ(bufB->size(), recorded);
}

// Covers both ends of the link between light and camera: a destroyed camera must leave no entry in
// the light, and a destroyed light must leave no buffer on a camera that lives on.
TEST_F(AreaLightTest, DestroyedCamerasAreForgottenAndTheLightDetachesFromTheRest) {
    AreaLight& light = addLight<AreaLight>("Gate", {0, 0, 0});
    Camera& a = addCamera("A", {0, 0, 6}, kLookBack);
    Camera& b = addCamera("B", {2, 0, 6}, kLookBack);
    b.clearFlags = CameraClearFlags::Depth;  // draws over the first camera's picture instead of clearing it,
                                             // so both are seen and render
    frame();
    ASSERT_EQ(light.m_Cameras.size(), 2u);

    engine::destroy(b.gameObject());
    // The entry is dropped by the time the next frame has run; the surviving camera keeps its
    // single buffer.
    frame();
    EXPECT_EQ(light.m_Cameras.size(), 1u);
    ASSERT_EQ(lightBuffers(a).size(), 1u);

    engine::destroy(light.gameObject());
    // The frame lets the destruction run to its end before the camera is asked for its buffers.
    frame();
    EXPECT_TRUE(lightBuffers(a).empty());
}

// Disabling clears the commands but does not detach the buffer, so the same pointer is found
// before, during and after. An attached empty buffer draws nothing.
TEST_F(AreaLightTest, DisablingEmptiesTheBuffersWhichStayAttached) {
    AreaLight& light = addLight<AreaLight>("Gate", {0, 0, 0});
    Camera& camera = addCamera("Eye", {0, 0, 6}, kLookBack);
    frame();
    CommandBuffer* buf = lightBuffers(camera)[0];
    light.setEnabled(false);
    frame();
    EXPECT_EQ(lightBuffers(camera), std::vector<CommandBuffer*>{buf});
    EXPECT_EQ(buf->size(), 0u);
    light.setEnabled(true);
    frame();
    EXPECT_EQ(lightBuffers(camera), std::vector<CommandBuffer*>{buf});
    EXPECT_GT(buf->size(), 0u);
}

// A camera whose target has the Shadowmap format is drawing depth, not a picture, so the light
// must ignore it. The light's own map has this format too.
TEST_F(AreaLightTest, CameraRenderingIntoAShadowMapGetsNoBuffer) {
    AreaLight& light = addLight<AreaLight>("Gate", {0, 0, 0});
    Camera& camera = addCamera("Depth", {0, 0, 6}, kLookBack);
    RenderTexture target(64, 64, 24, TextureFormat::Shadowmap);
    camera.setTargetTexture(&target);
    frame();
    EXPECT_TRUE(lightBuffers(camera).empty());
    // No entry may be made either, or the light would keep track of a camera it does not draw for.
    EXPECT_EQ(light.m_Cameras.size(), 0u);
}

// -- shadows ------------------------------------------------------------------------------------------------

class AreaLightShadowTest : public LightLogicTest {
protected:
    // A light of 1 x 1 that reaches 2 deep. Angle 0 gives a box and a positive angle a frustum; at
    // 90 degrees the apex is 0.5 behind the rectangle.
    AreaLight& shadowedLight(float angle) {
        AreaLight& light = addLight<AreaLight>("Gate", {0, 0, 0});
        light.m_Shadows = true;
        light.m_Angle = angle;
        light.m_Size = {1, 1, 2};
        return light;
    }
};

// The depth map belongs to the light and not to a camera, so the second camera of a frame must
// reuse what the first one caused to be drawn.
TEST_F(AreaLightShadowTest, TwoCamerasOneShadowRenderPerFrame) {
    AreaLight& light = shadowedLight(0);
    Camera& a = addCamera("A", {0, 0, 6}, kLookBack);
    Camera& b = addCamera("B", {2, 0, 6}, kLookBack);
    b.clearFlags = CameraClearFlags::Depth;  // draws over the first camera's picture instead of clearing it,
                                             // so both are seen and render
    for (int i = 0; i < 3; ++i) {
        // Reset in each pass, so that the count below covers a single frame.
        render::stats() = {};
        frame();
        // Two viewing cameras and, in the first frame, one shadow update: its clearing render and its
        // replacement render. Nothing moves, so the later frames keep that map.
        EXPECT_EQ(render::stats().cameras, i == 0 ? 4 : 2);
        // The stamp moves on in the later frames too, although nothing is redrawn: it tells when
        // the map was last found valid, not when it was drawn. The 1 is taken off because the
        // counter has already passed the frame just rendered.
        EXPECT_EQ(light.m_ShadowmapRenderTime, static_cast<std::int64_t>(Time::renderedFrameCount()) - 1);
        for (Camera* camera : {&a, &b}) {
            ASSERT_EQ(lightBuffers(*camera).size(), 1u);
            const auto* map = findGlobal<cmd::SetGlobalTexture>(*lightBuffers(*camera)[0], "_Shadowmap");
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(map->texture.texture.get(), light.m_Shadowmap.get());
        }
    }
    EXPECT_EQ(light.m_Shadowmap->width(), 2048);
    EXPECT_EQ(light.m_Shadowmap->format(), TextureFormat::Shadowmap);
    EXPECT_EQ(light.m_Shadowmap->name(), "AreaLight Shadowmap");
    // The proxy cube three times: marking the map's volume, lit outside it, lit and shadowed inside.
    std::vector<int> passes;
    for (const Command& c : lightBuffers(a)[0]->commands())
        if (const auto* draw = std::get_if<cmd::DrawMesh>(&c)) {
            EXPECT_EQ(draw->mesh.get(), light.m_Cube.get());
            passes.push_back(draw->pass);
        }
    // The order matters as much as the set: the volume has to be marked before the two lighting
    // draws that depend on the mark.
    EXPECT_EQ(passes, (std::vector<int>{AreaLight::kMarkShadowVolumePass, AreaLight::kUnshadowedPass,
                                        AreaLight::kShadowedPass}));
}

// The divisor stays 2048 whatever the size of the map. The map is 512 wide here on purpose, so
// dividing by the real width would give 24 / 512 and fail.
TEST_F(AreaLightShadowTest, SamplingValuesAreTheSettingsOverTwoThousandAndFortyEight) {
    AreaLight& light = shadowedLight(0);
    light.m_ShadowmapRes = AreaLight::TextureSize::x512;
    Camera& camera = addCamera("Eye", {0, 0, 6}, kLookBack);
    frame();
    const CommandBuffer& buf = *lightBuffers(camera)[0];
    EXPECT_FLOAT_EQ(findGlobal<cmd::SetGlobalFloat>(buf, "_ShadowReceiverWidth")->value, 24.0f / 2048.0f);
    EXPECT_FLOAT_EQ(findGlobal<cmd::SetGlobalFloat>(buf, "_ShadowReceiverDistanceScale")->value, 0.25f);
    // The values are about 0.002 and 0.011. The default tolerance of 1e-5 would let the smaller
    // one be off by half a percent, hence the tighter one.
    expectNear(findGlobal<cmd::SetGlobalVector>(buf, "_ShadowLightWidth")->value,
               Vector4(4.0f / 2048.0f, 22.0f / 2048.0f, 0, 0), 1e-8f);
    EXPECT_FLOAT_EQ(findGlobal<cmd::SetGlobalFloat>(buf, "_ShadowBias")->value, 0.001f);
    // The shader gets the projection with ordinary depth, not the linear variant.
    EXPECT_EQ(findGlobal<cmd::SetGlobalMatrix>(buf, "_ShadowProjectionMatrix")->value,
              light.GetProjectionMatrix(false));
    EXPECT_EQ(light.m_Shadowmap->width(), 512);
    EXPECT_EQ(light.m_ProxyMaterial->getTexture("_ShadowmapDummy"), light.m_ShadowmapDummy.get());
    EXPECT_EQ(light.m_ShadowmapDummy->format(), TextureFormat::A8);
}

// The camera sits at the apex, 0.5 behind the rectangle, so a near plane of 0.5 falls on the
// rectangle and a far plane of 0.5 + 2 = 2.5 on the end of the volume.
TEST_F(AreaLightShadowTest, ShadowCameraCoversTheLightVolume) {
    AreaLight& light = shadowedLight(90);
    addCamera("Eye", {0, 0, 6}, kLookBack);
    frame();
    ASSERT_TRUE(light.m_ShadowmapCamera);
    const Camera& cam = *light.m_ShadowmapCamera;
    EXPECT_EQ(cam.gameObject().name(), "Shadowmap Camera");
    EXPECT_EQ(cam.transform().parent(), &light.transform());
    // The camera stays disabled so that it does not render along with the scene's cameras; the
    // light has it render when a map is due.
    EXPECT_FALSE(cam.enabled());
    EXPECT_FALSE(cam.orthographic);
    EXPECT_NEAR(cam.transform().localPosition().z, -0.5f, 1e-6f);
    EXPECT_NEAR(cam.nearClipPlane, 0.5f, 1e-6f);
    EXPECT_NEAR(cam.farClipPlane, 2.5f, 1e-6f);
    EXPECT_FLOAT_EQ(cam.fieldOfView, 90);
    EXPECT_EQ(cam.cullingMask, light.m_ShadowCullingMask);
    EXPECT_EQ(cam.clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(cam.renderingPath, RenderingPath::Forward);

    // The same camera is set up anew for the box, which the reference taken above relies on. There
    // is no apex now, so it moves to the rectangle itself: near 0, far 2, and an orthographic size
    // of half the height of 1.
    light.m_Angle = 0;
    frame();
    EXPECT_TRUE(cam.orthographic);
    EXPECT_EQ(cam.transform().localPosition(), Vector3(0));
    EXPECT_FLOAT_EQ(cam.nearClipPlane, 0);
    EXPECT_FLOAT_EQ(cam.farClipPlane, 2);
    EXPECT_FLOAT_EQ(cam.orthographicSize, 0.5f);
    EXPECT_FLOAT_EQ(cam.aspect, 1);
}

// A failed attempt is not remembered: two frames give two lines, so a shader assigned later still
// gets its chance.
TEST_F(AreaLightShadowTest, MissingShadowmapShaderIsLoggedOnEachAttempt) {
    AreaLight& light = shadowedLight(0);
    light.m_ShadowmapShader = Ref<Shader>();
    Camera& camera = addCamera("Eye", {0, 0, 6}, kLookBack);
    frame();
    frame();
    EXPECT_EQ(countLogLines("AreaLight's shadowmap shader not assigned."), 2);
    EXPECT_FALSE(light.m_ShadowmapCamera);
    // The light still shines, unshadowed by a map it does not have.
    ASSERT_EQ(lightBuffers(camera).size(), 1u);
    EXPECT_EQ(countCommands<cmd::DrawMesh>(*lightBuffers(camera)[0]), 1);
}

// Each resource goes its own way: the maps return to the pool, while the shadow camera, the blur
// material and the dummy texture are destroyed.
TEST_F(AreaLightShadowTest, DestroyingTheLightHandsItsMapsBackAndTakesItsShadowCamera) {
    AreaLight& light = shadowedLight(0);
    light.gameObject().addComponent<FogLight>();
    addCamera("Eye", {0, 0, 6}, kLookBack);
    frame();
    // Asked for by hand here, as the fog's image pass would do it; without the request there would
    // be no blurred map to hand back.
    light.UpdateBlurredShadowmap();
    ASSERT_TRUE(light.m_Shadowmap);
    ASSERT_TRUE(light.m_BlurredShadowmap);
    // A plain pointer that is still read after the light is gone. That works because the light
    // releases the texture to the pool, which keeps it, instead of destroying it.
    RenderTexture* map = light.m_Shadowmap.get();
    // These Refs only watch: they turn false once their object is destroyed and do not keep it
    // alive.
    const Ref<GameObject> shadowCamera(&light.m_ShadowmapCamera->gameObject());
    const Ref<Material> blur(light.m_BlurShadowmapMaterial.get());
    const Ref<Texture2D> dummy(light.m_ShadowmapDummy.get());
    ASSERT_TRUE(blur);
    ASSERT_TRUE(dummy);

    // The cast picks out the component, so the game object stays. The shadow camera hangs below
    // that object and so would not go with it; the light has to remove it.
    engine::destroy(static_cast<Component&>(light));
    frame();
    EXPECT_FALSE(shadowCamera);
    EXPECT_FALSE(blur);
    EXPECT_FALSE(dummy);
    // Handed back: the pool lends the same texture to the next asker.
    RenderTexture* again = RenderTexture::getTemporary(map->descriptor());
    EXPECT_EQ(again, map);
    // Returned so that the test leaves nothing lent out.
    RenderTexture::releaseTemporary(again);
}

// What makes the light draw its depth map again, and what makes the fog's blurred map again. A map kept
// from an earlier frame stays only while what it was made from is as it was.
struct KeepCase {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char* name;
    // Applied once, after both maps have been made and before the frame in which they may be made
    // again.
    std::function<void(AreaLight&, FogLight&, GameObject& caster, GameObject& farAway)> change;
    // Where this is true, blurredMapAgain has to be true as well, because the blurred map is
    // computed from the depth map.
    bool depthMapAgain;
    bool blurredMapAgain;
};

class AreaLightShadowKeep : public AreaLightShadowTest, public ::testing::WithParamInterface<KeepCase> {};

// Makes both maps, applies one change, runs one more frame and looks at what was redone. The
// number of camera renders gives away a new depth map, and a marker left in the blur material
// gives away a new blurred one.
TEST_P(AreaLightShadowKeep, MakesAgainExactlyWhatChanged) {
    AreaLight& light = shadowedLight(90);
    FogLight& fog = light.gameObject().addComponent<FogLight>();
    GameObject& caster = scene().createObject("Caster");
    // In the middle of the volume, which reaches from z = 0 to 2, while the other cube at y = 40
    // is far outside its half width of 2.5.
    caster.transform().setPosition({0, 0, 1});
    caster.addComponent<MeshFilter>().setSharedMesh(Mesh::primitive(PrimitiveType::Cube));
    caster.addComponent<MeshRenderer>().setSharedMaterial(material());
    GameObject& farAway = scene().createObject("Far away");
    farAway.transform().setPosition({0, 40, 0});
    farAway.addComponent<MeshFilter>().setSharedMesh(Mesh::primitive(PrimitiveType::Cube));
    farAway.addComponent<MeshRenderer>().setSharedMaterial(material());
    // The frame draws the depth map for a camera that sees the light, so one has to be there.
    addCamera("Eye", {0, 0, 6}, kLookBack);
    frame();
    light.UpdateBlurredShadowmap();
    ASSERT_TRUE(light.m_BlurredShadowmap);
    // The blur sets this on every making of the map, never otherwise.
    light.m_BlurShadowmapMaterial->setFloat("_ESMExponent", -1.0f);

    GetParam().change(light, fog, caster, farAway);
    // Reset after the change, so that just the work it causes is counted.
    render::stats() = {};
    frame();
    light.UpdateBlurredShadowmap();
    // The viewing camera, and a clearing and a replacement render for a new depth map.
    EXPECT_EQ(render::stats().cameras, GetParam().depthMapAgain ? 3 : 1);
    // An exponent of -1 still in place means that the blur has not run since the marker was set.
    EXPECT_EQ(*light.m_BlurShadowmapMaterial->getFloat("_ESMExponent") != -1.0f, GetParam().blurredMapAgain);
    EXPECT_TRUE(light.m_BlurredShadowmap);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AreaLightShadowKeep,
    ::testing::Values(
        KeepCase{"Nothing", [](AreaLight&, FogLight&, GameObject&, GameObject&) {}, false, false},
        KeepCase{"CasterMoves",
                 [](AreaLight&, FogLight&, GameObject& c, GameObject&) {
                     // A small step, so that the caster is in the volume both before and after it.
                     c.transform().setPosition({0.2f, 0, 1});
                 },
                 true, true},
        KeepCase{"CasterHidden",
                 [](AreaLight&, FogLight&, GameObject& c, GameObject&) { c.setActive(false); }, true, true},
        KeepCase{"LightTurns",
                 [](AreaLight& l, FogLight&, GameObject&, GameObject&) {
                     l.transform().setEulerAngles({0, 10, 0});
                 },
                 true, true},
        KeepCase{"LightAngleChanges",
                 [](AreaLight& l, FogLight&, GameObject&, GameObject&) { l.m_Angle = 60; }, true, true},
        KeepCase{"MapSizeChanges",
                 [](AreaLight& l, FogLight&, GameObject&, GameObject&) {
                     l.m_ShadowmapRes = AreaLight::TextureSize::x1024;
                 },
                 true, true},
        KeepCase{"SomethingOutOfTheLightMoves",
                 [](AreaLight&, FogLight&, GameObject&, GameObject& far) {
                     // Still at y = 40 and so still outside the volume: movement there must not
                     // cost a new map.
                     far.transform().setPosition({3, 40, 0});
                 },
                 false, false},
        KeepCase{"ExponentChanges",
                 [](AreaLight&, FogLight& f, GameObject&, GameObject&) { f.m_ESMExponent = 20; }, false,
                 true},
        KeepCase{"BlurChanges",
                 [](AreaLight&, FogLight& f, GameObject&, GameObject&) {
                     // Both settings act on the blur alone, so the depth map underneath is kept.
                     f.m_BlurIterations = 2;
                     f.m_BlurSize = 1.5f;
                 },
                 false, true},
        KeepCase{"FogMapSizeChanges",
                 [](AreaLight&, FogLight& f, GameObject&, GameObject&) {
                     // Changes the size at which the downsampling ends, not the depth map it
                     // starts from.
                     f.m_ShadowmapRes = FogLight::TextureSize::x512;
                 },
                 false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Asks for the blurred map from inside the frame, after the camera has rendered, as the fog's image pass
// does.
class BlurredMapProbe : public Component, public RenderCallbacks {
public:
    Ref<AreaLight> light;
    // Lets the test make sure that the callback really ran; otherwise its other checks could pass
    // without any request.
    int asked = 0;

protected:
    void onPostRender() override {
        light->UpdateBlurredShadowmap();
        ++asked;
    }
};

class AreaLightBlurTest : public AreaLightShadowTest {
protected:
    // Widths only: depthMap is 0 when the light has no map, and levels lists the chain from its
    // first, largest level to its last.
    struct Chain {
        int depthMap;
        std::vector<int> levels;
    };
    // Builds a light, asks for its blurred map and notes the sizes. There is no camera in this
    // scene unless a test adds one, so the request itself has to get the depth map drawn.
    Chain chainFor(AreaLight::TextureSize lightRes, bool lightShadows, FogLight::TextureSize fogRes) {
        AreaLight& light = shadowedLight(0);
        light.m_ShadowmapRes = lightRes;
        light.m_Shadows = lightShadows;
        light.gameObject().addComponent<FogLight>().m_ShadowmapRes = fogRes;
        light.UpdateBlurredShadowmap();
        // Copied out before the light is destroyed, since the textures go back to the pool with
        // it.
        Chain chain{light.m_Shadowmap ? light.m_Shadowmap->width() : 0, {}};
        for (const Ref<RenderTexture>& t : light.temp) chain.levels.push_back(t ? t->width() : 0);
        // The last level is the blurred map itself, not a copy of it.
        EXPECT_EQ(light.m_BlurredShadowmap.get(), light.temp.back().get());
        EXPECT_EQ(light.m_BlurredShadowmap->format(), TextureFormat::RG16F);
        // Clears the scene for the next call, so that one test can run several chains without an
        // earlier light taking part.
        engine::destroy(light.gameObject());
        frame();
        return chain;
    }
};

// The depth map has the light's own size, or twice that when its shadows are off. It is halved
// until the fog's size is reached: 2048 to 256 takes 3 levels, 4096 to 256 takes 4. At least one
// level is made, so a map of 1024 for a fog size of 1024 still ends at 512.
TEST_F(AreaLightBlurTest, DownsampleChains) {
    using A = AreaLight::TextureSize;
    using F = FogLight::TextureSize;
    struct Case {
        A light;
        bool shadows;
        F fog;
        int depthMap;
        std::vector<int> levels;
    };
    for (const Case& c :
         {Case{A::x2048, true, F::x256, 2048, {1024, 512, 256}},
          Case{A::x2048, false, F::x256, 4096, {2048, 1024, 512, 256}},
          Case{A::x512, false, F::x1024, 1024, {512}}, Case{A::x1024, true, F::x1024, 1024, {512}}}) {
        const Chain chain = chainFor(c.light, c.shadows, c.fog);
        EXPECT_EQ(chain.depthMap, c.depthMap) << static_cast<int>(c.light) << " " << c.shadows;
        EXPECT_EQ(chain.levels, c.levels) << static_cast<int>(c.light) << " " << c.shadows;
    }
}

// The null device, reporting a smaller largest texture than it really allows.
template <int kMaxTextureSize>
class AreaLightOnDeviceTest : public AreaLightBlurTest {
protected:
    // Takes the null device's description and changes the size limit alone, so a different outcome
    // can come from nothing else.
    std::unique_ptr<render::Device> makeDevice() override {
        render::DeviceInfo info = render::nullDeviceInfo();
        info.maxTextureSize = kMaxTextureSize;
        return render::makeNullDevice(info);
    }
};
using AreaLightOnSmallDeviceTest = AreaLightOnDeviceTest<6000>;

TEST_F(AreaLightOnSmallDeviceTest, DoubledDepthMapStaysWithinTheLargestTextureTheDeviceMakes) {
    using F = FogLight::TextureSize;
    // x4096 with its own shadows off asks for 8192; a device whose limit is 6000 gets 4096 and the chain
    // still ends at the fog's size.
    const Chain chain = chainFor(AreaLight::TextureSize::x4096, false, F::x256);
    EXPECT_EQ(chain.depthMap, 4096);
    EXPECT_EQ(chain.levels, (std::vector<int>{2048, 1024, 512, 256}));
    // Sizes the device can make are unchanged.
    EXPECT_EQ(chainFor(AreaLight::TextureSize::x2048, false, F::x1024).depthMap, 4096);
}

// A device whose largest texture is smaller than the light's map: the light draws unshadowed, says so in
// one line, and nothing reads the map that was never made.
using AreaLightOnTinyDeviceTest = AreaLightOnDeviceTest<1024>;

TEST_F(AreaLightOnTinyDeviceTest, ALightWhoseMapCannotBeMadeDrawsUnshadowedWithOneLine) {
    AreaLight& light = shadowedLight(0);
    light.m_ShadowmapRes = AreaLight::TextureSize::x2048;
    Camera& camera = addCamera("Eye", {0, 0, 6}, kLookBack);
    // Cleared so that the count of lines below covers this frame alone.
    Log::clear();
    frame();
    EXPECT_FALSE(light.m_Shadowmap);
    ASSERT_EQ(lightBuffers(camera).size(), 1u);
    const CommandBuffer& buf = *lightBuffers(camera)[0];
    // Binding nothing is right here: the single unshadowed draw does not read the map.
    EXPECT_EQ(findGlobal<cmd::SetGlobalTexture>(buf, "_Shadowmap"), nullptr);
    ASSERT_EQ(countCommands<cmd::DrawMesh>(buf), 1);
    for (const Command& c : buf.commands()) {
        if (const auto* draw = std::get_if<cmd::DrawMesh>(&c)) {
            EXPECT_EQ(draw->pass, 1);  // unshadowed
        }
    }
    // Asserted before the text is read, since lines()[0] needs a line to be there.
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(Log::lines()[0].text,
              "AreaLight 'Gate': no AreaLight Shadowmap of 2048 x 2048 (the device makes at most 1024); the "
              "light is unshadowed");

    // The fog's map needs the depth map too: none this frame, and no level of the chain is left lent.
    light.gameObject().addComponent<FogLight>();
    // The number of pooled textures lent out before the request. If the chain were started and
    // then given up without being released, the count afterwards would be higher.
    const std::size_t lent = render::temporaryCount();
    light.UpdateBlurredShadowmap();
    EXPECT_FALSE(light.m_BlurredShadowmap);
    EXPECT_EQ(render::temporaryCount(), lent);

    // A size the device makes shadows again.
    light.m_ShadowmapRes = AreaLight::TextureSize::x1024;
    frame();
    ASSERT_TRUE(light.m_Shadowmap);
    EXPECT_EQ(light.m_Shadowmap->width(), 1024);
}

// A device of one texel: the doubled depth map is 1 x 1 and halves to nothing, so there is no chain to
// divide by and the fog gets no map.
using AreaLightOnOneTexelDeviceTest = AreaLightOnDeviceTest<1>;

TEST_F(AreaLightOnOneTexelDeviceTest, AMapOfOneTexelMakesNoChain) {
    AreaLight& light = shadowedLight(0);
    // With its own shadows off the light takes the doubling path, where the size is cut down to
    // what the device allows: 1. Half of that is 0 in whole numbers.
    light.m_Shadows = false;
    light.gameObject().addComponent<FogLight>();
    light.UpdateBlurredShadowmap();
    EXPECT_FALSE(light.m_BlurredShadowmap);
    // Callers that read the last level rely on the chain holding at least one, so no chain goes
    // together with no blurred map.
    EXPECT_TRUE(light.temp.empty());
}

// The material keeps one value per name, so what is read here is what stands after the whole chain
// and the last blur iteration.
TEST_F(AreaLightBlurTest, FirstLevelTexelSizeAndBlurSizes) {
    AreaLight& light = shadowedLight(0);
    FogLight& fog = light.gameObject().addComponent<FogLight>();
    fog.m_BlurIterations = 3;
    fog.m_BlurSize = 1;
    fog.m_ESMExponent = 30;
    light.UpdateBlurredShadowmap();
    const Material& blur = *light.m_BlurShadowmapMaterial;
    expectNear(*blur.getVector("_TexelSize"), Vector4(0.5f / 256, 0.5f / 256, 0, 0), 1e-9f);
    // 1.44 is 1.2 * 1.2, starting from a size of 1: what stands after three iterations.
    EXPECT_FLOAT_EQ(*blur.getFloat("_BlurSize"), 1.44f);
    expectNear(*blur.getVector("_MainTex_TexelSize"), Vector4(1.0f / 256, 1.0f / 256, 0, 0), 1e-9f);
    EXPECT_FLOAT_EQ(*blur.getFloat("_ESMExponent"), 30);
    // The values of a box light, as in the BoxLight test: this light has angle 0.
    expectNear(*blur.getVector("_ZParams"), Vector4(0, -1, 0, 0));
    EXPECT_EQ(blur.getTexture("_Shadowmap"), light.m_Shadowmap.get());
}

TEST_F(AreaLightBlurTest, DepthMapIsSharedWithTheCamerasOfTheSameFrame) {
    AreaLight& light = shadowedLight(0);
    light.gameObject().addComponent<FogLight>();
    Camera& camera = addCamera("Eye", {0, 0, 6}, kLookBack);
    // It sits on the camera's own object so that this camera's rendering triggers it, at a point
    // in the frame where the depth map has already been drawn.
    auto& probe = camera.gameObject().addComponent<BlurredMapProbe>();
    probe.light = Ref<AreaLight>(&light);
    render::stats() = {};
    frame();
    ASSERT_EQ(probe.asked, 1);
    // The viewing camera and one shadow update; the blurred map made no depth map of its own.
    EXPECT_EQ(render::stats().cameras, 3);
    // Equal stamps mean that both maps count as made in the same frame, which is what allows the
    // blur to take the depth map as it is.
    EXPECT_EQ(light.m_BlurredShadowmapRenderTime, light.m_ShadowmapRenderTime);
    EXPECT_EQ(light.m_BlurredShadowmap->width(), 256);
}

// Without the shader the request ends in one log line and a null result, and no half-made material
// may remain that a later call could mistake for a working one.
TEST_F(AreaLightBlurTest, MissingBlurShaderLeavesNoBlurredMap) {
    AreaLight& light = shadowedLight(0);
    light.gameObject().addComponent<FogLight>();
    light.m_BlurShadowmapShader = Ref<Shader>();
    EXPECT_EQ(light.GetBlurredShadowmap(), nullptr);
    EXPECT_EQ(countLogLines("Missing shader"), 1);
    EXPECT_FALSE(light.m_BlurShadowmapMaterial);
}

}  // namespace
}  // namespace yingling_test
