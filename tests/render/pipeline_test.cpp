// Frames rendered on llvmpipe, checked against values derived by hand.
#include <cmath>

#include "engine/render/color.h"
#include "engine/render/command_buffer.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/pipeline.h"
#include "engine/render/render_callbacks.h"
#include "engine/render/texture.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

class PipelineTest : public RenderTest {
protected:
    // An object drawing `mesh` with a Standard material of the given linear albedo and emission and no
    // specular highlight.
    GameObject& addSurface(PrimitiveType mesh, const Vector3& position, const Color& albedo,
                           const Color& emission) {
        GameObject& object = scene().createObject("Surface");
        object.transform().setPosition(position);
        object.addComponent<MeshFilter>().setSharedMesh(Mesh::primitive(mesh));
        auto material = std::make_unique<Material>(Shader::find("Standard"));
        material->setColor("_Color", albedo);
        material->setColor("_EmissionColor", emission);
        material->setColor("_SpecColor", Color(0.0f));
        object.addComponent<MeshRenderer>().setSharedMaterial(material.get());
        m_materials.push_back(std::move(material));
        return object;
    }

    Light& addLight(LightType type, const Vector3& position, const Vector3& euler) {
        GameObject& object = scene().createObject("Light");
        object.transform().setPosition(position);
        object.transform().setEulerAngles(euler);
        Light& light = object.addComponent<Light>();
        light.type = type;
        return light;
    }

    // An orthographic camera 5 above the origin looking straight down: pixel (x, y) sees the ground point
    // ((x + 0.5) / 32 * 8 - 4, 0, (y + 0.5) / 32 * 8 - 4).
    Camera& addTopDownCamera() {
        Camera& camera = addCamera({0, 5, 0}, {90, 0, 0});
        camera.orthographic = true;
        camera.orthographicSize = 4.0f;
        return camera;
    }
    static float groundCoordinate(int pixel) { return (float(pixel) + 0.5f) / float(kSize) * 8.0f - 4.0f; }

    std::vector<std::unique_ptr<Material>> m_materials;
};

TEST_F(PipelineTest, ClearColourComesOutAsTheSceneColour) {
    // Scene colours are gamma-space: cleared in linear, encoded back to sRGB on output.
    addCamera({0, 0, 0}, {0, 0, 0}, {0.5f, 0.25f, 1.0f, 1.0f});
    const glm::ivec4 p = renderAndRead(5, 7);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_NEAR(p.g, 64, 1);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.a, 255);
}

TEST_F(PipelineTest, EmissiveQuadTexelIsItsEmissionInSrgb) {
    // No lights and no ambient: the lit image is the emission alone. Linear 0.5 must come out as 188
    // (1.055 * 0.5^(1/2.4) - 0.055 = 0.7354, times 255).
    addCamera({0, 0, 0});
    addSurface(PrimitiveType::Quad, {0, 0, 2}, {0, 0, 0, 1}, {0.5f, 0.25f, 0.125f, 1});
    const glm::ivec4 p = renderAndRead(16, 16);
    EXPECT_EQ(p.r, 188);
    EXPECT_EQ(p.r, srgbByte(0.5f));
    EXPECT_EQ(p.g, srgbByte(0.25f));
    EXPECT_EQ(p.b, srgbByte(0.125f));
    // Outside the quad the black clear colour stays.
    EXPECT_EQ(pixel(0, 0), glm::ivec4(0, 0, 0, 255));
}

TEST_F(PipelineTest, DirectionalLightOnAPlaneIsNDotL) {
    // Light pitched 30 degrees down from the horizon: forward (0, -sin 30, cos 30), so N.L = 0.5 on the
    // ground; white albedo and a white light of intensity 1 give linear 0.5.
    addTopDownCamera();
    addSurface(PrimitiveType::Plane, {0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0});
    addLight(LightType::Directional, {0, 3, 0}, {30, 0, 0});
    const glm::ivec4 p = renderAndRead(10, 20);
    EXPECT_NEAR(p.r, srgbByte(0.5f), 1);
    EXPECT_NEAR(p.g, srgbByte(0.5f), 1);
    EXPECT_NEAR(p.b, srgbByte(0.5f), 1);
}

