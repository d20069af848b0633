// TubeLight and TubeLightShadowPlane without a GPU: source mesh and bounds, the buffer's values, shadow-plane
// entries and per-camera buffers, on the null device.
#include <cmath>

#include "TubeLight/Scripts/TubeLight.h"
#include "engine/io/scene_loader.h"
#include "engine/render/color.h"
#include "engine/render/texture.h"
#include "lighting/light_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

// Compares the four components with an absolute tolerance. EXPECT_NEAR does not stop the test, so
// one wrong vector reports each component that is off, with its index.
void expectNear(const Vector4& actual, const Vector4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Tests that read the buffer call lightInView(), then frame(), then buffer(). lightInView() is
// what sets m_camera, and buffer() dereferences it unchecked, so a test that makes its light with
// addLight() alone must not call buffer().
class TubeLightTest : public LightLogicTest {
protected:
    // A tube light at `position` and a camera 5 units in front of it, looking at it.
    TubeLight& lightInView(const Vector3& position = {0, 0, 0}) {
        TubeLight& light = addLight<TubeLight>("Candle", position);
        m_camera = &addCamera("Eye", position + Vector3(0, 0, -5));
        return light;
    }
    // Fetch this again after each frame() rather than keeping the reference, since the light
    // reuses its buffer object and refills it. The size check does not stop the test, and at(0)
    // then throws on an empty list instead of reading past its end.
    const CommandBuffer& buffer() {
        const auto buffers = lightBuffers(*m_camera);
        EXPECT_EQ(buffers.size(), 1u);
        return *buffers.at(0);
    }
    // Stays null until lightInView() has run.
    Camera* m_camera = nullptr;
};

TEST_F(TubeLightTest, DefaultsMakeAPointLightWithACollapsedSource) {
    TubeLight& light = lightInView({1, 2, 3});
    frame();
    EXPECT_EQ(light.transform().localScale(), Vector3(1));
    // With the source not shown, the vertices all sit on one point, so the mesh has no area to
    // draw. The object still needs real bounds, which are checked next, to be seen by a camera.
    for (const Vector3& v : light.m_SourceMesh->vertices()) EXPECT_EQ(v, Vector3(0.0001f));
    // Bounds: k = (10 + 0.3) * 1.02 / 0.3 on each side, at scale 1.
    const float k = 10.3f * 1.02f / 0.3f;
    // Extents are half the size of the box: k = 10.3 * 1.02 / 0.3 = 35.02, so 17.51 is expected
    // here.
    EXPECT_NEAR(light.m_SourceMesh->bounds().extents.x, k * 0.5f, 1e-4f);

    const CommandBuffer& buf = buffer();
    // The w component holds one over the squared range: the default range of 10 gives 1 / 100 =
    // 0.01. The tight tolerance is there because that value is itself small.
    expectNear(findGlobal<cmd::SetGlobalVector>(buf, "_LightPos")->value, Vector4(1, 2, 3, 0.01f), 1e-6f);
    expectNear(findGlobal<cmd::SetGlobalVector>(buf, "_LightAxis")->value, Vector4(0, 1, 0, 0));
    EXPECT_FLOAT_EQ(findGlobal<cmd::SetGlobalFloat>(buf, "_LightRadius")->value, 0.3f);
    EXPECT_FLOAT_EQ(findGlobal<cmd::SetGlobalFloat>(buf, "_LightLength")->value, 0.0f);
    EXPECT_FLOAT_EQ(findGlobal<cmd::SetGlobalFloat>(buf, "_LightAsQuad")->value, 0.0f);
    ASSERT_EQ(countCommands<cmd::DrawMesh>(buf), 1);
    for (const Command& c : buf.commands())
        if (const auto* draw = std::get_if<cmd::DrawMesh>(&c)) {
            // Compares identity, not contents: the draw must use the light's own sphere mesh
            // rather than a copy.
            EXPECT_EQ(draw->mesh.get(), light.m_Sphere.get());
            EXPECT_EQ(draw->pass, 0);
            // The proxy sphere reaches R + r = 10.3 around the light, in world units.
            EXPECT_NEAR(draw->matrix[0][0], 2 * 10.3f, 1e-4f);
            // Matrices are indexed by column, so matrix[3] is the translation and matrix[0][0]
            // above is the x scale. That scale is a diameter, 20.6, for a reach of 10.3.
            expectNear(draw->matrix[3], Vector4(1, 2, 3, 1));
        }
}

TEST_F(TubeLightTest, MissingPlanesAreHandedOnAsPlanesThatClipNothing) {
    TubeLight& light = lightInView();
    GameObject& planeObject = scene().createObject("Table");
    planeObject.transform().setPosition({0, 2, 0});
    // Turning -90 degrees about x takes forward from +z to +y, which makes the plane's normal (0,
    // 1, 0).
    planeObject.transform().setEulerAngles({-90, 0, 0});  // forward +y
    auto& plane = planeObject.addComponent<TubeLightShadowPlane>();
    plane.m_Feather = 5;

    // Both rounds use the same light, so the second also shows that a plane assigned between two
    // frames reaches the buffer. Slot 0 stays empty throughout and must keep its defaults.
    for (int assigned : {0, 1}) {
        light.m_ShadowPlanes[1] = assigned ? Ref<TubeLightShadowPlane>(&plane) : Ref<TubeLightShadowPlane>();
        frame();
        const CommandBuffer& buf = buffer();
        expectNear(findGlobal<cmd::SetGlobalVector>(buf, "_ShadowPlane0")->value, Vector4(0, 0, 0, 1));
        EXPECT_FLOAT_EQ(findGlobal<cmd::SetGlobalFloat>(buf, "_ShadowPlaneFeather0")->value, 1);
        // The normal goes in xyz, and w is its dot product with the plane's position: (0, 1, 0) .
        // (0, 2, 0) = 2. A zero normal, as in the default, gives the same result for each point in
        // space, so nothing is divided by it.
        expectNear(findGlobal<cmd::SetGlobalVector>(buf, "_ShadowPlane1")->value,
                   assigned ? Vector4(0, 1, 0, 2) : Vector4(0, 0, 0, 1));
        // The feather is scaled on the way: the 5 set above arrives as 0.5. A slot without a plane
        // hands on 1.
        EXPECT_FLOAT_EQ(findGlobal<cmd::SetGlobalFloat>(buf, "_ShadowPlaneFeather1")->value,
                        assigned ? 0.5f : 1);
    }

    // The loop ended with the plane assigned, so slot 1 still refers to the destroyed component
    // here. GetShadowPlaneParams() is called directly, without another frame.
    engine::destroy(planeObject);  // a destroyed plane reads as missing
    std::vector<TubeLightShadowPlane::Params> p(2);
    light.GetShadowPlaneParams(p);
    expectNear(p[1].plane, Vector4(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(p[1].feather, 1);
}

TEST_F(TubeLightTest, ShadowPlaneArraysOfTheWrongLengthAreReplaced) {
    TubeLight& light = addLight<TubeLight>("Candle", {0, 0, 0});
    // Covers empty, too short and too long. The caller's own vector is resized in place and
    // returned by reference, hence the comparison of addresses.
    for (std::size_t size : {0u, 1u, 3u}) {
        std::vector<TubeLightShadowPlane::Params> p(size);
        std::vector<TubeLightShadowPlane::Params>& returned = light.GetShadowPlaneParams(p);
        EXPECT_EQ(&returned, &p);
        EXPECT_EQ(p.size(), 2u);
    }
    // A scene that gives fewer than two entries: the absent ones are missing planes.
    light.m_ShadowPlanes.resize(1);
    std::vector<TubeLightShadowPlane::Params> p(2);
    light.GetShadowPlaneParams(p);
    expectNear(p[1].plane, Vector4(0, 0, 0, 1));
}

TEST_F(TubeLightTest, ShownTubeIsStretchedToItsLength) {
    TubeLight& light = lightInView({0, 1, 0});
    light.m_RenderSource = true;
    light.m_Radius = 0.3f;
    light.m_Length = 2;
    frame();
    // A shown source is scaled to its diameter, 2 * 0.3 = 0.6. The vertex offsets and the bounds
    // below are in mesh units and need this factor to become world units.
    EXPECT_NEAR(light.transform().localScale().x, 0.6f, 1e-6f);
    const auto& original = light.m_Capsule->vertices();
    const auto& moved = light.m_SourceMesh->vertices();
    // In mesh units half the length is 1 / 0.6 = 1.667, written here as L * 0.25 / r. The
    // template's cap centres already stand at 0.5, so the vertices have to move by the remaining
    // 1.167.
    const float offset = 2 * 0.25f / 0.3f - 0.5f;
    // The sign of the template's y decides the direction, so the upper and lower halves move apart
    // without changing shape and the middle section alone grows longer.
    for (std::size_t i = 0; i < original.size(); ++i)
        EXPECT_NEAR(moved[i].y, original[i].y + (original[i].y >= 0 ? offset : -offset), 1e-5f) << i;
    // End-cap centres (template y = +-0.5) one world unit from the light's position.
    EXPECT_NEAR((0.5f + offset) * 0.6f, 1.0f, 1e-5f);
    // For a tube with length, the position handed on is one end of the segment, not its centre: y
    // = 1 - 2 / 2 = 0.
    expectNear(findGlobal<cmd::SetGlobalVector>(buffer(), "_LightPos")->value, Vector4(0, 0, 0, 0.01f),
               1e-6f);
    // Bounds: a cube of half-size 1.02 (R + r + L/2) in world units.
    EXPECT_NEAR(light.m_SourceMesh->bounds().extents.x * 0.6f, 1.02f * (10 + 0.3f + 1), 1e-4f);
}

TEST_F(TubeLightTest, VerticesAreRewrittenOnlyWhenLengthOrScaleChanges) {
    TubeLight& light = lightInView();
    light.m_RenderSource = true;
    frame();
    // A copy, not a reference, because the mesh's vertices are replaced on the next line.
    const std::vector<Vector3> first = light.m_SourceMesh->vertices();
    // The light is not told about this write. It goes by its length and scale, so the marker
    // survives for as long as neither of them changes.
    light.m_SourceMesh->setVertices(std::vector<Vector3>(first.size(), Vector3(7)));  // a marker
    frame();
    EXPECT_EQ(light.m_SourceMesh->vertices()[0], Vector3(7)) << "nothing changed, nothing rewritten";
    // The length alone changes here, from 0 to 1. The radius, and with it the scale, stays as it
    // was.
    light.m_Length = 1;
    frame();
    EXPECT_NE(light.m_SourceMesh->vertices()[0], Vector3(7));
}

TEST_F(TubeLightTest, SmallRadiusCountsAsNotShownAndZeroRadiusKeepsTheProxyFinite) {
    TubeLight& light = lightInView();
    light.m_RenderSource = true;
    // Below kMinRadius, so the source is treated as hidden although m_RenderSource is set: scale 1
    // and collapsed vertices, as in the default case.
    light.m_Radius = 0.0005f;
    frame();
    EXPECT_EQ(light.transform().localScale(), Vector3(1));
    EXPECT_EQ(light.m_SourceMesh->vertices()[0], Vector3(0.0001f));

    light.m_Radius = -1;  // clamped to 0; the bounds are then built with the smallest radius shown
    frame();
    EXPECT_EQ(light.m_Radius, 0.0f);
    // With the radius clamped to 0, the reach is the range of 10 alone. Dividing by kMinRadius
    // instead of by the radius keeps k finite; the result is large, which is why the comparison
    // below allows 1e-2.
    const float k = 10.0f * 1.02f / TubeLight::kMinRadius;
    EXPECT_TRUE(std::isfinite(light.m_SourceMesh->bounds().extents.x));
    EXPECT_NEAR(light.m_SourceMesh->bounds().extents.x, k * 0.5f, 1e-2f);
    for (const Command& c : buffer().commands()) {
        if (const auto* draw = std::get_if<cmd::DrawMesh>(&c)) {
            EXPECT_NEAR(draw->matrix[0][0], 2 * 10.0f, 1e-4f);  // the proxy reaches the range alone
        }
    }
}

TEST_F(TubeLightTest, NegativeAndNaNSettingsBecomeZero) {
    TubeLight& light = addLight<TubeLight>("Candle", {0, 0, 0});
    light.m_Range = -1;
    // NaN compares false with everything, so a plain test for "less than zero" would let it
    // through. It has to end as 0 like the negative values.
    light.m_Length = std::nanf("");
    light.m_Intensity = -2;
    frame();
    EXPECT_EQ(light.m_Range, 0.0f);
    EXPECT_EQ(light.m_Length, 0.0f);
    EXPECT_EQ(light.m_Intensity, 0.0f);
}

TEST_F(TubeLightTest, ColoursInBothColourSpaces) {
    TubeLight& light = lightInView();
    light.m_Color = {1, 0.5f, 0, 0.5f};
    light.m_Intensity = 4;
    for (ColorSpace space : {ColorSpace::Gamma, ColorSpace::Linear}) {
        // The colour space is global, so it is set before the frame that reads it and put back
        // after the loop.
        setActiveColorSpace(space);
        frame();
        // The emission is colour times intensity in both colour spaces, alpha included: 4 * (1,
        // 0.5, 0, 0.5) = (4, 2, 0, 2).
        expectNear(
            *light.gameObject().getComponent<MeshRenderer>()->propertyBlock().getVector("_EmissionColor"),
            Vector4(4, 2, 0, 2));
        // In linear space the conversion comes after the multiplication, gammaToLinear(4) rather
        // than 4 * gammaToLinear(1), and alpha is 1. In gamma space the product is passed on
        // unchanged.
        expectNear(findGlobal<cmd::SetGlobalVector>(buffer(), "_LightColor")->value,
                   space == ColorSpace::Gamma ? Vector4(4, 2, 0, 2)
                                              : Vector4(gammaToLinear(4.0f), gammaToLinear(2.0f), 0, 1));
    }
    // Global state outlives the test, so later tests in the same process would otherwise depend on
    // where the loop stopped.
    setActiveColorSpace(ColorSpace::Linear);
}

TEST_F(TubeLightTest, TwoCamerasTwoBuffersReusedAndDestroyedCamerasForgotten) {
    TubeLight& light = lightInView();
    Camera& other = addCamera("Other", {1, 0, -5});
    other.clearFlags = CameraClearFlags::Depth;  // draws over the first camera's picture instead of clearing
                                                 // it, so both are seen and render
    frame();
    ASSERT_EQ(lightBuffers(*m_camera).size(), 1u);
    ASSERT_EQ(lightBuffers(other).size(), 1u);
    // Kept as a pointer so that the check after the second frame can tell a reused buffer from a
    // new one of the same name.
    CommandBuffer* first = lightBuffers(*m_camera)[0];
    EXPECT_EQ(first->name(), "Candle");
    EXPECT_EQ(lightBuffers(other)[0]->name(), "Candle");
    frame();
    EXPECT_EQ(lightBuffers(*m_camera)[0], first);

    engine::destroy(other.gameObject());
    frame();
    // The entry of a destroyed camera is gone after the next frame, so m_Cameras does not grow as
    // cameras come and go.
    EXPECT_EQ(light.m_Cameras.size(), 1u);
    // From here on the reference to the light must not be used; the surviving camera is asked
    // instead whether the buffer was taken off it.
    engine::destroy(light.gameObject());
    frame();
    EXPECT_TRUE(lightBuffers(*m_camera).empty());
}

TEST_F(TubeLightTest, ShadowMapCameraGetsNoBufferAndLeavesTheEmissionAlone) {
    TubeLight& light = addLight<TubeLight>("Candle", {0, 0, 0});
    Camera& camera = addCamera("Depth", {0, 0, -5});
    RenderTexture target(64, 64, 24, TextureFormat::Shadowmap);
    camera.setTargetTexture(&target);
    frame();
    EXPECT_TRUE(lightBuffers(camera).empty());
    // The absent property block shows that the emission was not written for this camera either.
    EXPECT_FALSE(light.gameObject().getComponent<MeshRenderer>()->hasPropertyBlock());
}

TEST_F(TubeLightTest, MissingAssetsFailQuietlyAndAreRetried) {
    GameObject& object = scene().createObject("Candle");
    // The object is inactive while its components are added, so the capsule can be taken away
    // before the light first tries to initialise.
    object.setActive(false);
    object.addComponent<MeshFilter>();
    object.addComponent<MeshRenderer>().setSharedMaterial(material());
    TubeLight& light = object.addComponent<TubeLight>();
    Ref<Mesh> capsule = light.m_Capsule;
    light.m_Capsule = Ref<Mesh>();
    object.setActive(true);
    Camera& camera = addCamera("Eye", {0, 0, -5});
    frame();
    EXPECT_FALSE(light.m_Initialized);
    EXPECT_TRUE(lightBuffers(camera).empty());
    EXPECT_TRUE(Log::lines().empty());
    light.m_Capsule = capsule;
    // The light recovers within an ordinary frame once the mesh is back; it does not have to be
    // disabled and enabled again.
    frame();
    EXPECT_TRUE(light.m_Initialized);
    EXPECT_EQ(lightBuffers(camera).size(), 1u);
}

TEST_F(TubeLightTest, FeatherHasALowerBoundInSceneFiles) {
    // The value is pasted in without quotes, so it is read as a JSON number.
    auto text = [](const char* value) {
        return std::string(
                   R"({"objects":[{"name":"P","components":[{"type":"TubeLightShadowPlane","m_Feather":)") +
               value + "}]}]}";
    };
    // A value out of range makes the whole load return null. The bound is inclusive: 0 is accepted
    // on the next line.
    EXPECT_EQ(SceneLoader::fromText("T", text("-0.1"), "t.json"), nullptr);
    EXPECT_NE(SceneLoader::fromText("T", text("0"), "t.json"), nullptr);
}

}  // namespace
}  // namespace yingling_test
