// The device says what it is: the API the launch chose (YINGLING_GL, as the gles run of the suite sets it),
// the shading language its programs are assembled in, and limits no lower than that API's minimums.
#include <cstdlib>
#include <string>

#include "engine/render/device.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

class DeviceInfoTest : public RenderTest {};

TEST_F(DeviceInfoTest, ReportsTheChosenApiItsShaderProfileAndLimits) {
    const engine::render::DeviceInfo& info = renderer().device().info();
    const char* chosen = std::getenv("YINGLING_GL");
    const bool es = chosen && std::string(chosen) == "es";
    // OpenGL 4.5 guarantees 16384-texel textures and 8 storage blocks per kernel; ES 3.1 2048 and 4.
    struct Expected {
        const char* type;
        const char* versionPrefix;
        engine::render::GlslProfile profile;
        int textureSize, storageBlocks;
    };
    const Expected expected =
        es ? Expected{"OpenGLES3", "OpenGL ES 3.", engine::render::GlslProfile::Es310, 2048, 4}
           : Expected{"OpenGLCore", "OpenGL 4.", engine::render::GlslProfile::Desktop450, 16384, 8};
    EXPECT_EQ(info.deviceType, expected.type);
    EXPECT_EQ(info.deviceVersion.rfind(expected.versionPrefix, 0), 0u) << info.deviceVersion;
    EXPECT_EQ(info.shaderProfile, expected.profile);
    EXPECT_TRUE(info.supportsCompute);
    EXPECT_GE(info.maxTextureSize, expected.textureSize);
    EXPECT_GE(info.maxComputeStorageBlocks, expected.storageBlocks);
}

}  // namespace
}  // namespace yingling_test