TEST_F(PipelineTest, PointLightReachesExactlyItsRange) {
    // Light 1 above the ground with range 2: ground points closer than sqrt(3) horizontally are lit with
    // (1 - (d/2)^2)^2 * N.L, farther ones get nothing at all.
    addTopDownCamera();
    addSurface(PrimitiveType::Plane, {0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0});
    Light& light = addLight(LightType::Point, {0, 1, 0}, {0, 0, 0});
    light.range = 2.0f;
    renderer().renderFrame();
    struct Case {
        int x, y;
    };
    for (const Case c : {Case{16, 16}, Case{18, 15}, Case{20, 16}, Case{22, 16}, Case{23, 23}, Case{0, 0}}) {
        const Vector3 ground(groundCoordinate(c.x), 0.0f, groundCoordinate(c.y));
        const Vector3 toLight = Vector3(0, 1, 0) - ground;
        const float d = glm::length(toLight);
        const float x = std::min(d / 2.0f, 1.0f);
        const float expected = d >= 2.0f ? 0.0f : (1 - x * x) * (1 - x * x) * (toLight.y / d);
        const glm::ivec4 p = pixel(c.x, c.y);
        if (d >= 2.0f)
            EXPECT_EQ(p.r, 0) << "pixel " << c.x << "," << c.y << " at distance " << d;
        else
            EXPECT_NEAR(p.r, srgbByte(expected), 1) << "pixel " << c.x << "," << c.y << " at distance " << d;
    }
}

// The light of range 2 one above the ground, seen from straight above at each height: far off, where the
// sphere's front faces mark where it lies in front of the ground; just outside its reach, where the near
// plane (0.1 ahead) cuts the top of the proxy around the light's range (it reaches about 2.17 up); and from
// inside. The ground below it is lit by the same formula from every height, and nothing beyond the range.
struct PointLightViewCase {
    const char* name;
    float cameraHeight;
};

class PointLightViewTest : public PipelineTest, public testing::WithParamInterface<PointLightViewCase> {};

