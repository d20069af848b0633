// Compute, blits, temporaries and shader failures on llvmpipe.
#include "engine/core/log.h"
#include "engine/render/compute.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

class GpuResourcesTest : public RenderTest {};

// Covers the path from a kernel's image store to the CPU: groups of 4 x 2 x 1 must tile the
// volume, and the read back must keep slices, rows and columns in order. Each texel holds its own
// coordinates, so a swapped axis or a missed group shows up as a wrong value at a known place.
TEST_F(GpuResourcesTest, ComputeKernelWritesA3DTextureReadBackExactly) {
    // Each cell gets (x, y, z, x + 2y + 8z): small integers, exact in half floats.
    auto cs = ComputeShader::fromSource("test/fill.compute", R"(compute Test/FillVolume
kernel Fill
glsl
layout(local_size_x = 4, local_size_y = 2, local_size_z = 1) in;
layout(rgba16f, binding = 0) writeonly uniform highp image3D _Volume;
uniform float _Scale;
void main() {
    ivec3 c = ivec3(gl_GlobalInvocationID);
    imageStore(_Volume, c, vec4(float(c.x), float(c.y), float(c.z), float(c.x + 2 * c.y + 8 * c.z)) * _Scale);
}
endglsl
)");
    ASSERT_TRUE(cs);
    RenderTextureDescriptor d;
    d.width = 8;
    d.height = 4;
    d.volumeDepth = 3;
    d.dimension = TextureDimension::Tex3D;
    d.colorFormat = TextureFormat::RGBA16F;
    d.enableRandomWrite = true;
    RenderTexture volume(d);
    ASSERT_TRUE(volume.create());
    const int kernel = cs->findKernel("Fill");
    // Kernels are numbered in the order they are declared, so the only one is 0.
    ASSERT_EQ(kernel, 0);
    EXPECT_EQ(cs->getKernelThreadGroupSizes(kernel), glm::ivec3(4, 2, 1));
    cs->setTexture(kernel, "_Volume", &volume);
    cs->setFloat("_Scale", 1.0f);
    // 2 x 2 x 3 groups of 4 x 2 x 1 invocations make 8 x 4 x 3, the size of the volume. Fewer
    // groups would leave cells unwritten.
    cs->dispatch(kernel, 2, 2, 3);
    const std::vector<Color> texels = volume.readPixels();
    ASSERT_EQ(texels.size(), 8u * 4u * 3u);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const Color expected(x, y, z, x + 2 * y + 8 * z);
                // Texels come with x running fastest, then y, then z. The last cell (7, 3, 2) is
                // at (2 * 4 + 3) * 8 + 7 = 95 and holds 7 + 6 + 16 = 29 in its alpha.
                EXPECT_EQ(texels[static_cast<std::size_t>((z * 4 + y) * 8 + x)], expected)
                    << x << "," << y << "," << z;
            }
}

TEST_F(GpuResourcesTest, ComputeBufferRoundTripsBytesAndKernelResults) {
    auto cs = ComputeShader::fromSource("test/double.compute", R"(compute Test/Double
kernel Double
glsl
layout(local_size_x = 4) in;
struct Record { vec3 pos; float range; };
layout(std430, binding = 3) buffer _Records { Record records[]; };
uniform float _Count;
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (float(i) < _Count) { records[i].pos *= 2.0; records[i].range += 1.0; }
}
endglsl
)");
    ASSERT_TRUE(cs);
    // Mirrors the kernel's Record. Under std430 a vec3 is aligned to 16 bytes but takes 12, so the
    // float that follows fills the gap and both sides step by 16 bytes. A field added on one side
    // only would shift every record after the first.
    struct Record {
        float pos[3];
        float range;
    };
    static_assert(sizeof(Record) == 16);
    ComputeBuffer buffer(4, sizeof(Record));
    const std::vector<Record> records = {
        {{1, 2, 3}, 0.0025f}, {{-1, 0, 5}, 10}, {{0, 0, 0}, 0}, {{7, 8, 9}, 1}};
    buffer.setData(records);
    // Checked before the dispatch, so it concerns only the bytes the CPU handed over, padding and
    // conversion included.
    EXPECT_EQ(std::memcmp(buffer.bytes().data(), records.data(), sizeof(Record) * 4), 0);
    cs->setBuffer(0, "_Records", &buffer);
    // One group runs four invocations, but only indices 0 to 2 pass the test in the kernel; the
    // fourth record is there to show that the others are left alone.
    cs->setFloat("_Count", 3.0f);
    cs->dispatch(0, 1, 1, 1);
    const std::vector<Record> out = buffer.getData<Record>();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].pos[2], 6.0f);
    EXPECT_EQ(out[0].range, 1.0025f);
    EXPECT_EQ(out[1].pos[0], -2.0f);
    EXPECT_EQ(out[3].pos[0], 7.0f);  // past _Count: untouched
}

