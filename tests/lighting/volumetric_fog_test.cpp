// The fog's frame pipeline and its records, on the null device: what the inject kernel is handed, which
// buffers exist, when the keyword is on. What the kernels compute is checked on llvmpipe (fog_gpu_test.cpp).
#include <glm/gtc/matrix_transform.hpp>

#include "AreaLight/Scripts/AreaLight.h"
#include "TubeLight/Scripts/TubeLight.h"
#include "Wind/Scripts/Wind.h"
#include "engine/core/services.h"
#include "engine/render/render_callbacks.h"
#include "fog_fixture.h"
#include "support/case_name.h"

namespace fog_test {
namespace {

using Records = VolumetricFog;

// Adds nothing to FogScene; it gives the tests their suite name and the parameterised and shadow
// fixtures a common base.
class Fog : public FogScene {};

// ---- sizes and geometry ----------------------------------------------------------------------------------

struct ClipCase {
    // For example, a camera far of 1000 with a maximum of 100 gives a far clip of 100 and a ratio
    // of 1000 / 100 = 10. Where the camera's own distance is the nearer one, the ratio is 1.
    float cameraFar;
    float farClipMax;
    float farClip;
    float cameraFarOverMaxFar;
};

class FogClip : public Fog, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(FogClip, TheFarDistanceIsTheNearerOfTheCamerasAndTheMaximum) {
    const ClipCase& c = GetParam();
    VolumetricFog& fog = addFogCamera(c.cameraFar);
    // Set after the component exists but before the frame, since the fog derives its distances
    // while rendering.
    fog.m_FarClipMax = c.farClipMax;
    frame();
    EXPECT_FLOAT_EQ(fog.farClip(), c.farClip);
    EXPECT_FLOAT_EQ(*engine::Shader::getGlobalFloat("_CameraFarOverMaxFar"), c.cameraFarOverMaxFar);
    // The near distance is 0.1, so a far clip of 50 gives 0.002. The same ratio is expected as a
    // global and, on the next line, as a kernel value.
    EXPECT_FLOAT_EQ(*engine::Shader::getGlobalFloat("_NearOverFarClip"), 0.1f / c.farClip);
    EXPECT_FLOAT_EQ(*value("_NearOverFarClip"), 0.1f / c.farClip);
    // Density grows with the depth the volume covers: for a far clip of 50 it is 49.9 * 0.01 *
    // 0.128 = 0.0639.
    EXPECT_FLOAT_EQ(*value("_Density"), (c.farClip - 0.1f) * 0.01f * 0.128f);
}

INSTANTIATE_TEST_SUITE_P(Clips, FogClip,
                         ::testing::Values(ClipCase{50, 100, 50, 1}, ClipCase{1000, 100, 100, 10},
                                           ClipCase{100, 100, 100, 1}),
                         [](const ::testing::TestParamInfo<ClipCase>& info) {
                             // GoogleTest needs a distinct name for each case. The two distances
                             // together provide that; the maximum alone is 100 in all three.
                             return testnames::caseName("camera " + testnames::number(info.param.cameraFar) +
                                                        " max " + testnames::number(info.param.farClipMax));
                         });

TEST_F(Fog, DefaultsGiveTheDocumentedDensityAndUniforms) {
    VolumetricFog& fog = addFogCamera(100);
    fog.m_AmbientLightIntensity = 2.0f;
    fog.m_AmbientLightColor = {1.0f, 0.5f, 0.25f, 1.0f};
    frame();
    // The default far clip of 100 gives 99.9 * 0.01 * 0.128 = 0.12787.
    EXPECT_NEAR(*value("_Density"), 0.12787f, 1e-5f);
    EXPECT_EQ(*value("_Intensity"), 1.0f);
    EXPECT_EQ(array("_FogParams"), (std::vector<float>{0, 0, 0, 0}));
    // Colour times intensity times 0.1: green is 0.5 * 2 * 0.1 = 0.1. Three floats are handed
    // over, so the colour's alpha is dropped.
    EXPECT_EQ(array("_AmbientLight"), (std::vector<float>{0.2f, 0.1f, 0.05f}));
    // Here xyz hold one over the volume's size in cells and w is 0, while the screen's vector
    // below carries its plain width and height in zw.
    EXPECT_EQ(*engine::Shader::getGlobalVector("_VolumeScatter_TexelSize"),
              engine::Vector4(1.0f / 160, 1.0f / 90, 1.0f / 128, 0));
    EXPECT_EQ(*engine::Shader::getGlobalVector("_Screen_TexelSize"),
              engine::Vector4(1.0f / kWidth, 1.0f / kHeight, kWidth, kHeight));
    EXPECT_EQ(m_inject->dispatchCount(), 2);  // the light kernel, then the inject kernel
    EXPECT_EQ(m_scatter->dispatchCount(), 1);
}

TEST_F(Fog, TheKernelsAreDeclaredWithTheFixedThreadGroups) {
    // An inject invocation gives the 2 x 2 cells across the view around one light cell: its group of 8 x 1 x
    // 16 covers 16 x 2 x 16 cells, as the light kernel's does.
    EXPECT_EQ(m_inject->getKernelThreadGroupSizes(VolumetricFog::kInjectKernel), glm::ivec3(8, 1, 16));
    EXPECT_EQ(m_inject->getKernelThreadGroupSizes(VolumetricFog::kLightKernel), glm::ivec3(8, 1, 16));
    // One scatter group covers 32 x 2 columns of cells, which the dispatch size must match.
    EXPECT_EQ(m_scatter->getKernelThreadGroupSizes(0), glm::ivec3(32, 2, 1));
}

TEST_F(Fog, TheKernelsCoverTheVolumeWithWholeThreadGroups) {
    addFogCamera();
    frame();
    // 160 x 90 x 128 cells: inject 2 x 2 cells a thread, its 10 x 45 x 8 groups listed one after the other,
    // scatter one column of cells a thread.
    EXPECT_EQ(m_inject->lastDispatchGroups(), glm::ivec3(10 * 45 * 8, 1, 1));
    // 160 / 32 = 5 and 90 / 2 = 45. The depth needs a single group because one thread walks its
    // whole column.
    EXPECT_EQ(m_scatter->lastDispatchGroups(), glm::ivec3(5, 45, 1));
}

TEST_F(Fog, HeightFogParametersArePackedWithTheAmountLast) {
    VolumetricFog& fog = addFogCamera();
    // The four packed parameters get different values, so two that changed places in the vector
    // would show.
    fog.m_ConstantFog = 0.5f;
    fog.m_HeightFogExponent = 2.0f;
    fog.m_HeightFogOffset = -3.0f;
    fog.m_HeightFogAmount = 4.0f;
    fog.m_NoiseFogAmount = 0.25f;
    fog.m_NoiseFogScale = 3.0f;
    fog.m_Anisotropy = 0.5f;
    fog.m_GlobalIntensityMult = 2.0f;
    frame();
    // The order is constant fog, exponent, offset, amount. It is fixed by position alone, so the
    // packing and the kernel have to agree on it.
    EXPECT_EQ(array("_FogParams"), (std::vector<float>{0.5f, 2.0f, -3.0f, 4.0f}));
    EXPECT_EQ(*value("_NoiseFogAmount"), 0.25f);
    EXPECT_EQ(*value("_NoiseFogScale"), 3.0f);
    EXPECT_EQ(*value("_Anisotropy"), 0.5f);
    EXPECT_EQ(*value("_Intensity"), 2.0f);
}

TEST_F(Fog, NegativeAmountsAreClampedAndStoredBack) {
    VolumetricFog& fog = addFogCamera();
    fog.m_GlobalDensityMult = -1.0f;
    fog.m_ConstantFog = -2.0f;
    fog.m_HeightFogAmount = -3.0f;
    fog.m_NearClip = -5.0f;
    frame();
    // The clamped value is written back to the public field, so code that reads the setting after
    // a frame sees what was really used.
    EXPECT_EQ(fog.m_GlobalDensityMult, 0.0f);
    EXPECT_EQ(fog.m_ConstantFog, 0.0f);
    EXPECT_EQ(fog.m_HeightFogAmount, 0.0f);
    EXPECT_EQ(fog.nearClip(), 0.0f);
    // The density multiplier of 0 brings the whole product to 0, whatever the clip distances are.
    EXPECT_EQ(*value("_Density"), 0.0f);
    // The near distance is clamped as well, from -5 to 0, so the ratio is 0 / far.
    EXPECT_EQ(*value("_NearOverFarClip"), 0.0f);
}

TEST_F(Fog, FrustumRaysReachTheFarDistanceAtTheFourViewportCorners) {
    // The camera stands off the origin and is turned, so a ray that still contained the camera's
    // position, or lacked its rotation, would not match.
    VolumetricFog& fog = addFogCamera(50, {1, 2, 3}, {0, 90, 0});
    frame();
    engine::Camera& camera = *fog.cam();
    const std::vector<float> rays = array("_FrustumRays");
    // Stops the test here if the array is shorter, since the loop below indexes up to element 15.
    ASSERT_EQ(rays.size(), 16u);
    // The corners run round the rectangle rather than row by row, so the third ray belongs to (1,
    // 1) and the fourth to (0, 1). Ray i has to belong to corner i.
    const engine::Vector2 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        // Subtracting the camera's position turns the corner point into an offset from the eye. It
        // is not normalised: its length carries the far distance.
        const engine::Vector3 expected =
            camera.viewportToWorldPoint(engine::Vector3(corners[i], 50.0f)) - engine::Vector3(1, 2, 3);
        EXPECT_NEAR(rays[4 * i + 0], expected.x, 1e-4f);
        EXPECT_NEAR(rays[4 * i + 1], expected.y, 1e-4f);
        EXPECT_NEAR(rays[4 * i + 2], expected.z, 1e-4f);
        // Each ray takes four floats, the last of them padding, so ray i starts at element 4 * i.
        EXPECT_EQ(rays[4 * i + 3], 0.0f);
    }
    EXPECT_EQ(*m_inject->values().getVector(id("_CameraPos")), engine::Vector4(1, 2, 3, 0));
}

// ---- wind ------------------------------------------------------------------------------------------------

TEST_F(Fog, WithoutWindTheNoiseStandsStill) {
    addFogCamera();
    frame();
    EXPECT_EQ(*value("_WindSpeed"), 0.0f);
    // A direction is handed on even without a wind, and it is a unit vector rather than zero.
    EXPECT_EQ(array("_WindDir"), (std::vector<float>{0, 0, 1}));
}

TEST_F(Fog, TheWindBlowsAlongItsObjectsForward) {
    VolumetricFog& fog = addFogCamera();
    // Turning 90 degrees about y takes forward from +z to +x, hence the expected (1, 0, 0). The
    // tolerance below absorbs the rounding of the rotation.
    Wind& wind = object("Wind", {0, 0, 0}, {0, 90, 0}).addComponent<Wind>();
    wind.m_Speed = 3.0f;
    fog.m_Wind = engine::Ref<Wind>(&wind);
    frame();
    EXPECT_EQ(*value("_WindSpeed"), 3.0f);
    const std::vector<float> dir = array("_WindDir");
    ASSERT_EQ(dir.size(), 3u);
    EXPECT_NEAR(dir[0], 1.0f, 1e-6f);
    EXPECT_NEAR(dir[1], 0.0f, 1e-6f);
    EXPECT_NEAR(dir[2], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(*value("_Time"), engine::Time::time());
}

// ---- the pipeline: keyword, debug view, failures
// -----------------------------------------------------------

// Stands before the fog on the camera's object and notes the keyword during the camera's own post-render.
class KeywordProbe : public engine::Component, public engine::RenderCallbacks {
public:
    // Starts as false, so a false result alone does not show that the callback ran. The tests
    // expecting false rely on other checks beside it.
    bool duringRender = false;

protected:
    // Samples the global keyword at this moment, because by the end of the frame the fog has
    // switched it off again.
    void onPostRender() override { duringRender = engine::Shader::isKeywordEnabled(VolumetricFog::kKeyword); }
};

TEST_F(Fog, TheKeywordIsOnFromTheApplyPassUntilTheCameraIsDone) {
    engine::GameObject& o = object("Probe camera");
    KeywordProbe& probe = o.addComponent<KeywordProbe>();
    // The fog is added after the probe so that its own post-render comes later. In the other order
    // the keyword would already be off when the probe looks.
    addFogCamera(o);
    frame();
    EXPECT_TRUE(probe.duringRender);
    // Off again after the frame, so that whatever renders next without fog does not pick it up.
    EXPECT_FALSE(engine::Shader::isKeywordEnabled("VOLUMETRIC_FOG"));
    // The texture published for other shaders must be the very one bound to the scatter kernel,
    // not a second volume.
    EXPECT_EQ(engine::Shader::getGlobalTexture("_VolumeScatter"),
              m_scatter->kernelValues(0).getTexture(id("_VolumeScatter")));
}

TEST_F(Fog, TheDebugViewDispatchesNothingAndLeavesTheKeywordOff) {
    engine::GameObject& o = object("Probe camera");
    KeywordProbe& probe = o.addComponent<KeywordProbe>();
    VolumetricFog& fog = addFogCamera(o);
    fog.m_Debug = true;
    fog.m_Z = 0.25f;
    frame();
    // The debug view replaces the pipeline rather than drawing on top of it, so neither kernel
    // runs.
    EXPECT_EQ(m_inject->dispatchCount(), 0);
    EXPECT_EQ(m_scatter->dispatchCount(), 0);
    EXPECT_FALSE(probe.duringRender);
    EXPECT_TRUE(engine::Log::lines().empty());
}

TEST_F(Fog, AMissingApplyShaderIsSaidAndTheImagePassesThrough) {
    engine::GameObject& o = object("Probe camera");
    KeywordProbe& probe = o.addComponent<KeywordProbe>();
    // The reference is emptied before the first frame, so the material cannot be made in either of
    // the two frames.
    addFogCamera(o).m_ApplyToOpaqueShader = engine::Ref<engine::Shader>();
    frame();
    frame();
    EXPECT_FALSE(probe.duringRender);
    int missing = 0;
    // The comparison gives a bool, which adds 1 for each matching line.
    for (const auto& line : engine::Log::lines()) missing += line.text == "Missing shader";
    EXPECT_EQ(missing, 2);  // at each attempt to make the material, as the fog specifies
    // Together with the count above, this shows that nothing else was logged.
    EXPECT_EQ(engine::Log::lines().size(), 2u);
}

TEST_F(Fog, AnEmptyComputeShaderReferenceIsSaidOnceAndNothingIsDispatched) {
    VolumetricFog& fog = addFogCamera();
    // The scatter shader alone is taken away; the inject shader is still there. The inject kernel
    // must stay idle all the same, since its volume would have no consumer.
    fog.m_Scatter = engine::Ref<engine::ComputeShader>();
    frame();
    frame();
    frame();
    EXPECT_EQ(m_inject->dispatchCount(), 0);
    // One line after three frames: unlike the missing apply shader, this message is not repeated.
    // The assertion also guards the index below.
    ASSERT_EQ(engine::Log::lines().size(), 1u);
    EXPECT_EQ(
        engine::Log::lines()[0].text,
        "VolumetricFog on 'Camera': m_Scatter has no compute shader; the image passes through unfogged");
    EXPECT_FALSE(engine::Shader::isKeywordEnabled("VOLUMETRIC_FOG"));
}

TEST_F(Fog, DisablingReleasesTheVolumesAndEnablingMakesThemAgain) {
    VolumetricFog& fog = addFogCamera();
    // The registries and a lamp are needed for a real point light buffer; without a record the
    // stand-by buffer would be bound instead.
    addRegistries();
    addPointFogLight("Lamp", {0, 0, 5}, 5);
    frame();
    ASSERT_NE(texture("_VolumeInject"), nullptr);
    ASSERT_NE(buffer("_PointLights"), nullptr);
    // No frame follows before the checks, so the release has to happen during the disabling
    // itself.
    fog.setEnabled(false);
    EXPECT_EQ(texture("_VolumeInject"), nullptr);  // destroyed at once
    EXPECT_EQ(buffer("_PointLights"), nullptr);
    fog.setEnabled(true);
    frame();
    // The lookup returns a general texture, so the cast also verifies that the volume is a render
    // texture before its properties are read.
    auto* volume = dynamic_cast<engine::RenderTexture*>(texture("_VolumeInject"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->width(), 160);
    EXPECT_EQ(volume->height(), 90);
    EXPECT_EQ(volume->volumeDepth(), 128);
    EXPECT_EQ(volume->dimension(), engine::TextureDimension::Tex3D);
    EXPECT_EQ(volume->format(), engine::TextureFormat::RGBA16F);
    EXPECT_TRUE(volume->enableRandomWrite());
    EXPECT_EQ(volume->wrapMode(), engine::WrapMode::Clamp);
    // One record for the one lamp, so the light was gathered again after the fog came back.
    EXPECT_EQ(buffer("_PointLights")->count(), 1);
}

// ---- records ---------------------------------------------------------------------------------------------

TEST_F(Fog, WithoutRegistriesEveryKindIsEmptyAndTheStandByBufferIsBound) {
    addFogCamera();
    frame();
    for (const char* count :
         {"_PointLightsCount", "_TubeLightsCount", "_AreaLightsCount", "_FogEllipsoidsCount"})
        EXPECT_EQ(*value(count), 0.0f) << count;
    // The buffer seen under the first name serves as the reference; the other names must give the
    // same object. One element of 4 bytes is enough, as the counts of 0 mean there are no records
    // to read.
    engine::ComputeBuffer* dummy = buffer("_PointLights");
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->count(), 1);
    EXPECT_EQ(dummy->stride(), 4);
    for (const char* name : {"_TubeLights", "_TubeLightShadowPlanes", "_AreaLights", "_FogEllipsoids"})
        EXPECT_EQ(buffer(name), dummy) << name;
    // A white map stands in when no light shadows, so the sampler has a texture bound.
    EXPECT_EQ(texture("_AreaLightShadowmap"), engine::Texture2D::white());
    EXPECT_EQ(array("_DirLightColor"), (std::vector<float>{0, 0, 0}));
}

TEST_F(Fog, TheKernelTakesTheVariantOfTheKindsThatHaveRecords) {
    addFogCamera();
    addRegistries();
    FogLight& lamp = addPointFogLight("Lamp", {1, 2, 3}, 10);
    object("Mist").addComponent<FogEllipsoid>();
    engine::Light& sun = addLight("Sun", engine::LightType::Directional, {0, 10, 0});
    sun.gameObject().addComponent<FogLight>();
    struct Kind {
        const char* keyword;
        bool present;
    };
    // Checks just the kinds it is given; the second call leaves out the tube and area lights,
    // which this scene does not have.
    auto expectKinds = [&](std::initializer_list<Kind> kinds, const char* when) {
        for (const Kind& k : kinds)
            EXPECT_EQ(m_inject->isKeywordEnabled(k.keyword), k.present) << k.keyword << when;
    };
    frame();
    expectKinds({{"FOG_POINT_LIGHTS", true},
                 {"FOG_TUBE_LIGHTS", false},
                 {"FOG_AREA_LIGHTS", false},
                 {"FOG_ELLIPSOIDS", true},
                 {"FOG_DIRECTIONAL_LIGHT", true}},
                "");
    // The lamp goes out through its FogLight, the sun through the engine's Light on the same
    // object. Either way the kind has no record left, and its keyword must go off.
    lamp.setEnabled(false);
    sun.setEnabled(false);
    frame();
    // The ellipsoid is untouched, so its keyword stays on: the variant is chosen kind by kind.
    expectKinds({{"FOG_POINT_LIGHTS", false}, {"FOG_ELLIPSOIDS", true}, {"FOG_DIRECTIONAL_LIGHT", false}},
                " once the lamp and the sun are off");
}

TEST_F(Fog, APointLightRecordHoldsItsPositionInverseSquaredRangeAndColour) {
    addFogCamera();
    addRegistries();
    FogLight& lamp = addPointFogLight("Lamp", {1, 2, 3}, 10, {1, 0.5f, 0, 1}, 2);
    lamp.m_RangeMult = 2.0f;
    lamp.m_IntensityMult = 0.5f;
    frame();
    EXPECT_EQ(*value("_PointLightsCount"), 1.0f);
    const auto r = records<Records::PointLightParams>("_PointLights");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].pos, engine::Vector3(1, 2, 3));
    // The range multiplier is applied before squaring: 1 / (10 * 2)^2 = 1 / 400 = 0.0025.
    EXPECT_FLOAT_EQ(r[0].range, 0.0025f);
    // Intensity times multiplier is 2 * 0.5 = 1, so the colour comes through unchanged.
    EXPECT_EQ(r[0].color, engine::Vector3(1, 0.5f, 0));
    EXPECT_EQ(r[0].padding, 0.0f);
}

