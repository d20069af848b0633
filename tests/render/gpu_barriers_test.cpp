// Memory barriers on llvmpipe: one between a shader's write and the first read that needs it, none for work
// that reads nothing a shader wrote.
#include <functional>

#include "engine/render/compute.h"
#include "engine/render/graphics.h"
#include "engine/render/texture.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

// WriteImage stores into _Image, WriteBuffer into _Values; ReadImage samples _Source into _Sum.
constexpr const char* kKernels = R"(compute Test/Barriers
kernel WriteImage
kernel WriteBuffer
kernel ReadImage
glsl
layout(local_size_x = 4, local_size_y = 4) in;
#ifdef KERNEL_WriteImage
layout(rgba16f, binding = 0) writeonly uniform highp image2D _Image;
void main() { imageStore(_Image, ivec2(gl_GlobalInvocationID.xy), vec4(0.5)); }
#endif
#ifdef KERNEL_WriteBuffer
layout(std430, binding = 1) buffer _Values { float values[]; };
void main() { values[gl_GlobalInvocationID.y * 4u + gl_GlobalInvocationID.x] = 2.0; }
#endif
#ifdef KERNEL_ReadImage
uniform sampler2D _Source;
layout(rgba16f, binding = 0) writeonly uniform highp image2D _Sum;
void main() {
    ivec2 c = ivec2(gl_GlobalInvocationID.xy);
    imageStore(_Sum, c, texelFetch(_Source, c, 0) * 2.0);
}
#endif
endglsl
)";

// Borrowed pointers: the test body owns all of these and keeps them alive until the last step has
// run.
struct Resources {
    ComputeShader* kernels;
    RenderTexture* image;   // written by WriteImage, sampled by ReadImage
    RenderTexture* sum;     // written by ReadImage
    RenderTexture* plain;   // never written by a shader
    ComputeBuffer* values;  // written by WriteBuffer
};

// `barriers` is what this step adds to the device's count, not a running total; `what` names the
// step when the numbers differ.
struct Step {
    const char* what;
    std::function<void(Resources&)> run;
    int barriers;  // issued by this step
};

// The steps share one set of resources and run in order, so what a step owes depends on the stores
// and barriers before it. Moving a step changes the counts that follow.
struct BarrierCase {
    const char* name;
    std::vector<Step> steps;
};

// One group of 4 x 4 invocations covers the 4 x 4 image exactly.
void writeImage(Resources& r) {
    r.kernels->dispatch(r.kernels->findKernel("WriteImage"), 1, 1, 1);
}
// The index y * 4 + x runs from 0 to 15, filling the sixteen floats of the buffer.
void writeBuffer(Resources& r) {
    r.kernels->dispatch(r.kernels->findKernel("WriteBuffer"), 1, 1, 1);
}
// Reads one image and stores into another, so it leaves a new shader write behind even as it
// consumes one. Steps that follow it without a barrier must not touch `sum`.
void readImage(Resources& r) {
    r.kernels->dispatch(r.kernels->findKernel("ReadImage"), 1, 1, 1);
}
// Neither texture has been stored into by a kernel in the case that uses this, so it stays free
// even while writes to other resources are pending.
void blitPlain(Resources& r) {
    Graphics::blit(r.plain, r.sum);
}
// Draws into `plain`. Being a render target is not a shader store, so the draw itself leaves
// nothing owed.
void blitImage(Resources& r) {
    Graphics::blit(r.image, r.plain);
}
// The pixels are dropped; only the barrier that the read may cause is of interest.
void readBackImage(Resources& r) {
    (void)r.image->readPixels();
}
void readBackValues(Resources& r) {
    (void)r.values->getData<float>();
}

// In the fourth case two stores are pending, yet both plain blits expect 0; the barrier comes with
// the first draw that samples the image, and the next finds it paid. In the last case storing over
// an image stored into before costs a barrier as well, and that new store makes the following read
// owe another.
const BarrierCase kCases[] = {
    {"SampledAfterAnImageStoreOnce",
     {{"write", writeImage, 0}, {"kernel samples it", readImage, 1}, {"draw samples it", blitImage, 0}}},
    {"ReadBackAfterAnImageStoreOnce",
     {{"write", writeImage, 0}, {"read back", readBackImage, 1}, {"again", readBackImage, 0}}},
    {"ReadBackAfterABufferStoreOnce",
     {{"write", writeBuffer, 0}, {"read back", readBackValues, 1}, {"again", readBackValues, 0}}},
    {"DrawsThatReadNothingWrittenNone",
     {{"write image", writeImage, 0},
      {"write buffer", writeBuffer, 0},
      {"blit", blitPlain, 0},
      {"blit again", blitPlain, 0},
      {"sample the image", blitImage, 1},
      {"sample it again", blitImage, 0}}},
    {"AStoreAfterTheBarrierOwesANewOne",
     {{"write", writeImage, 0},
      {"read", readImage, 1},
      {"write again", writeImage, 1},
      {"read again", readImage, 1}}},
};

// Lets googletest print a case by its name in failure messages.
void PrintTo(const BarrierCase& c, std::ostream* out) {
    *out << c.name;
}

// RenderTest is already a googletest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class GpuBarriers : public RenderTest, public ::testing::WithParamInterface<BarrierCase> {};

TEST_P(GpuBarriers, IssuesABarrierOnlyWhereAReadNeedsAWrite) {
    auto kernels = ComputeShader::fromSource("test/barriers.compute", kKernels);
    ASSERT_TRUE(kernels);
    auto make = [](bool randomWrite) {
        RenderTextureDescriptor d;
        d.width = d.height = 4;
        d.colorFormat = TextureFormat::RGBA16F;
        d.enableRandomWrite = randomWrite;
        auto texture = std::make_unique<RenderTexture>(d);
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda
        // returning a texture cannot do.
        EXPECT_TRUE(texture->create());
        return texture;
    };
    auto image = make(true), sum = make(true), plain = make(false);
    ComputeBuffer values(16, sizeof(float));
    // Bindings are made per kernel and once only, before the steps, so that a step's count covers
    // the dispatch alone.
    kernels->setTexture(kernels->findKernel("WriteImage"), "_Image", image.get());
    kernels->setBuffer(kernels->findKernel("WriteBuffer"), "_Values", &values);
    kernels->setTexture(kernels->findKernel("ReadImage"), "_Source", image.get());
    kernels->setTexture(kernels->findKernel("ReadImage"), "_Sum", sum.get());
    Resources r{kernels.get(), image.get(), sum.get(), plain.get(), &values};
    // Settle what making the resources left owed.
    readBackImage(r);
    readBackValues(r);

    for (const Step& step : GetParam().steps) {
        // The device's counter keeps growing, so each step is measured by the difference around
        // it.
        const std::uint64_t before = renderer().device().stats().memoryBarriers;
        step.run(r);
        EXPECT_EQ(renderer().device().stats().memoryBarriers - before, std::uint64_t(step.barriers))
            << step.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GpuBarriers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yingling_test