// Runs the second pass before the first, so a blit that ignored its pass index would fail at once.
// The expected values are exact in half floats, which allows comparison without a tolerance.
TEST_F(GpuResourcesTest, BlitDrawsThroughTheChosenMaterialPass) {
    auto shader = Shader::fromSource("test/two_pass.shader", R"(shader Test/TwoPass
glsl
#include "engine.glsl"
VARYING vec2 v_uv;
uniform sampler2D _MainTex;
#ifdef VERTEX
void main() { v_uv = a_TexCoord; gl_Position = fullScreenPosition(); }
#endif
endglsl
pass Double
cull off
ztest always
zwrite off
glsl
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_uv) * 2.0; }
#endif
endglsl
pass Invert
cull off
ztest always
zwrite off
glsl
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() { o_Color = vec4(1.0) - texture(_MainTex, v_uv); }
#endif
endglsl
)");
    ASSERT_TRUE(shader);
    Texture2D source(2, 2, TextureFormat::RGBA16F, false, true);
    // Source and target are both 2 x 2, so with point sampling each target texel takes exactly one
    // source texel and nothing is blended.
    source.setFilterMode(FilterMode::Point);
    const Color pixels[] = {{0.25f, 0, 0, 1}, {0.5f, 0, 0, 1}, {0, 0.75f, 0, 1}, {0, 0, 1, 1}};
    source.setPixels(pixels);
    source.apply();
    Material material(shader.get());
    RenderTexture target(2, 2, 0, TextureFormat::RGBA16F);
    Graphics::blit(&source, &target, &material, 1);
    const std::vector<Color> out = target.readPixels();
    ASSERT_EQ(out.size(), 4u);
    // Alpha is inverted with the rest: (0.25, 0, 0, 1) becomes (0.75, 1, 1, 0).
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out[i], Color(1.0f) - pixels[i]) << i;
    Graphics::blit(&source, &target, &material, 0);
    // (0.5, 0, 0, 1) doubled. The alpha of 2 survives because a half-float target does not clamp
    // to 1.
    EXPECT_EQ(target.readPixels()[1], Color(1.0f, 0.0f, 0.0f, 2.0f));
}

