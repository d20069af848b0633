// The render API's CPU-side state, on the null device: what logic and lighting tests rely on without a GPU.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/color.h"
#include "engine/render/command_buffer.h"
#include "engine/render/compute.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"
#include "engine/render/system_info.h"
#include "engine/render/texture.h"

namespace yingling_test {
namespace {

using namespace engine;

// Checks the render API by its stored values rather than by pixels: colour conversion, property
// ids, shader text, recorded commands, compute and texture data, mesh shape, bounds and camera
// matrices. The usual path is to build an object locally, write to it through its setters by name,
// and read it back through getters by name or by the id that Shader::propertyToID gives for that
// name. Property ids, global shader values, the log and the compute support override outlive a
// single test, so tests compare ids only with each other, clear the log before counting its lines,
// and put globals and the override back.
TEST(GammaToLinear, FollowsTheSrgbTransferFunction) {
    struct Case {
        float gamma, linear;
    };
    // Both segments and the joint: 0.04045 / 12.92 on the linear part, ((v + 0.055) / 1.055)^2.4 above.
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.04045f, 0.04045f / 12.92f}, Case{0.02f, 0.02f / 12.92f},
                         Case{0.5f, 0.21404114f}, Case{1.0f, 1.0f}, Case{0.8f, 0.60382736f}}) {
        // For 0.5 the upper segment gives (0.555 / 1.055)^2.4 = 0.52607^2.4 = 0.21404.
        EXPECT_NEAR(gammaToLinear(c.gamma), c.linear, 1e-6f) << c.gamma;
        // The inverse has a slope of 12.92 near black, so a rounding error in the linear value
        // grows by that factor on the way back; the tolerance is ten times the forward one.
        EXPECT_NEAR(linearToGamma(c.linear), c.gamma, 1e-5f) << c.gamma;
    }
    // Green and alpha both start at 0.5, which shows which channels pass through the curve: green
    // becomes 0.214041 while alpha stays as it was.
    const Color linear = gammaToLinear(Color(1.0f, 0.5f, 0.0f, 0.5f));
    EXPECT_EQ(linear.a, 0.5f);  // alpha is not a colour
    EXPECT_NEAR(linear.g, 0.214041f, 1e-6f);
}

TEST(PropertyIds, SameNameSameIdForTheProcess) {
    // Another test may have registered this name earlier in the process, so the number itself is
    // not predictable; the checks rely only on equal names giving equal ids and different names
    // giving different ones.
    const int a = Shader::propertyToID("ShadowmapDownscaleTemp0");
    EXPECT_EQ(Shader::propertyToID("ShadowmapDownscaleTemp0"), a);
    EXPECT_NE(Shader::propertyToID("ShadowmapDownscaleTemp1"), a);
    EXPECT_EQ(render::propertyName(a), "ShadowmapDownscaleTemp0");
}