TEST_P(PointLightViewTest, LightsTheGroundWithinReachFromEveryHeight) {
    Camera& camera = addTopDownCamera();
    camera.transform().setPosition({0, GetParam().cameraHeight, 0});
    addSurface(PrimitiveType::Plane, {0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0});
    Light& light = addLight(LightType::Point, {0, 1, 0}, {0, 0, 0});
    light.range = 2.0f;
    renderer().renderFrame();
    for (const glm::ivec2 px :
         {glm::ivec2(16, 16), glm::ivec2(19, 14), glm::ivec2(22, 16), glm::ivec2(2, 30)}) {
        const Vector3 toLight =
            Vector3(0, 1, 0) - Vector3(groundCoordinate(px.x), 0.0f, groundCoordinate(px.y));
        const float d = glm::length(toLight);
        const float x = std::min(d / 2.0f, 1.0f);
        const glm::ivec4 p = pixel(px.x, px.y);
        if (d >= 2.0f)
            EXPECT_EQ(p.r, 0) << "pixel " << px.x << "," << px.y << " at distance " << d;
        else
            EXPECT_NEAR(p.r, srgbByte((1 - x * x) * (1 - x * x) * (toLight.y / d)), 1)
                << "pixel " << px.x << "," << px.y << " at distance " << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, PointLightViewTest,
                         testing::Values(PointLightViewCase{"FarAbove", 5.0f},
                                         PointLightViewCase{"NearPlaneCutsTheProxy", 3.2f},
                                         PointLightViewCase{"InsideTheRange", 2.5f}),
                         [](const testing::TestParamInfo<PointLightViewCase>& info) {
                             return info.param.name;
                         });

// Lights on either side of the ground: the side facing the light gets white * N.L (times the range
// falloff for a point light), and the ground facing away from it gets nothing at all, however near.
struct LightSideCase {
    const char* name;
    LightType type;
    Vector3 position;
    float pitch;  // degrees down from the horizon, for a directional light
};

class PipelineLightSideTest : public PipelineTest, public testing::WithParamInterface<LightSideCase> {};

TEST_P(PipelineLightSideTest, GroundIsLitOnlyFromAbove) {
    const LightSideCase& c = GetParam();
    addTopDownCamera();
    addSurface(PrimitiveType::Plane, {0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0});
    Light& light = addLight(c.type, c.position, {c.pitch, 0, 0});
    light.range = 2.0f;
    renderer().renderFrame();
    for (const glm::ivec2 px : {glm::ivec2(16, 16), glm::ivec2(12, 19), glm::ivec2(21, 13)}) {
        const Vector3 ground(groundCoordinate(px.x), 0.0f, groundCoordinate(px.y));
        float expected = 0.0f;
        if (c.type == LightType::Directional) {
            expected = std::max(std::sin(glm::radians(c.pitch)), 0.0f);
        } else {
            const Vector3 toLight = c.position - ground;
            const float d = glm::length(toLight);
            const float x = std::min(d / 2.0f, 1.0f);
            expected = (1 - x * x) * (1 - x * x) * std::max(toLight.y / d, 0.0f);
        }
        const glm::ivec4 p = pixel(px.x, px.y);
        if (expected == 0.0f)
            EXPECT_EQ(p.r, 0) << "pixel " << px.x << "," << px.y;
        else
            EXPECT_NEAR(p.r, srgbByte(expected), 1) << "pixel " << px.x << "," << px.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Lights, PipelineLightSideTest,
                         testing::Values(LightSideCase{"SunHigh", LightType::Directional, {0, 3, 0}, 30},
                                         LightSideCase{"SunGrazing", LightType::Directional, {0, 3, 0}, 5},
                                         LightSideCase{"SunBelow", LightType::Directional, {0, 3, 0}, -10},
                                         LightSideCase{"PointAbove", LightType::Point, {0.3f, 0.4f, 0}, 0},
                                         LightSideCase{"PointBelow", LightType::Point, {0.3f, -0.4f, 0}, 0}),
                         [](const testing::TestParamInfo<LightSideCase>& info) { return info.param.name; });

TEST_F(PipelineTest, AfterLightingCommandBufferAddsLight) {
    // The buffer blits 0.25 additively onto the lit image of an emissive 0.25 quad: 0.5 where the quad is,
    // 0.25 on the black background.
    auto shader = Shader::fromSource("test/add.shader", R"(shader Test/AddConstant
pass Add
cull off
ztest always
zwrite off
blend one one
glsl
#include "engine.glsl"
uniform vec4 _Add;
#ifdef VERTEX
void main() { gl_Position = fullScreenPosition(); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() { o_Color = _Add; }
#endif
endglsl
)");
    ASSERT_TRUE(shader);
    Material add(shader.get());
    add.setVector("_Add", {0.25f, 0.25f, 0.25f, 0.0f});
    Camera& camera = addCamera({0, 0, 0});
    addSurface(PrimitiveType::Quad, {0, 0, 2}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1});
    CommandBuffer buffer("add light");
    buffer.blit(BuiltinRenderTextureType::None, BuiltinRenderTextureType::CameraTarget, &add, 0);
    camera.addCommandBuffer(CameraEvent::AfterLighting, &buffer);
    renderer().renderFrame();
    EXPECT_EQ(pixel(16, 16).r, srgbByte(0.5f));
    EXPECT_EQ(pixel(0, 0).r, srgbByte(0.25f));
    // Detached, the next frame has the quad's emission alone.
    camera.removeCommandBuffer(CameraEvent::AfterLighting, &buffer);
    EXPECT_EQ(renderAndRead(16, 16).r, srgbByte(0.25f));
}

TEST_F(PipelineTest, PropertyBlockOverridesTheSharedMaterialForOneRenderer) {
    // Two quads share one material; the right one's block gives it its own emission.
    addCamera({0, 0, 0});
    addSurface(PrimitiveType::Quad, {-0.5f, 0, 2}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1});
    GameObject& right = addSurface(PrimitiveType::Quad, {0.5f, 0, 2}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1});
    auto* renderer = right.getComponent<MeshRenderer>();
    renderer->setSharedMaterial(m_materials.front().get());
    MaterialPropertyBlock block;
    block.setColor("_EmissionColor", {0.5f, 0.0f, 0.0f, 1.0f});
    renderer->setPropertyBlock(block);
    this->renderer().renderFrame();
    EXPECT_EQ(pixel(10, 16), glm::ivec4(srgbByte(0.25f), srgbByte(0.25f), srgbByte(0.25f), 255));
    EXPECT_EQ(pixel(22, 16), glm::ivec4(srgbByte(0.5f), 0, 0, 255));
    EXPECT_EQ(m_materials.front()->getColor("_EmissionColor"), Color(0.25f, 0.25f, 0.25f, 1));
}

