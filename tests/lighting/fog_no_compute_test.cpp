// On a device without compute shaders the fog says so once, lets the image through and turns itself off.
#include "engine/render/system_info.h"
#include "fog_fixture.h"

namespace fog_test {
namespace {

class FogWithoutCompute : public FogScene {
protected:
    std::unique_ptr<engine::render::Renderer> makeRenderer() override {
        // The null device, reporting no compute support.
        engine::render::DeviceInfo info = engine::render::nullDeviceInfo();
        info.deviceType = "OpenGLES3";
        info.deviceVersion = "OpenGL ES 3.0 test";
        info.supportsCompute = false;
        return std::make_unique<engine::render::Renderer>(engine::render::makeNullDevice(info), kWidth,
                                                          kHeight);
    }
};

TEST_F(FogWithoutCompute, SaysWhyOnceLetsTheImageThroughAndDisablesItself) {
    VolumetricFog& fog = addFogCamera();
    EXPECT_FALSE(VolumetricFog::CheckSupport());
    frame();
    frame();
    EXPECT_FALSE(fog.enabled());
    EXPECT_EQ(m_inject->dispatchCount(), 0);
    EXPECT_FALSE(engine::Shader::isKeywordEnabled("VOLUMETRIC_FOG"));
    ASSERT_EQ(engine::Log::lines().size(), 1u);
    EXPECT_EQ(engine::Log::lines()[0].level, engine::LogLevel::Error);
    EXPECT_EQ(engine::Log::lines()[0].text,
              "Volumetric Fog requires compute shaders and this platform doesn't support them. Disabling. \n"
              "Detected device type: OpenGLES3, version: OpenGL ES 3.0 test");
    EXPECT_EQ(VolumetricFog::GetUnsupportedErrorMessage(), engine::Log::lines()[0].text);
}

// A device with compute, told by SystemInfo to answer without it: the fog asks SystemInfo, not the device.
class FogWithComputeOverridden : public FogScene {
protected:
    void TearDown() override {
        engine::SystemInfo::overrideComputeSupport(std::nullopt);
        FogScene::TearDown();
    }
};

TEST_F(FogWithComputeOverridden, FollowsTheOverrideBothWays) {
    VolumetricFog& fog = addFogCamera();
    EXPECT_TRUE(VolumetricFog::CheckSupport());
    engine::SystemInfo::overrideComputeSupport(false);
    EXPECT_FALSE(VolumetricFog::CheckSupport());
    frame();
    EXPECT_FALSE(fog.enabled());
    EXPECT_EQ(m_inject->dispatchCount(), 0);
    engine::SystemInfo::overrideComputeSupport(std::nullopt);
    EXPECT_TRUE(VolumetricFog::CheckSupport());
}

}  // namespace
}  // namespace fog_test