// A pass marks the left half in the stencil without touching the colour; a pass tested against the mark
// shades only there and clears the mark as it goes, so drawing it again adds nothing.
TEST_F(GpuResourcesTest, StencilMarkKeepsAPassToThePixelsItMarked) {
    // The marking pass maps clip x from -1..1 to -1..0, which is the left half, and writes 1 to
    // the stencil with its colour masked off. The adding pass covers the whole target and relies
    // on the stencil test alone to stay on the left.
    auto shader = Shader::fromSource("test/stencil.shader", R"(shader Test/Stencil
glsl
#include "engine.glsl"
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
#endif
endglsl
pass MarkLeftHalf
cull off
ztest always
zwrite off
colormask 0
stencil ref 1 comp always pass replace
glsl
#ifdef VERTEX
void main() { gl_Position = vec4(fullScreenPosition().x * 0.5 - 0.5, fullScreenPosition().y, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
void main() { o_Color = vec4(1.0); }
#endif
endglsl
pass AddWhereMarked
cull off
ztest always
zwrite off
blend one one
stencil ref 1 comp equal pass zero
glsl
#ifdef VERTEX
void main() { gl_Position = fullScreenPosition(); }
#endif
#ifdef FRAGMENT
void main() { o_Color = vec4(0.25, 0.5, 0.75, 1.0); }
#endif
endglsl
)");
    ASSERT_TRUE(shader);
    Material material(shader.get());
    // The depth argument matters although neither pass tests depth: the stencil mark needs a
    // surface to live in.
    RenderTexture target(4, 2, 24, TextureFormat::RGBA16F);
    ASSERT_TRUE(target.create());
    Graphics::setRenderTarget(&target);
    // The adding pass blends one to one, so whatever colour was there before would end up in the
    // sums checked below.
    Graphics::clear(true, true, Color(0, 0, 0, 0));
    // Pass 0 sets the mark to 1 on the left. The first run of pass 1 adds its colour there and
    // zeroes the mark; the second finds 0 where it wants 1 and draws nothing. Without the zeroing
    // the left half would read (0.5, 1, 1.5, 2).
    for (int pass : {0, 1, 1}) Graphics::blit(nullptr, &target, &material, pass);
    const std::vector<Color> out = target.readPixels();
    ASSERT_EQ(out.size(), 8u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[static_cast<std::size_t>(y * 4 + x)],
                      x < 2 ? Color(0.25f, 0.5f, 0.75f, 1.0f) : Color(0, 0, 0, 0))
                << x << "," << y;
}

TEST_F(GpuResourcesTest, ImmediateQuadCoversTheTargetInClipSpace) {
    // The full-target quad the area light's blur draws: corners in clip space, v = 0 along y = +1. Rows of
    // a target run from the bottom, so its top row (y = +1) gets v = 0 and its bottom row v = 1.
    auto shader = Shader::fromSource("test/uv.shader", R"(shader Test/UV
pass P
cull off
ztest always
zwrite off
glsl
#include "engine.glsl"
VARYING vec2 v_uv;
#ifdef VERTEX
void main() { v_uv = a_TexCoord; gl_Position = objectToClip(a_Position); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() { o_Color = vec4(v_uv, 0.0, 1.0); }
#endif
endglsl
)");
    ASSERT_TRUE(shader);
    Material material(shader.get());
    RenderTexture target(4, 4, 0, TextureFormat::RGBA32F);
    Graphics::setRenderTarget(&target);
    EXPECT_EQ(RenderTexture::active(), &target);
    // The target and the pass are set before the vertices, since the immediate draw names neither
    // and uses what is current.
    ASSERT_TRUE(material.setPass(0));
    Immediate::begin(Immediate::Mode::Quads);
    // A texture coordinate applies to the vertex given after it, so each pair must keep this
    // order.
    Immediate::texCoord2(0, 0);
    Immediate::vertex3(-1, 1, 0);
    Immediate::texCoord2(0, 1);
    Immediate::vertex3(-1, -1, 0);
    Immediate::texCoord2(1, 1);
    Immediate::vertex3(1, -1, 0);
    Immediate::texCoord2(1, 0);
    Immediate::vertex3(1, 1, 0);
    Immediate::end();
    const std::vector<Color> out = target.readPixels();
    ASSERT_EQ(out.size(), 16u);
    // Row 0, column 0 of four: its centre is at u = 0.5 / 4 = 0.125, and since v falls from 1 at
    // the bottom, v = 1 - 0.125 = 0.875. Texel 15 is the opposite corner, with the two values
    // swapped.
    EXPECT_NEAR(out[0].x, 0.125f, 1e-6f);  // bottom-left texel centre
    EXPECT_NEAR(out[0].y, 0.875f, 1e-6f);
    EXPECT_NEAR(out[15].x, 0.875f, 1e-6f);  // top-right
    EXPECT_NEAR(out[15].y, 0.125f, 1e-6f);
}

// A float clear of an integer target is undefined in GL; the device gives it the value's integers.
TEST_F(GpuResourcesTest, IntegerTargetClearsToTheValuesIntegers) {
    RenderTexture target(2, 2, 0, TextureFormat::RGBA32UI);
    RenderTexture::setActive(&target);
    // 2, 3 and 70000 would be lost by a clamp to 1, and 70000 also by anything narrower than 17
    // bits; a float still holds it exactly.
    Graphics::clear(false, true, Color(1, 2, 3, 70000));
    const std::vector<Color> out = target.readPixels();
    ASSERT_EQ(out.size(), 4u);
    for (const Color& c : out) EXPECT_EQ(c, Color(1, 2, 3, 70000));
}

// Targets drawn together each start from their own colour: one clear of them all, then one of a single
// target, which leaves the others as they were (integers where the target holds integers).
TEST_F(GpuResourcesTest, OneOfTargetsBoundTogetherClearsToItsOwnColour) {
    RenderTexture integers(2, 2, 0, TextureFormat::RGBA32UI);
    RenderTexture image(2, 2, 0, TextureFormat::RGBA16F);
    render::RenderTargetSetup both;
    both.backbuffer = false;
    both.colorCount = 2;
    // The slot a texture takes here is the index clearColorTarget uses later: 0 for the integers,
    // 1 for the half floats.
    both.colors[0] = {integers.colorHandle(), 0, -1};
    both.colors[1] = {image.colorHandle(), 0, -1};
    render::Device& device = render::activeDevice();
    device.setRenderTarget(both);
    // Reaches both targets. The next call then replaces the colour of slot 1 only, so the integers
    // must still read 5, 6, 7, 8.
    device.clear(true, {5, 6, 7, 8}, false, 1.0f);
    device.clearColorTarget(1, {0.25f, 0.5f, 0.75f, 1.0f});
    for (const Color& c : integers.readPixels()) EXPECT_EQ(c, Color(5, 6, 7, 8));
    for (const Color& c : image.readPixels()) EXPECT_EQ(c, Color(0.25f, 0.5f, 0.75f, 1.0f));
    // Bound again because the read backs come in between; the slot index below has meaning only
    // while this setup is current.
    device.setRenderTarget(both);
    // The reverse of the first round: now the integer target changes and the half-float one must
    // keep its colour.
    device.clearColorTarget(0, {1, 2, 70000, 4});
    for (const Color& c : integers.readPixels()) EXPECT_EQ(c, Color(1, 2, 70000, 4));
    for (const Color& c : image.readPixels()) EXPECT_EQ(c, Color(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(GpuResourcesTest, TexturesOfOneShapeTradeImagesAndOthersKeepTheirs) {
    const auto filled = [](RenderTexture& t, const Color& c) {
        RenderTexture::setActive(&t);
        Graphics::clear(false, true, c);
        return &t;
    };
    const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    RenderTexture a(8, 4, 0, TextureFormat::RGBA16F), b(8, 4, 0, TextureFormat::RGBA16F);
    RenderTexture wider(16, 4, 0, TextureFormat::RGBA16F);
    filled(a, red);
    filled(b, green);
    filled(wider, blue);
    // Set on one of the two before the exchange, so that a swap which carried the sampling state
    // along would be noticed.
    b.setFilterMode(FilterMode::Point);
    ASSERT_TRUE(a.exchangeImages(b));
    // The first and last texels are looked at, 0 and 31 of 8 x 4, where a partial exchange would
    // be likely to show.
    EXPECT_EQ(a.readPixels()[31], green);
    EXPECT_EQ(b.readPixels()[0], red);
    EXPECT_EQ(b.filterMode(), FilterMode::Point) << "sampling stays with the texture";
    // What each holds now is its own: drawing into one leaves the other as it is.
    filled(a, blue);
    EXPECT_EQ(b.readPixels()[0], red);
    // 16 x 4 does not match 8 x 4, so the exchange is refused with false and both textures must
    // keep their contents.
    EXPECT_FALSE(a.exchangeImages(wider));
    EXPECT_EQ(a.readPixels()[0], blue);
    EXPECT_EQ(wider.readPixels()[63], blue);
    // The last fill left one of the local textures active; this lets go of it before they are
    // destroyed.
    RenderTexture::setActive(nullptr);
}

TEST_F(GpuResourcesTest, TemporaryHandedBackIsReusedAtTheNextUpdate) {
    // The lighting components hand a temporary back at their next update and take one of the same kind:
    // the pool lends the same texture again instead of making a new one.
    const auto before = render::temporaryCount();
    RenderTexture* first = RenderTexture::getTemporary(64, 64, 0, TextureFormat::RG16F);
    ASSERT_TRUE(first);
    // A frame passes while the texture is out on loan, as between two updates of a component, and
    // it must still be the one the pool gives back.
    renderer().renderFrame();
    RenderTexture::releaseTemporary(first);
    RenderTexture* second = RenderTexture::getTemporary(64, 64, 0, TextureFormat::RG16F);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->isCreated());
    // A different kind is a different texture; both are lent at once.
    RenderTexture* other = RenderTexture::getTemporary(32, 64, 0, TextureFormat::RG16F);
    // Only the width differs, 32 against 64, and the 64-wide one is still lent out, so handing
    // back the same pointer would be wrong on both counts.
    EXPECT_NE(other, first);
    RenderTexture::releaseTemporary(second);
    RenderTexture::releaseTemporary(other);
    // Unused for a while, they go.
    for (int i = 0; i < 12; ++i) renderer().renderFrame();
    // At most and not equal, since temporaries left in the pool by earlier work may be dropped
    // during the same frames.
    EXPECT_LE(render::temporaryCount(), before + 0);
}

TEST_F(GpuResourcesTest, ShaderThatDoesNotCompileLogsFileAndLineOnceAndDrawsNothing) {
    auto shader = Shader::fromSource("shaders/broken.shader", R"(shader Test/Broken
pass P
glsl
#include "engine.glsl"
#ifdef VERTEX
void main() { gl_Position = fullScreenPosition(); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_Color;
void main() { o_Color = vec4(undefinedThing); }
#endif
endglsl
)");
    // Succeeds although the GLSL is wrong: the source is only split into passes here, and the
    // error appears when a pass is first drawn.
    ASSERT_TRUE(shader);
    Material material(shader.get());
    RenderTexture target(2, 2, 0, TextureFormat::RGBA16F);
    // Emptied just before the draws, so that each error counted below comes from them.
    Log::clear();
    Graphics::blit(nullptr, &target, &material, 0);
    // The second draw is there to show that a failed pass is remembered; compiling it again would
    // log the error twice.
    Graphics::blit(nullptr, &target, &material, 0);
    int errors = 0;
    for (const auto& line : Log::lines())
        if (line.level == LogLevel::Error) {
            ++errors;
            EXPECT_EQ(line.text.rfind("shaders/broken.shader:10: ", 0), 0u) << line.text;
            EXPECT_NE(line.text.find("undefinedThing"), std::string::npos) << line.text;
        }
    EXPECT_EQ(errors, 1);
    // A caller drawing by hand learns of the failure from this result and can skip its draw.
    EXPECT_FALSE(material.setPass(0));
}

}  // namespace
}  // namespace yingling_test