// The surface's texture multiplies its albedo wherever the draw sets one, on the material or on the
// renderer's block; unset, the default white leaves the albedo as it is. Lit straight from above: the
// ground's linear value is its albedo (0.5, 0.5, 1) times the texture's (1, 0.5, 0.25).
enum class TextureOn { Nothing, Material, Block };
struct SurfaceTextureCase {
    const char* name;
    TextureOn where;
};

class SurfaceTexture : public PipelineTest, public testing::WithParamInterface<SurfaceTextureCase> {};

TEST_P(SurfaceTexture, MultipliesTheAlbedoWhereTheDrawSetsIt) {
    addTopDownCamera();
    GameObject& ground = addSurface(PrimitiveType::Plane, {0, 0, 0}, {0.5f, 0.5f, 1, 1}, {0, 0, 0, 0});
    addLight(LightType::Directional, {0, 3, 0}, {90, 0, 0});
    Texture2D texture(1, 1, TextureFormat::RGBA16F, false, true);
    const Color texel(1.0f, 0.5f, 0.25f, 1.0f);
    texture.setPixels(std::span<const Color>(&texel, 1));
    texture.apply();
    MaterialPropertyBlock block;
    if (GetParam().where == TextureOn::Material) m_materials.back()->setTexture("_MainTex", &texture);
    if (GetParam().where == TextureOn::Block) {
        block.setTexture("_MainTex", &texture);
        ground.getComponent<MeshRenderer>()->setPropertyBlock(block);
    }
    const glm::ivec4 p = renderAndRead(16, 16);
    const bool textured = GetParam().where != TextureOn::Nothing;
    EXPECT_NEAR(p.r, srgbByte(0.5f), 1);
    EXPECT_NEAR(p.g, srgbByte(textured ? 0.25f : 0.5f), 1);
    EXPECT_NEAR(p.b, srgbByte(textured ? 0.25f : 1.0f), 1);
}

INSTANTIATE_TEST_SUITE_P(Textures, SurfaceTexture,
                         testing::Values(SurfaceTextureCase{"Unset", TextureOn::Nothing},
                                         SurfaceTextureCase{"OnTheMaterial", TextureOn::Material},
                                         SurfaceTextureCase{"OnTheBlock", TextureOn::Block}),
                         [](const testing::TestParamInfo<SurfaceTextureCase>& info) {
                             return info.param.name;
                         });

TEST_F(PipelineTest, CameraClearingOnlyDepthDrawsOverTheCameraBeforeIt) {
    // The first camera's red is what the second, which clears only depth, finds under its quad.
    addCamera({0, 0, 0}, {0, 0, 0}, {1, 0, 0, 1});
    Camera& over = addCamera({0, 0, 0});
    over.depth = 1.0f;
    over.clearFlags = CameraClearFlags::Depth;
    addSurface(PrimitiveType::Quad, {0, 0, 2}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1});
    renderer().renderFrame();
    EXPECT_EQ(pixel(16, 16), glm::ivec4(srgbByte(0.5f), srgbByte(0.5f), srgbByte(0.5f), 255));
    EXPECT_EQ(pixel(0, 0), glm::ivec4(255, 0, 0, 255));
}

struct FrameStartCase {
    const char* name;
    CameraClearFlags clear;
    glm::ivec4 corner;  // where the camera draws nothing
};

class FrameStart : public PipelineTest, public ::testing::WithParamInterface<FrameStartCase> {};

TEST_P(FrameStart, CameraFindsABlackFrameOrClearsItWhateverTheFrameBeforeHeld) {
    // A red frame first; then the only camera is one that draws its quad over what the frame holds, or
    // clears to blue first.
    Camera& red = addCamera({0, 0, 0}, {0, 0, 0}, {1, 0, 0, 1});
    renderer().renderFrame();
    ASSERT_EQ(pixel(0, 0), glm::ivec4(255, 0, 0, 255));
    red.setEnabled(false);
    Camera& camera = addCamera({0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1});
    camera.clearFlags = GetParam().clear;
    addSurface(PrimitiveType::Quad, {0, 0, 2}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1});
    renderer().renderFrame();
    EXPECT_EQ(pixel(0, 0), GetParam().corner);
    EXPECT_EQ(pixel(16, 16).r, srgbByte(0.5f));
}

