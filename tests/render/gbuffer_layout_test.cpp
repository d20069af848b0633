// The G-buffer's packing (shaders/include/gbuffer.glsl) on llvmpipe: a surface written by the encoder into
// an integer texel and read back by the decoder the lighting passes use, to the precision the layout states.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "render_fixture.h"
#include "support/case_name.h"

namespace yingling_test {
namespace {

using namespace engine;

struct SurfaceCase {
    const char* name;
    Vector3 normal;  // normalised by the test
    Vector3 albedo;
    Vector4 specularSmoothness;
};

class GBufferRoundTrip : public RenderTest, public ::testing::WithParamInterface<SurfaceCase> {
protected:
    // Encode: the surface of the uniforms into the integer texel. Decode: texel (0, 0) of _CameraGBuffer,
    // its normal and depth into pixel 0 of a float row, albedo into pixel 1, specular colour and smoothness
    // into 2.
    static std::vector<Color> roundTrip(const SurfaceCase& c, float depth) {
        auto shader = roundTripShader();
        if (!shader) return {};
        Material material(shader.get());
        material.setVector("_Normal", Vector4(glm::normalize(c.normal), 0.0f));
        material.setVector("_Albedo", Vector4(c.albedo, 1.0f));
        material.setVector("_SpecularSmoothness", c.specularSmoothness);
        material.setFloat("_Depth", depth);
        RenderTexture packed(1, 1, 0, TextureFormat::RGBA32UI);
        // A filtering sampler must not hide the integers from the decoder.
        packed.setFilterMode(FilterMode::Bilinear);
        RenderTexture decoded(3, 1, 0, TextureFormat::RGBA32F);
        Graphics::blit(nullptr, &packed, &material, 0);
        material.setTexture("_CameraGBuffer", &packed);
        Graphics::blit(nullptr, &decoded, &material, 1);
        return decoded.readPixels();
    }
    static std::unique_ptr<Shader> roundTripShader() {
        return Shader::fromSource("test/gbuffer_round_trip.shader", R"(shader Test/GBufferRoundTrip
glsl
#include "engine.glsl"
#include "gbuffer.glsl"
uniform vec4 _Normal;
uniform vec4 _Albedo;
uniform vec4 _SpecularSmoothness;
uniform float _Depth;
#ifdef VERTEX
void main() { gl_Position = fullScreenPosition(); }
#endif
endglsl
pass Encode
cull off
ztest always
zwrite off
glsl
#ifdef FRAGMENT
layout(location = 0) out highp uvec4 o_GBuffer;
void main() {
    o_GBuffer = encodeGBuffer(_Albedo.rgb, _SpecularSmoothness.rgb, _SpecularSmoothness.a, _Normal.xyz, _Depth);
}
#endif
endglsl
pass Decode
cull off
ztest always
zwrite off
glsl
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() {
    GBufferSurface s = decodeGBuffer(texelFetch(_CameraGBuffer, ivec2(0), 0));
    int column = int(gl_FragCoord.x);
    o_Color = column == 0 ? vec4(s.normal, s.depth) : column == 1 ? vec4(s.albedo, 0.0) : vec4(s.specular, s.smoothness);
}
#endif
endglsl
)");
    }
};

// Normals within 1e-4 of where they point (16 bits over the folded square), unit length; the albedo's
// square root within half a 10-bit step; specular colour and smoothness within half an 8-bit step.
TEST_P(GBufferRoundTrip, DecodesWhatWasEncodedToTheLayoutsPrecision) {
    const SurfaceCase c = GetParam();
    const Vector3 normal = glm::normalize(c.normal);
    const std::vector<Color> out = roundTrip(c, 0.5f);
    ASSERT_EQ(out.size(), 3u);
    const Vector3 n(out[0].r, out[0].g, out[0].b);
    EXPECT_LT(glm::length(n - normal), 1e-4f) << n.x << " " << n.y << " " << n.z;
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(std::sqrt(out[1][i]), std::sqrt(c.albedo[i]), 0.5f / 1023.0f + 1e-6f) << "albedo " << i;
        EXPECT_NEAR(out[2][i], c.specularSmoothness[i], 0.5f / 255.0f + 1e-6f) << "specular " << i;
    }
    EXPECT_NEAR(out[2].a, c.specularSmoothness.w, 0.5f / 255.0f + 1e-6f) << "smoothness";
}

// The depth comes back bit for bit, from the near plane to the far one and the depths between whose last
// bits a 24-bit depth buffer would round away.
TEST_F(GBufferRoundTrip, DepthComesBackBitForBit) {
    const SurfaceCase surface{"up", {0, 1, 0}, {1, 1, 1}, {0.04f, 0.04f, 0.04f, 0.3f}};
    for (const float depth : {0.0f, 1e-7f, 0.25f, 0.99630725f, 0.99999994f, 1.0f}) {
        const std::vector<Color> out = roundTrip(surface, depth);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0].a, depth);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, GBufferRoundTrip,
    ::testing::Values(
        SurfaceCase{"up", {0, 1, 0}, {1, 1, 1}, {0.04f, 0.04f, 0.04f, 0.3f}},
        SurfaceCase{"down", {0, -1, 0}, {0, 0, 0}, {0, 0, 0, 0}},
        SurfaceCase{"towards plus x", {1, 0, 0}, {0.46f, 0.34f, 0.26f}, {0.35f, 0.28f, 0.15f, 0.45f}},
        SurfaceCase{"towards minus x", {-1, 0, 0}, {0.08f, 0.07f, 0.06f}, {0.9f, 0.75f, 0.4f, 0.7f}},
        SurfaceCase{"upper pole", {0, 0, 1}, {0.001f, 0.5f, 0.999f}, {1, 1, 1, 1}},
        SurfaceCase{"lower pole", {0, 0, -1}, {0.2f, 0.36f, 0.27f}, {0.6f, 0.6f, 0.62f, 0.6f}},
        SurfaceCase{"upper diagonal", {1, 1, 1}, {0.95f, 0.9f, 0.86f}, {0.04f, 0.04f, 0.04f, 0.05f}},
        SurfaceCase{"lower diagonal", {-1, -1, -1}, {0.0004f, 0.0001f, 0.003f}, {0.25f, 0.25f, 0.27f, 0.45f}},
        SurfaceCase{"just above the fold", {1, -2, 0.001f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        SurfaceCase{"just below the fold", {1, -2, -0.001f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        SurfaceCase{
            "near the lower pole", {0.03f, -0.02f, -1}, {0.3f, 0.46f, 0.24f}, {0.04f, 0.04f, 0.04f, 0.15f}},
        SurfaceCase{"lower corner", {-0.7f, 0.7f, -0.14f}, {0.6f, 0.42f, 0.25f}, {0.04f, 0.04f, 0.04f, 0.2f}},
        SurfaceCase{
            "grass leaning to plus x", {0.6f, 0.8f, 0}, {0.42f, 0.62f, 0.3f}, {0.04f, 0.04f, 0.04f, 0.1f}},
        SurfaceCase{"grass mirrored", {-0.6f, 0.8f, 0}, {0.42f, 0.62f, 0.3f}, {0.04f, 0.04f, 0.04f, 0.1f}}),
    [](const auto& info) { return testnames::caseName(info.param.name); });

}  // namespace
}  // namespace yingling_test
