// OpenGL ES 3.1 promises a compute program only 4 storage blocks: every kernel of shaders/ must bind at most
// that many, as the compiled program itself reports them, with none and with all of its keywords on.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/compute.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

constexpr int kMaxStorageBlocks = 4;

class ComputeStorageBlocks : public RenderTest {};

TEST_F(ComputeStorageBlocks, TheDeviceCountsTheBlocksAProgramBinds) {
    // Five blocks: four read, one written.
    auto cs = ComputeShader::fromSource("test/five_blocks.compute", R"(compute Test/FiveBlocks
kernel Main
glsl
layout(local_size_x = 1) in;
layout(std430, binding = 0) readonly buffer _A { float a[]; };
layout(std430, binding = 1) readonly buffer _B { float b[]; };
layout(std430, binding = 2) readonly buffer _C { float c[]; };
layout(std430, binding = 3) readonly buffer _D { float d[]; };
layout(std430, binding = 4) writeonly buffer _Out { float o[]; };
void main() { o[0] = a[0] + b[0] + c[0] + d[0]; }
endglsl
)");
    ASSERT_TRUE(cs);
    EXPECT_EQ(cs->storageBlockCount(0), 5);
}

TEST_F(ComputeStorageBlocks, EveryKernelOfTheShadersBindsAtMostFour) {
    int kernels = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(YINGLING_SOURCE_DIR) + "/shaders")) {
        if (entry.path().extension() != ".compute") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        auto cs = ComputeShader::fromSource(entry.path().string(), text.str());
        ASSERT_TRUE(cs) << entry.path();
        std::vector<std::string> keywords;
        for (const auto& set : cs->file().keywordSets)
            for (const auto& k : set)
                if (k != "_") keywords.push_back(k);
        for (int kernel = 0; kernel < cs->kernelCount(); ++kernel) {
            for (bool on : {false, true}) {
                for (const std::string& k : keywords)
                    if (on)
                        cs->enableKeyword(k);
                    else
                        cs->disableKeyword(k);
                const int blocks = cs->storageBlockCount(kernel);
                EXPECT_LE(blocks, kMaxStorageBlocks)
                    << entry.path().filename() << " kernel " << kernel << (on ? " with every keyword" : "");
            }
            ++kernels;
        }
    }
    EXPECT_GE(kernels, 2);  // the fog's inject and scatter kernels at least
}

}  // namespace
}  // namespace yingling_test