INSTANTIATE_TEST_SUITE_P(
    ClearFlags, FrameStart,
    ::testing::Values(FrameStartCase{"SolidColour", CameraClearFlags::SolidColor, {0, 0, 255, 255}},
                      FrameStartCase{"DepthOnly", CameraClearFlags::Depth, {0, 0, 0, 255}},
                      FrameStartCase{"Nothing", CameraClearFlags::Nothing, {0, 0, 0, 255}}),
    [](const ::testing::TestParamInfo<FrameStartCase>& info) { return std::string(info.param.name); });

// What can make a camera under a later one that clears the whole frame still worth rendering.
enum class Keeps { Nothing, LaterClearsOnlyDepth, LaterDrawsIntoATexture, CommandBuffer, Script, OwnTexture };

struct PaintedOverCase {
    const char* name;
    Keeps keeps;
    int cameras;  // rendered in the frame
};

class PaintedOver : public PipelineTest, public ::testing::WithParamInterface<PaintedOverCase> {};

class PreRenderProbe : public Component, public RenderCallbacks {
public:
    void onPreRender() override {}
};

TEST_P(PaintedOver, CameraIsLeftOutOnlyWhenNothingOfItCanBeSeenOrRun) {
    Camera& under = addCamera({0, 0, 0}, {0, 0, 0}, {1, 0, 0, 1});
    Camera& later = addCamera({0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1});
    later.depth = 1.0f;
    CommandBuffer buffer;
    RenderTexture texture(kSize, kSize, 24, TextureFormat::RGBA8);
    switch (GetParam().keeps) {
        case Keeps::Nothing:
            break;
        case Keeps::LaterClearsOnlyDepth:
            later.clearFlags = CameraClearFlags::Depth;
            break;
        case Keeps::LaterDrawsIntoATexture:
            later.setTargetTexture(&texture);
            break;
        case Keeps::CommandBuffer:
            under.addCommandBuffer(CameraEvent::AfterLighting, &buffer);
            break;
        case Keeps::Script:
            under.gameObject().addComponent<PreRenderProbe>();
            break;
        case Keeps::OwnTexture:
            under.setTargetTexture(&texture);
            break;
    }
    render::stats() = {};
    renderer().renderFrame();
    EXPECT_EQ(render::stats().cameras, GetParam().cameras);
    // The frame shows the later camera's blue, unless it draws elsewhere or only over what is under it.
    const Keeps keeps = GetParam().keeps;
    const bool underShows = keeps == Keeps::LaterDrawsIntoATexture || keeps == Keeps::LaterClearsOnlyDepth;
    EXPECT_EQ(pixel(0, 0), underShows ? glm::ivec4(255, 0, 0, 255) : glm::ivec4(0, 0, 255, 255));
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, PaintedOver,
    ::testing::Values(PaintedOverCase{"UnderAWholeClear", Keeps::Nothing, 1},
                      PaintedOverCase{"UnderAnOverlay", Keeps::LaterClearsOnlyDepth, 2},
                      PaintedOverCase{"UnderACameraDrawingElsewhere", Keeps::LaterDrawsIntoATexture, 2},
                      PaintedOverCase{"WithACommandBuffer", Keeps::CommandBuffer, 2},
                      PaintedOverCase{"WithAScript", Keeps::Script, 2},
                      PaintedOverCase{"DrawingIntoATexture", Keeps::OwnTexture, 2}),
    [](const ::testing::TestParamInfo<PaintedOverCase>& info) { return std::string(info.param.name); });

TEST_F(PipelineTest, RenderedFrameCountAdvancesOncePerFrame) {
    addCamera({0, 0, 0});
    addCamera({0, 0, 1}).depth = 1;
    const auto before = Engine::current().renderedFrameCount();
    renderer().renderFrame();
    renderer().renderFrame();
    EXPECT_EQ(Engine::current().renderedFrameCount(), before + 2);
}

}  // namespace
}  // namespace yingling_test