TEST_F(Fog, ALightSwitchedOffShrinksItsBufferByOneAndTheLastReleasesIt) {
    addFogCamera();
    addRegistries();
    // The three lamps stand at different depths, so a record can be recognised by its z without
    // relying on the order of the records.
    FogLight& a = addPointFogLight("A", {0, 0, 1}, 1);
    addPointFogLight("B", {0, 0, 2}, 2);
    addPointFogLight("C", {0, 0, 3}, 3);
    frame();
    engine::ComputeBuffer* three = buffer("_PointLights");
    ASSERT_EQ(three->count(), 3);
    // Switches off the engine's light and leaves the FogLight enabled; the record has to disappear
    // all the same.
    a.light()->setEnabled(false);
    frame();
    EXPECT_EQ(*value("_PointLightsCount"), 2.0f);
    const auto r = records<Records::PointLightParams>("_PointLights");
    ASSERT_EQ(r.size(), 2u);
    for (const auto& record : r) EXPECT_NE(record.pos.z, 1.0f);
    for (FogLight* fl :
         {scene().find("B")->getComponent<FogLight>(), scene().find("C")->getComponent<FogLight>()})
        fl->setEnabled(false);
    frame();
    EXPECT_EQ(*value("_PointLightsCount"), 0.0f);
    // The count is no help here, as the stand-by buffer holds one element too. Its stride of 4
    // bytes tells it from a buffer of light records.
    EXPECT_EQ(buffer("_PointLights")->stride(), 4);  // the stand-by buffer
}

