// Frames rendered on llvmpipe, checked against values derived by hand.
#include <cmath>

#include "engine/render/color.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

class PipelineTest : public RenderTest {};

TEST_F(PipelineTest, ClearColourComesOutAsTheSceneColour) {
    // Scene colours are gamma-space: cleared in linear, encoded back to sRGB on output.
    addCamera({0, 0, 0}, {0, 0, 0}, {0.5f, 0.25f, 1.0f, 1.0f});
    const glm::ivec4 p = renderAndRead(5, 7);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_NEAR(p.g, 64, 1);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.a, 255);
}

}  // namespace
}  // namespace yingling_test