TEST(Materials, KeepValuesByNameKeywordsAndCopies) {
    auto shader = Shader::fromSource("test/m.shader", "shader Test/M\ndefault _Color 1 0 0 1\npass P\n");
    ASSERT_TRUE(shader);
    // The material gets a plain pointer; the shader's owner is declared before it and therefore
    // destroyed after it.
    Material material(shader.get());
    material.setFloat("_Z", 0.25f);
    material.setVector("_V", {1, 2, 3, 4});
    // A matrix built from one number has it on the diagonal and zeros elsewhere, so this is a
    // scale by 2 and not a matrix full of twos.
    material.setMatrix("_M", Matrix4x4(2.0f));
    const float arr[] = {1, 2, 3};
    material.setFloatArray("_A", arr);
    material.enableKeyword("SHADOWS");
    EXPECT_EQ(material.getFloat("_Z"), 0.25f);
    EXPECT_EQ(material.getVector("_V"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(material.getMatrix("_M"), Matrix4x4(2.0f));
    EXPECT_EQ(material.getFloatArray("_A"), (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(material.hasProperty("_Color"));  // a shader default is not a material value
    EXPECT_EQ(shader->defaults().getVector(Shader::propertyToID("_Color")), Vector4(1, 0, 0, 1));
    // The copy is taken before the original changes below, so its old 0.25 and its still enabled
    // keyword prove that values and keywords are stored separately in the two materials.
    auto copy = material.clone();
    material.setFloat("_Z", 1.0f);
    material.disableKeyword("SHADOWS");
    EXPECT_EQ(copy->getFloat("_Z"), 0.25f);
    EXPECT_TRUE(copy->isKeywordEnabled("SHADOWS"));
    EXPECT_FALSE(material.isKeywordEnabled("SHADOWS"));
}

TEST(Materials, TextureThatIsDestroyedReadsUnset) {
    auto shader = Shader::fromSource("test/m.shader", "shader Test/M\npass P\n");
    Material material(shader.get());
    auto texture = std::make_unique<Texture2D>(2, 2);
    material.setTexture("_MainTex", texture.get());
    EXPECT_EQ(material.getTexture("_MainTex"), texture.get());
    // The texture dies while the material still names it. The getter must then answer null instead
    // of the old address, so an owner may destroy a texture without first unsetting it everywhere.
    texture.reset();
    EXPECT_EQ(material.getTexture("_MainTex"), nullptr);
}

TEST(Globals, PropertiesAndKeywordsAreVisibleToEveryone) {
    // Globals are shared by the whole process; starting from a reset keeps values left by earlier
    // tests out of the checks.
    render::resetGlobals();
    Shader::setGlobalFloat("_CameraFarOverMaxFar", 10.0f);
    Shader::setGlobalVector("_Screen_TexelSize", {0.5f, 0.25f, 2, 4});
    Shader::enableKeyword("VOLUMETRIC_FOG");
    EXPECT_EQ(Shader::getGlobalFloat("_CameraFarOverMaxFar"), 10.0f);
    EXPECT_EQ(Shader::getGlobalVector("_Screen_TexelSize"), Vector4(0.5f, 0.25f, 2, 4));
    EXPECT_TRUE(Shader::isKeywordEnabled("VOLUMETRIC_FOG"));
    Shader::disableKeyword("VOLUMETRIC_FOG");
    EXPECT_FALSE(Shader::isKeywordEnabled("VOLUMETRIC_FOG"));
    // The checks above are EXPECTs, which carry on after a failure, so this reset is still reached
    // and later tests do not inherit these values.
    render::resetGlobals();
}

TEST(ShaderFiles, ParseErrorsNameFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case c :
         {Case{"shader X\npass P\ncull sideways\n", "t.shader:3: unknown cull mode 'sideways'"},
          Case{"shader X\npass P\nglsl\nvoid main() {}\n", "t.shader:4: glsl block without endglsl"},
          Case{"pass P\n", "t.shader:1: no 'shader' or 'compute' name line"},
          Case{"shader X\nblend one\n", "t.shader:2: 'blend' outside a pass"},
          Case{"shader X\ntexture_keyword _T _Tex\n", "t.shader:2: 'texture_keyword' outside a pass"},
          Case{"shader X\npass P\ntexture_keyword _T\n",
               "t.shader:3: 'texture_keyword' takes a keyword and a texture property"},
          Case{"compute X\nglsl\nendglsl\n", "t.shader:3: a compute file needs at least one kernel"},
          Case{"shader X\npass P\nwobble 3\n", "t.shader:3: unknown directive 'wobble'"},
          Case{"shader X\nstencil ref 1\n", "t.shader:2: 'stencil' outside a pass"},
          Case{"shader X\npass P\nstencil ref\n", "t.shader:3: 'stencil' takes pairs of a key and a value"},
          Case{"shader X\npass P\nstencil ref 256\n",
               "t.shader:3: stencil ref '256' is not a number from 0 to 255"},
          Case{"shader X\npass P\nstencil comp sometimes\n", "t.shader:3: unknown stencil test 'sometimes'"},
          Case{"shader X\npass P\nstencil zfail keepit\n", "t.shader:3: unknown stencil operation 'keepit'"},
          Case{"shader X\npass P\nstencil zpass keep\n", "t.shader:3: unknown stencil key 'zpass'"}}) {
        // Each case has its own string, so a message left by one case cannot satisfy the next.
        std::string error;
        EXPECT_FALSE(render::parseShaderFile("t.shader", c.text, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

TEST(ShaderFiles, DriverMessagesPointAtTheFileAndLine) {
    const std::vector<std::string> sources = {"shaders/a.shader", "shaders/include/engine.glsl"};
    struct Case {
        const char* message;
        const char* located;
    };
    for (const Case c : {Case{"0:12(5): error: `x' undeclared", "shaders/a.shader:12: error: `x' undeclared"},
                         Case{"ERROR: 1:40: 'foo' : no such function",
                              "shaders/include/engine.glsl:40: 'foo' : no such function"},
                         Case{"link: error: vertex shader lacks `main'",
                              "shaders/a.shader:1: link: error: vertex shader lacks `main'"},
                         Case{"7:3(1): error: odd", "shaders/a.shader:3: error: odd"}})
        EXPECT_EQ(render::locateMessage(c.message, sources, "shaders/a.shader"), c.located);
}

TEST(ShaderFiles, PassesTagsStatesKeywordsAndQueue) {
    std::string error;
    // The first subshader needs no line of its own: it is open from the start, and the subshader
    // directive begins the second. A tags line belongs to whatever is open at that point, the
    // subshader before its first pass line and the pass after it.
    auto file = render::parseShaderFile("t.shader", R"(shader Test/Full // a comment
tags RenderType=Transparent Queue=Transparent+5
pass First
tags LightMode=Forward
cull off
ztest always
zwrite off
blend srcalpha oneminussrcalpha
multi_compile _ FOG_A FOG_B
subshader
tags RenderType=Opaque
pass Second
)",
                                        error);
    // The test has to stop here on a parse failure, because the next step dereferences the result.
    ASSERT_TRUE(file) << error;
    // The parsed description is moved into the shader, so file must not be read after this.
    Shader shader(std::move(*file));
    EXPECT_EQ(shader.subShaderCount(), 2);
    EXPECT_EQ(shader.tag("RenderType"), "Transparent");
    EXPECT_EQ(shader.tag(1, "RenderType"), "Opaque");
    EXPECT_EQ(shader.tag("LightMode", 0), "Forward");
    // The Transparent queue is 3000, and the +5 in the tag is added to it.
    EXPECT_EQ(shader.renderQueue(), 3005);
    const render::RenderState& s = shader.pass(0, 0)->state;
    EXPECT_EQ(s.cull, render::CullMode::Off);
    EXPECT_EQ(s.depthTest, render::CompareFunc::Always);
    EXPECT_FALSE(s.depthWrite);
    EXPECT_TRUE(s.blend);
    EXPECT_EQ(s.srcColor, render::BlendFactor::SrcAlpha);
    // The blend line names just two factors, so the destination factor given for colour is used
    // for alpha as well.
    EXPECT_EQ(s.dstAlpha, render::BlendFactor::OneMinusSrcAlpha);
    std::uint64_t none = 0, b = 0;
    // The underscore in multi_compile is the choice with no keyword: when the callback denies
    // FOG_A and FOG_B, the chosen list is empty.
    EXPECT_TRUE(render::chooseVariant(
                    shader.pass(0, 0)->keywordSets, [](const std::string&) { return false; }, &none)
                    .empty());
    EXPECT_EQ(render::chooseVariant(
                  shader.pass(0, 0)->keywordSets, [](const std::string& k) { return k == "FOG_B"; }, &b),
              std::vector<std::string>{"FOG_B"});
    // Both numbers start at 0, so they can differ only if chooseVariant wrote at least one of
    // them; the variants with and without FOG_B must not share a number.
    EXPECT_NE(none, b);
}

// Keys without a side set both faces; "front" and "back" after a key set one. A pass without the directive
// leaves the test off.
TEST(ShaderFiles, StencilStatesPerFace) {
    std::string error;
    auto file = render::parseShaderFile("t.shader", R"(shader Test/Stencil
pass Plain
pass Marks
stencil ref 3 readmask 1 writemask 2 comp notequal pass zero zfailback incrwrap zfailfront decrwrap
pass Tests
stencil compfront equal compback never fail invert
)",
                                        error);
    ASSERT_TRUE(file) << error;
    Shader shader(std::move(*file));
    EXPECT_EQ(shader.pass(0, 0)->state.stencil, render::StencilState{});
    EXPECT_FALSE(shader.pass(0, 0)->state.stencil.enabled);

    const render::StencilState& marks = shader.pass(0, 1)->state.stencil;
    EXPECT_TRUE(marks.enabled);
    EXPECT_EQ(marks.reference, 3);
    EXPECT_EQ(marks.readMask, 1);
    EXPECT_EQ(marks.writeMask, 2);
    // The order is comparison, stencil fail, depth fail, pass. The text does not mention fail, so
    // it stays Keep; zfailfront fills only this face's third place, while comp and pass have no
    // side and appear in both faces.
    const render::StencilFace markFront{render::CompareFunc::NotEqual, render::StencilOp::Keep,
                                        render::StencilOp::DecrWrap, render::StencilOp::Zero};
    const render::StencilFace markBack{render::CompareFunc::NotEqual, render::StencilOp::Keep,
                                       render::StencilOp::IncrWrap, render::StencilOp::Zero};
    EXPECT_EQ(marks.front, markFront);
    EXPECT_EQ(marks.back, markBack);

    const render::StencilState& tests = shader.pass(0, 2)->state.stencil;
    // A stencil line that leaves out ref and the masks gets reference 0 and full masks of 0xFF.
    EXPECT_EQ(tests.reference, 0);
    EXPECT_EQ(tests.readMask, 0xFF);
    // The comparison differs per face, but fail was written without a side and so inverts on both;
    // the operations left out here take the struct's defaults.
    EXPECT_EQ(tests.front, (render::StencilFace{render::CompareFunc::Equal, render::StencilOp::Invert}));
    EXPECT_EQ(tests.back, (render::StencilFace{render::CompareFunc::Never, render::StencilOp::Invert}));
}

TEST(CommandBuffers, RecordOnceAndReadBackWhatWasRecorded) {
    CommandBuffer buffer("Grab shadowmap for Volumetric Fog");
    const int temp = Shader::propertyToID("ShadowmapDownscaleTemp0");
    buffer.setShadowSamplingMode(BuiltinRenderTextureType::CurrentActive, ShadowSamplingMode::RawDepth);
    buffer.setGlobalVector("_TexelSize", {0.5f / 2048, 0.5f / 2048, 0, 0});
    buffer.getTemporaryRT(temp, 2048, 2048, 0, FilterMode::Bilinear, TextureFormat::RG16F);
    buffer.setGlobalTexture("_DirShadowmap", BuiltinRenderTextureType::CurrentActive);
    buffer.blit(BuiltinRenderTextureType::None, temp, nullptr, 4);
    buffer.drawProcedural(Matrix4x4(1.0f), nullptr, 0, render::Topology::Points, 1);
    // Fatal on purpose of the indexing below, which reads entries 2 and 4 and would run past the
    // end of a shorter list.
    ASSERT_EQ(buffer.size(), 6u);
    std::vector<std::string> names;
    for (const Command& c : buffer.commands()) names.push_back(commandName(c));
    EXPECT_EQ(names, (std::vector<std::string>{"SetShadowSamplingMode", "SetGlobalVector", "GetTemporaryRT",
                                               "SetGlobalTexture", "Blit", "DrawProcedural"}));
    // std::get throws if this entry holds another kind of command, so the order of the recording
    // matters here as well as in the name check.
    const auto& get = std::get<cmd::GetTemporaryRT>(buffer.commands()[2]);
    EXPECT_EQ(get.id, temp);
    EXPECT_EQ(get.descriptor.width, 2048);
    EXPECT_EQ(get.descriptor.colorFormat, TextureFormat::RG16F);
    EXPECT_EQ(get.filter, FilterMode::Bilinear);
    EXPECT_EQ(std::get<cmd::Blit>(buffer.commands()[4]).pass, 4);
    // The blit refers to the temporary target by the same property id that GetTemporaryRT was
    // recorded with; that id is all that ties the two commands together.
    EXPECT_EQ(std::get<cmd::Blit>(buffer.commands()[4]).destination.id, temp);
    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
}

// The revision names the recording: a buffer cleared and recorded with the same commands keeps it, any
// other recording gets one never seen before, and two buffers never share one.
struct RevisionCase {
    // Becomes part of the generated test name, so it has to be unique in the suite and made of
    // letters and digits.
    const char* name;
    std::function<void(CommandBuffer&)> rerecord;  // after a clear
    bool sameRevision;
};

// The reference recording: the test records it first, the cases repeat or vary it, and the second
// buffer receives it too.
void recordChain(CommandBuffer& b) {
    b.setGlobalVector("_TexelSize", {0.5f / 2048, 0.5f / 2048, 0, 0});
    b.blit(BuiltinRenderTextureType::None, Shader::propertyToID("ShadowmapDownscaleTemp0"), nullptr, 4);
}

class CommandBufferRevision : public ::testing::TestWithParam<RevisionCase> {};

TEST_P(CommandBufferRevision, NamesTheRecording) {
    CommandBuffer buffer("Chain");
    recordChain(buffer);
    // Read after the commands are in, so it stands for the finished recording and can be compared
    // with the one made after the clear.
    const std::uint64_t first = buffer.revision();
    buffer.clear();
    GetParam().rerecord(buffer);
    if (GetParam().sameRevision)
        EXPECT_EQ(buffer.revision(), first);
    else
        EXPECT_NE(buffer.revision(), first);
    // This buffer has the same name and the same commands as the first recording, and its revision
    // must still differ. The case that repeats the commands is the strictest: equal content keeps
    // the revision within one buffer but never across two.
    CommandBuffer other("Chain");
    recordChain(other);
    EXPECT_NE(other.revision(), buffer.revision());
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, CommandBufferRevision,
    ::testing::Values(RevisionCase{"TheSameCommands", recordChain, true},
                      RevisionCase{"NothingRecorded", [](CommandBuffer&) {}, false},
                      RevisionCase{"OneValueDiffers",
                                   [](CommandBuffer& b) {
                                       // The kinds and order of commands match the reference and
                                       // only the numbers differ, so comparing the kinds alone
                                       // would not tell these recordings apart.
                                       b.setGlobalVector("_TexelSize", {0.5f / 1024, 0.5f / 1024, 0, 0});
                                       b.blit(BuiltinRenderTextureType::None,
                                              Shader::propertyToID("ShadowmapDownscaleTemp0"), nullptr, 4);
                                   },
                                   false},
                      RevisionCase{"OnlyTheFirstCommand",
                                   [](CommandBuffer& b) {
                                       // A strict prefix of the reference: the one command present
                                       // matches, and only the shorter length gives the difference
                                       // away.
                                       b.setGlobalVector("_TexelSize", {0.5f / 2048, 0.5f / 2048, 0, 0});
                                   },
                                   false},
                      RevisionCase{"OneCommandMore",
                                   [](CommandBuffer& b) {
                                       // The opposite of the prefix case: both reference commands
                                       // match and the difference comes after them.
                                       recordChain(b);
                                       b.releaseTemporaryRT(Shader::propertyToID("ShadowmapDownscaleTemp0"));
                                   },
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComputeBuffers, KeepTheExactBytesUploaded) {
    struct PointLightParams {
        float pos[3];
        float range;
        float color[3];
        float padding;
    };
    // 12 + 4 + 12 + 4 bytes leave no hidden padding, so the struct matches the buffer's stride of
    // 32 and memcmp below compares nothing but real fields.
    static_assert(sizeof(PointLightParams) == 32);
    ComputeBuffer buffer(2, 32);
    const std::vector<PointLightParams> records = {{{1, 2, 3}, 0.0025f, {1, 0.5f, 0}, 0},
                                                   {{-4, 5, 6}, 1, {0, 0, 1}, 0}};
    buffer.setData(records);
    ASSERT_EQ(buffer.bytes().size(), 64u);
    EXPECT_EQ(std::memcmp(buffer.bytes().data(), records.data(), 64), 0);
    const auto back = buffer.getData<PointLightParams>();
    EXPECT_EQ(back[1].pos[0], -4.0f);
    EXPECT_EQ(back[0].range, 0.0025f);
    // Too many bytes are refused whole, with a line in the log.
    Log::clear();
    // Three records are 96 bytes against a capacity of 64. They are all zero, so even a partial
    // copy would overwrite the 1, 2, 3 at the start and show up in the comparison below.
    const std::vector<PointLightParams> three(3);
    buffer.setData(three);
    EXPECT_EQ(std::memcmp(buffer.bytes().data(), records.data(), 64), 0);
    ASSERT_FALSE(Log::lines().empty());
    buffer.release();
    EXPECT_FALSE(buffer.isValid());
}

TEST(ComputeShaders, KeepWhatIsSetAndCountDispatches) {
    // The kernels share one body, and each finds its own group size behind a KERNEL_ macro
    // carrying its name, so the sizes read back below depend on the right macro being considered
    // for each kernel.
    auto cs = ComputeShader::fromSource("t.compute", R"(compute Test/Two
kernel CSMain
kernel Other
glsl
#ifdef KERNEL_CSMain
layout(local_size_x = 16, local_size_y = 2, local_size_z = 16) in;
#endif
#ifdef KERNEL_Other
layout(local_size_x = 32, local_size_y = 2) in;
#endif
void main() {}
endglsl
)");
    ASSERT_TRUE(cs);
    // Indices follow the order of the kernel lines: CSMain is 0, Other is 1.
    EXPECT_EQ(cs->findKernel("Other"), 1);
    Log::clear();
    // An unknown name returns -1 and writes exactly one line; the log was cleared just before so
    // that the count is this call's alone.
    EXPECT_EQ(cs->findKernel("Missing"), -1);
    EXPECT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(cs->getKernelThreadGroupSizes(0), glm::ivec3(16, 2, 16));
    // Other declares no local_size_z, and GLSL takes 1 for an omitted dimension.
    EXPECT_EQ(cs->getKernelThreadGroupSizes(1), glm::ivec3(32, 2, 1));
    const float fog[] = {0, 1, 2, 3};
    cs->setFloats("_FogParams", fog);
    cs->setFloat("_Density", 0.12787f);
    ComputeBuffer dummy(1, 4);
    // Buffers are bound to one kernel, unlike the floats above, which go into values shared by the
    // whole shader; kernel 1 therefore still reads null for this name.
    cs->setBuffer(0, "_PointLights", &dummy);
    EXPECT_EQ(cs->values().getFloatArray(Shader::propertyToID("_FogParams")),
              (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(cs->values().getFloat(Shader::propertyToID("_Density")), 0.12787f);
    EXPECT_EQ(cs->kernelValues(0).getBuffer(Shader::propertyToID("_PointLights")), &dummy);
    EXPECT_EQ(cs->kernelValues(1).getBuffer(Shader::propertyToID("_PointLights")), nullptr);
    // The arguments count groups, not threads: with kernel 0's size of 16, 2, 16 this asks for 160
    // x 90 x 128 threads.
    cs->dispatch(0, 10, 45, 8);
    EXPECT_EQ(cs->dispatchCount(), 1);
}

TEST(Textures, PixelsAndFlagsOnTheCpu) {
    Texture2D lut(64, 64, TextureFormat::RGBA16F, false, true);
    lut.setHideFlags(HideFlags::HideAndDontSave | HideFlags::DontUnloadUnusedAsset);
    lut.setWrapMode(WrapMode::Clamp);
    std::vector<Color> pixels(64 * 64, Color(0.0f));
    // Pixels are laid out row by row, index = y * width + x, so this is x 63 in row 0, the one
    // getPixel(63, 0) reads below.
    pixels[64 * 0 + 63] = Color(0.886589f, 0, 0.886589f, 0);
    lut.setPixels(pixels);
    lut.apply();
    EXPECT_TRUE(lut.linear());
    EXPECT_EQ(lut.getPixel(63, 0), Color(0.886589f, 0, 0.886589f, 0));
    EXPECT_TRUE(hasFlag(lut.hideFlags(), HideFlags::DontUnloadUnusedAsset));
    Texture2D dummy(1, 1, TextureFormat::A8, false, true);
    dummy.setPixel(0, 0, Color(0.0f));
    // The second argument gives up the readable copy, so pixel writes have to come before this
    // call.
    dummy.apply(false, true);
    EXPECT_FALSE(dummy.isReadable());
}

TEST(SystemInfo, ReportsTheDeviceAndCanPretendNoCompute) {
    EXPECT_FALSE(SystemInfo::graphicsDeviceType().empty());
    EXPECT_FALSE(SystemInfo::graphicsDeviceVersion().empty());
    // The override is static and affects the whole process. Passing nullopt lifts it again, after
    // which the device's own answer counts, so later tests are not left without compute.
    SystemInfo::overrideComputeSupport(false);
    EXPECT_FALSE(SystemInfo::supportsComputeShaders());
    SystemInfo::overrideComputeSupport(std::nullopt);
    EXPECT_TRUE(SystemInfo::supportsComputeShaders());
}

TEST(Meshes, PrimitivesHaveTheUsualSizesAndOutwardWinding) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
    };
    for (const Case c : {Case{PrimitiveType::Cube, {1, 1, 1}}, Case{PrimitiveType::Sphere, {1, 1, 1}},
                         Case{PrimitiveType::Capsule, {1, 2, 1}}, Case{PrimitiveType::Cylinder, {1, 2, 1}},
                         Case{PrimitiveType::Plane, {10, 0, 10}}, Case{PrimitiveType::Quad, {1, 1, 0}}}) {
        // The mesh is borrowed: primitive hands out a pointer that nothing here owns, and a
        // separate copy has to come from clone, as at the end of this test.
        const Mesh& mesh = *Mesh::primitive(c.type);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(mesh.bounds().size()[axis], c.size[axis], 1e-4f) << mesh.name();
        // Every triangle faces the way its vertices' normals point.
        const auto& tris = mesh.triangles();
        // Adding 2 to i, instead of subtracting from the unsigned size, keeps the test correct for
        // an empty list, where the subtraction would wrap round.
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
            const Vector3 a = mesh.vertices()[tris[i]], b = mesh.vertices()[tris[i + 1]],
                          d = mesh.vertices()[tris[i + 2]];
            // The sum is left unnormalised, since only the sign of the dot product below matters.
            const Vector3 n =
                mesh.normals()[tris[i]] + mesh.normals()[tris[i + 1]] + mesh.normals()[tris[i + 2]];
            // The cross product points to the side from which the corners run counter-clockwise.
            // Strictly greater than zero also rejects triangles without area.
            ASSERT_GT(glm::dot(glm::cross(b - a, d - a), n), 0.0f) << mesh.name() << " triangle " << i / 3;
        }
    }
    auto copy = Mesh::primitive(PrimitiveType::Quad)->clone();
    EXPECT_EQ(copy->vertices().size(), 4u);
    EXPECT_NE(copy.get(), Mesh::primitive(PrimitiveType::Quad));
}

// A light's proxy must cover every point its light reaches: the enclosing sphere, and the capsule it becomes
// when its halves (texture v 1 and 0) are moved apart by a length along y, cover the capsule of radius 0.5
// around that segment (every face's plane lies at least as far out as the capsule reaches along its
// outward normal), no corner sticks out further than the coarse shape needs, and the surface is closed
// (every edge shared by exactly two faces), so no ray from inside escapes undrawn.
TEST(Meshes, EnclosingSphereStretchedAlongYCoversTheCapsuleAroundItsSegment) {
    const Mesh& mesh = *Mesh::enclosingSphere();
    const auto& tris = mesh.triangles();
    // The loops below read three indices at a time without checking the end, so a leftover index
    // must stop the test here.
    ASSERT_EQ(tris.size() % 3, 0u);
    for (const float length : {0.0f, 1.0f, 7.0f}) {
        std::vector<Vector3> p = mesh.vertices();
        // With length 7, vertices at v 1 move up by 3.5 and those at v 0 move down by 3.5, leaving
        // the band between them to span the gap.
        for (std::size_t i = 0; i < p.size(); ++i) p[i].y += length * (mesh.uv()[i].y - 0.5f);
        int faces = 0;
        for (std::size_t i = 0; i < tris.size(); i += 3) {
            const Vector3 a = p[tris[i]], across = glm::cross(p[tris[i + 1]] - a, p[tris[i + 2]] - a);
            if (glm::length(across) < 1e-7f) continue;  // the equator's band while unstretched
            const Vector3 n = glm::normalize(across);
            // The dot product is the distance of the face's plane from the centre. The capsule
            // reaches 0.5 plus the share of its half segment along the normal: at length 7 a face
            // pointing straight up must lie at least 4.0 out, one pointing sideways only 0.5.
            EXPECT_GE(glm::dot(n, a), 0.5f + std::abs(n.y) * length * 0.5f - 1e-5f)
                << "length " << length << ": triangle " << i / 3 << " cuts into the capsule";
            ++faces;
        }
        // Without this, a mesh whose triangles were all skipped as flat would pass.
        EXPECT_GT(faces, 0);
        // Unstretched, the band's flat triangles fall onto the equator and add to the count of its
        // edges, so two faces per edge can be expected only at the other lengths.
        if (length == 0.0f) continue;
        // Closed: vertices at one place (the seam, the poles) are one corner.
        auto corner = [&p](std::uint32_t i) {
            std::uint32_t first = 0;
            while (glm::length(p[first] - p[i]) > 1e-5f) ++first;
            return first;
        };
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
        for (std::size_t i = 0; i < tris.size(); i += 3)
            for (int k = 0; k < 3; ++k) {
                // The remainder closes the loop round the triangle: corners 0-1, 1-2, then 2-0.
                const std::uint32_t u = corner(tris[i + k]), v = corner(tris[i + (k + 1) % 3]);
                // Neighbouring faces run along a shared edge in opposite directions, so the
                // smaller index goes first to give both the same key. An edge whose ends merged
                // into one corner, as at a pole, has no length and is not counted.
                if (u != v) ++edges[{std::min(u, v), std::max(u, v)}];
            }
        for (const auto& [edge, shared] : edges)
            EXPECT_EQ(shared, 2) << "length " << length << ": edge " << edge.first << "-" << edge.second;
    }
    // Measured on the mesh's own unstretched vertices: no corner may reach 0.55 from the centre, a
    // tenth more than the sphere's radius.
    for (const Vector3& v : mesh.vertices()) EXPECT_LT(glm::length(v), 0.5f * 1.1f);
}

TEST(Bounds, TransformedBoxEnclosesTheRotatedBox) {
    // The second member holds half sizes, so this is a cube with sides of 1 around the origin.
    const Bounds unit{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    // The translation stands on the left of the product, so the box is first turned about its own
    // centre and then moved; the centre lands on (1, 2, 3) unaffected by the rotation.
    const Matrix4x4 m =
        glm::rotate(glm::translate(Matrix4x4(1.0f), Vector3(1, 2, 3)), glm::radians(45.0f), Vector3(0, 1, 0));
    const Bounds b = unit.transformed(m);
    EXPECT_NEAR(b.center.x, 1.0f, 1e-6f);
    // Half the width after the turn is 0.5 cos 45 + 0.5 sin 45 = 0.7071. The height does not
    // change, because the rotation is about y.
    EXPECT_NEAR(b.extents.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(b.extents.y, 0.5f, 1e-6f);
}

// Column vectors in column-major matrices (m[column][row]); the view looks down eye -Z along the object's
// forward; the projection gives OpenGL clip depth, -1 at the near plane and +1 at the far one.
TEST(CameraMatrices, ColumnVectorsAndOpenGLClipDepth) {
    Engine engine;
    // loadSceneNow builds the scene through this factory, so it has to be set before the load, and
    // the load has to come before engine.scene() is used.
    engine.setSceneFactory([](const std::string& name) { return std::make_unique<Scene>(name); });
    engine.loadSceneNow("Matrices");
    GameObject& object = engine.scene().createObject("Camera");
    object.transform().setPosition({1, 2, 3});
    Camera& camera = object.addComponent<Camera>();
    // Half of 90 degrees has a tangent of 1, so the view reaches 1 up per unit of depth and, with
    // the aspect of 2, 2 sideways. That puts the corners at (2, 1) on the near plane and (22, 11)
    // on the far one, as the cases below use them.
    camera.fieldOfView = 90.0f;
    camera.aspect = 2.0f;
    camera.nearClipPlane = 1.0f;
    camera.farClipPlane = 11.0f;

    const Matrix4x4 view = camera.worldToCameraMatrix();
    // x and y are the negated position, but z is negated once more because the eye looks down -Z,
    // which turns -3 into 3.
    EXPECT_EQ(view[3], Vector4(-1, -2, 3, 1));         // the translation is the last column
    const Vector4 ahead = view * Vector4(1, 2, 8, 1);  // 5 along the object's +Z
    EXPECT_NEAR(ahead.z, -5.0f, 1e-5f);

    const Matrix4x4 p = camera.projectionMatrix();
    EXPECT_NEAR(p[2][3], -1.0f, 1e-6f);                  // w = -z_eye
    EXPECT_NEAR(p[3][2], -2.0f * 11.0f / 10.0f, 1e-5f);  // -2 f n / (f - n)
    struct Case {
        Vector3 eye;
        Vector3 ndc;
    };
    for (const Case c : {Case{{0, 0, -1}, {0, 0, -1}}, Case{{0, 0, -11}, {0, 0, 1}},
                         Case{{2, 1, -1}, {1, 1, -1}}, Case{{-22, 11, -11}, {-1, 1, 1}}}) {
        // For z = -11 clip z is 1.2 * 11 - 2.2 = 11 and w is 11, giving depth 1; for z = -1 it is
        // 1.2 - 2.2 = -1 with w 1, giving -1. The division by w below is what turns clip values
        // into these coordinates.
        const Vector4 clip = p * Vector4(c.eye, 1.0f);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(clip[axis] / clip.w, c.ndc[axis], 1e-5f)
                << "eye " << c.eye.x << "," << c.eye.y << "," << c.eye.z << " axis " << axis;
    }
}

}  // namespace
}  // namespace yingling_test