TEST_F(Fog, ATubeLightRecordSpansItsSegmentAndCarriesItsPlanes) {
    addFogCamera();
    addRegistries();
    engine::GameObject& candle = object("Candle");
    TubeLight& tube = candle.addComponent<TubeLight>();
    // The tube stands upright at the origin, so a length of 2 puts its ends at y = 1 and y = -1,
    // start first.
    tube.m_Length = 2.0f;
    tube.m_Range = 5.0f;
    tube.m_Radius = 0.25f;
    tube.m_Color = {1, 0.5f, 0.25f, 1};
    tube.m_Intensity = 4.0f;
    FogLight& fl = candle.addComponent<FogLight>();
    fl.m_IntensityMult = 0.5f;
    fl.m_RangeMult = 2.0f;
    TubeLightShadowPlane& plane =
        object("Plane", {0, 2, 0}, {-90, 0, 0}).addComponent<TubeLightShadowPlane>();
    plane.m_Feather = 5.0f;
    tube.m_ShadowPlanes[0] = engine::Ref<TubeLightShadowPlane>(&plane);
    frame();
    EXPECT_EQ(*value("_TubeLightsCount"), 1.0f);
    const auto r = records<Records::TubeLightParams>("_TubeLights");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(glm::length(r[0].start - engine::Vector3(0, 1, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(r[0].end - engine::Vector3(0, -1, 0)), 0.0f, 1e-6f);
    // 1 / (5 * 2)^2 = 0.01. The range multiplier does not touch the radius, which is copied as it
    // is.
    EXPECT_FLOAT_EQ(r[0].range, 0.01f);
    EXPECT_EQ(r[0].radius, 0.25f);
    // 4 * 0.5 = 2 times the colour (1, 0.5, 0.25).
    EXPECT_EQ(r[0].color, engine::Vector3(2, 1, 0.5f));
    // The planes travel in a buffer of their own, with one record for this one tube that holds
    // both of its planes.
    const auto p = records<Records::TubeLightShadowPlaneParams>("_TubeLightShadowPlanes");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(glm::length(p[0].plane0 - engine::Vector4(0, 1, 0, 2)), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p[0].feather0, 0.5f);
    // The second slot was left empty, so it carries the same values the tube light hands on for an
    // absent plane.
    EXPECT_EQ(p[0].plane1, engine::Vector4(0, 0, 0, 1));
    EXPECT_EQ(p[0].feather1, 1.0f);
}

TEST_F(Fog, AnAreaLightRecordHoldsItsProjectionPositionColourAndBound) {
    addFogCamera();
    addRegistries();
    engine::GameObject& tree = object("Tree light", {0, 3, 4}, {30, 0, 0});
    AreaLight& area = tree.addComponent<AreaLight>();
    area.m_Angle = 40.0f;
    area.m_Size = {2, 1, 6};
    area.m_Color = {1, 0.5f, 0.25f, 1};
    area.m_Intensity = 2.0f;
    FogLight& fl = tree.addComponent<FogLight>();
    fl.m_IntensityMult = 0.5f;
    fl.m_Bounded = false;
    frame();
    EXPECT_EQ(*value("_AreaLightsCount"), 1.0f);
    const auto r = records<Records::AreaLightParams>("_AreaLights");
    ASSERT_EQ(r.size(), 1u);
    const engine::Matrix4x4 m = area.GetProjectionMatrix(true);
    // The matrix is stored as 16 floats in a row, so both sides can be walked with a plain
    // pointer. Comparing them exactly shows that the packing neither transposes nor recalculates
    // anything.
    const float* expected = &m[0][0];  // column after column
    const float* packed = &r[0].mat[0][0];
    for (int i = 0; i < 16; ++i) EXPECT_EQ(packed[i], expected[i]) << i;
    EXPECT_EQ(r[0].pos, area.GetPosition());
    EXPECT_EQ(r[0].color, engine::Vector3(1, 0.5f, 0.25f));
    EXPECT_EQ(r[0].bounded, 0.0f);
    // Unshadowed: the index is past every record and the map is white.
    EXPECT_EQ(*value("_ShadowedAreaLightIndex"), static_cast<float>(LightManager<FogLight>::Get().size()));
    EXPECT_EQ(texture("_AreaLightShadowmap"), engine::Texture2D::white());
}

// Shadowed area lights for the fog: the one that shadows is the last in enumeration order.
class FogAreaShadow : public Fog {
protected:
    // Turning 90 degrees about x points the light straight down. Both m_Shadows and a shadow map
    // resolution are set, and the exponent differs between lights so that a test can tell whose
    // value was used.
    FogLight& addShadowedArea(const std::string& name, float x, float exponent) {
        engine::GameObject& o = object(name, {x, 3, 5}, {90, 0, 0});
        AreaLight& area = o.addComponent<AreaLight>();
        area.m_Angle = 60.0f;
        area.m_ShadowmapRes = AreaLight::TextureSize::x512;
        FogLight& fl = o.addComponent<FogLight>();
        fl.m_Shadows = true;
        fl.m_ESMExponent = exponent;
        return fl;
    }
};

TEST_F(FogAreaShadow, OfTwoShadowedAreaLightsTheLaterInEnumerationShadowsTheFog) {
    addFogCamera();
    addRegistries();
    addShadowedArea("Left", -3, 20);
    addShadowedArea("Right", 3, 60);
    frame();
    // The record index of the last shadowed area light the registry enumerates.
    int index = -1, i = 0;
    FogLight* last = nullptr;
    for (const auto& entry : LightManager<FogLight>::Get())
        if (entry->type() == LightOverride::Type::Area) {
            index = i++;
            last = entry.get();
        }
    // Without this stop, a registry with no area light would lead to a null pointer being read
    // below.
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*value("_ShadowedAreaLightIndex"), static_cast<float>(index));
    // The index, exponent and map have to come from the same light; 20 and 60 make a mixture
    // visible.
    EXPECT_EQ(*value("_ESMExponentAreaLight"), last->m_ESMExponent);
    ASSERT_NE(texture("_AreaLightShadowmap"), nullptr);
    EXPECT_EQ(texture("_AreaLightShadowmap"), last->areaLight()->m_BlurredShadowmap.get());
}

TEST_F(FogAreaShadow, AShadowedAreaLightWithoutABlurredMapLeavesTheFogUnshadowed) {
    addFogCamera();
    addRegistries();
    FogLight& fl = addShadowedArea("Tree light", 0, 40);
    fl.areaLight()->m_BlurShadowmapShader = engine::Ref<engine::Shader>();  // no map can be made
    frame();
    // The light keeps its record and goes on lighting the fog; just its shadow is dropped.
    EXPECT_EQ(*value("_AreaLightsCount"), 1.0f);
    EXPECT_EQ(*value("_ShadowedAreaLightIndex"), static_cast<float>(LightManager<FogLight>::Get().size()));
    EXPECT_EQ(texture("_AreaLightShadowmap"), engine::Texture2D::white());
}

TEST_F(Fog, AnEllipsoidRecordHoldsItsShapeAndBlend) {
    addFogCamera();
    addRegistries();
    FogEllipsoid& e = object("Mist", {1, 2, 3}, {0, 0, 90}).addComponent<FogEllipsoid>();
    // The settings differ from what is stored: a stretch of 2 becomes -0.5 and a feather of 0.7
    // becomes 1 - 0.7 = 0.3, while density and noise are copied.
    e.m_Radius = 1.0f;
    e.m_Stretch = 2.0f;
    e.m_Feather = 0.7f;
    e.m_Density = 3.0f;
    e.m_NoiseAmount = 0.5f;
    e.m_NoiseSpeed = 2.0f;
    e.m_NoiseScale = 4.0f;
    e.gameObject().transform().setLocalScale({5, 5, 5});  // the object's scale plays no part
    FogEllipsoid& m = object("Clearing").addComponent<FogEllipsoid>();
    m.m_Blend = FogEllipsoid::Blend::Multiplicative;
    m.m_Radius = 3.0f;
    frame();
    EXPECT_EQ(*value("_FogEllipsoidsCount"), 2.0f);
    const auto r = records<Records::FogEllipsoidParams>("_FogEllipsoids");
    ASSERT_EQ(r.size(), 2u);
    // The records are told apart by their blend value, 0 for additive and 1 for multiplicative,
    // because their order in the buffer is not assumed.
    const auto& additive = r[0].blend == 0.0f ? r[0] : r[1];
    const auto& multiplicative = r[0].blend == 0.0f ? r[1] : r[0];
    EXPECT_EQ(additive.pos, engine::Vector3(1, 2, 3));
    EXPECT_EQ(additive.radius, 1.0f);
    // Up is (0, 1, 0); turned 90 degrees about z it is (-1, 0, 0), and its negative is (1, 0, 0).
    EXPECT_NEAR(glm::length(additive.axis - engine::Vector3(1, 0, 0)), 0.0f,
                1e-6f);  // minus up, turned 90 about z
    EXPECT_EQ(additive.stretch, -0.5f);
    EXPECT_NEAR(additive.feather, 0.3f, 1e-6f);
    EXPECT_EQ(additive.density, 3.0f);
    EXPECT_EQ(additive.noiseAmount, 0.5f);
    EXPECT_EQ(additive.noiseSpeed, 2.0f);
    EXPECT_EQ(additive.noiseScale, 4.0f);
    EXPECT_EQ(additive.padding1, 0.0f);
    EXPECT_EQ(additive.padding2, 0.0f);
    EXPECT_EQ(multiplicative.blend, 1.0f);
    // The radius is stored squared: 3 * 3 = 9. The first ellipsoid cannot show this, since 1
    // squared is still 1.
    EXPECT_EQ(multiplicative.radius, 9.0f);
}

TEST_F(Fog, ADisabledEllipsoidLeavesTheNextFramesRecordsAndComesBack) {
    addFogCamera();
    addRegistries();
    FogEllipsoid& a = object("A").addComponent<FogEllipsoid>();
    object("B").addComponent<FogEllipsoid>();
    frame();
    EXPECT_EQ(*value("_FogEllipsoidsCount"), 2.0f);
    // Deactivates the whole object rather than the component; the ellipsoid has to leave the
    // records by this route too.
    a.gameObject().setActive(false);
    frame();
    EXPECT_EQ(*value("_FogEllipsoidsCount"), 1.0f);
    // The buffer has exactly as many elements as there are records, so it shrinks with them
    // instead of keeping a spare one.
    EXPECT_EQ(buffer("_FogEllipsoids")->count(), 1);
    a.gameObject().setActive(true);
    frame();
    EXPECT_EQ(*value("_FogEllipsoidsCount"), 2.0f);
}

TEST_F(Fog, TheDirectionalLightIsTheFirstOneOnAndGivesColourAndDirection) {
    addFogCamera();
    addRegistries();
    // Turned 90 degrees about x, the light shines straight down, which gives the direction y = -1
    // checked below.
    engine::Light& sun = addLight("Sun", engine::LightType::Directional, {0, 10, 0}, {90, 0, 0});
    sun.color = {1, 0.5f, 0.25f, 1};
    sun.intensity = 2.0f;
    FogLight& fl = sun.gameObject().addComponent<FogLight>();
    fl.m_IntensityMult = 0.5f;
    frame();
    // 2 * 0.5 = 1 times the colour; as with the ambient light, three floats without alpha.
    EXPECT_EQ(array("_DirLightColor"), (std::vector<float>{1, 0.5f, 0.25f}));
    const std::vector<float> dir = array("_DirLightDir");
    ASSERT_EQ(dir.size(), 3u);
    EXPECT_NEAR(dir[1], -1.0f, 1e-6f);
    EXPECT_EQ(*value("_DirLightShadows"), 0.0f);  // m_Shadows off
    sun.setEnabled(false);
    frame();
    // With the light off, the colour falls back to black rather than keeping the last frame's
    // value.
    EXPECT_EQ(array("_DirLightColor"), (std::vector<float>{0, 0, 0}));
}

}  // namespace
}  // namespace fog_test
