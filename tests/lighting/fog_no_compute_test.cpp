// On a device without compute shaders the fog says so once, lets the image through and turns itself off.
#include "fog_fixture.h"

namespace fog_test {
namespace {

// The null device, reporting no compute support.
class NoComputeDevice final : public engine::render::Device {
public:
    NoComputeDevice() : m_inner(engine::render::makeNullDevice()), m_info(m_inner->info()) {
        m_info.deviceType = "OpenGLES3";
        m_info.deviceVersion = "OpenGL ES 3.0 test";
        m_info.supportsCompute = false;
    }
    const engine::render::DeviceInfo& info() const override { return m_info; }
    bool isNull() const override { return true; }
    engine::render::TextureHandle createTexture(const engine::render::TextureDesc& d) override {
        return m_inner->createTexture(d);
    }
    void destroyTexture(engine::render::TextureHandle t) override { m_inner->destroyTexture(t); }
    void uploadTexture(engine::render::TextureHandle t, int mip, std::span<const float> rgba) override {
        m_inner->uploadTexture(t, mip, rgba);
    }
    void setSampler(engine::render::TextureHandle t, const engine::render::SamplerDesc& s) override {
        m_inner->setSampler(t, s);
    }
    void generateMips(engine::render::TextureHandle t) override { m_inner->generateMips(t); }
    std::vector<float> readTexture(engine::render::TextureHandle t, int mip) override {
        return m_inner->readTexture(t, mip);
    }
    engine::render::BufferHandle createBuffer(std::size_t bytes) override {
        return m_inner->createBuffer(bytes);
    }
    void destroyBuffer(engine::render::BufferHandle b) override { m_inner->destroyBuffer(b); }
    void uploadBuffer(engine::render::BufferHandle b, std::size_t offset,
                      std::span<const std::byte> bytes) override {
        m_inner->uploadBuffer(b, offset, bytes);
    }
    void readBuffer(engine::render::BufferHandle b, std::size_t offset, std::span<std::byte> out) override {
        m_inner->readBuffer(b, offset, out);
    }
    engine::render::MeshHandle createMesh(const engine::render::MeshData& d) override {
        return m_inner->createMesh(d);
    }
    void destroyMesh(engine::render::MeshHandle m) override { m_inner->destroyMesh(m); }
    engine::render::ProgramResult createProgram(const engine::render::ProgramSource& s) override {
        return m_inner->createProgram(s);
    }
    void destroyProgram(engine::render::ProgramHandle p) override { m_inner->destroyProgram(p); }
    glm::ivec3 threadGroupSize(engine::render::ProgramHandle p) override {
        return m_inner->threadGroupSize(p);
    }
    void setBackbufferSize(int w, int h) override { m_inner->setBackbufferSize(w, h); }
    glm::ivec2 backbufferSize() const override { return m_inner->backbufferSize(); }
    void setRenderTarget(const engine::render::RenderTargetSetup& s) override { m_inner->setRenderTarget(s); }
    void setViewport(int x, int y, int w, int h) override { m_inner->setViewport(x, y, w, h); }
    void clear(bool color, const glm::vec4& value, bool depth, float d) override {
        m_inner->clear(color, value, depth, d);
    }
    void draw(const engine::render::DrawCall& call) override { m_inner->draw(call); }
    void dispatch(engine::render::ProgramHandle p, glm::ivec3 groups,
                  const engine::render::PropertyResolver& properties) override {
        m_inner->dispatch(p, groups, properties);
    }
    void setRandomWriteTarget(int index, engine::render::BufferHandle b) override {
        m_inner->setRandomWriteTarget(index, b);
    }
    void clearRandomWriteTargets() override { m_inner->clearRandomWriteTargets(); }
    void copyTexture(engine::render::TextureHandle s, engine::render::TextureHandle d) override {
        m_inner->copyTexture(s, d);
    }
    std::vector<std::uint8_t> readBackbuffer() override { return m_inner->readBackbuffer(); }
    void present() override { m_inner->present(); }
    void finish() override { m_inner->finish(); }
    const engine::render::DeviceStats& stats() const override { return m_inner->stats(); }
    std::uint32_t writeTimestamp() override { return m_inner->writeTimestamp(); }
    std::optional<std::uint64_t> readTimestamp(std::uint32_t ticket, bool wait) override {
        return m_inner->readTimestamp(ticket, wait);
    }

private:
    std::unique_ptr<engine::render::Device> m_inner;
    engine::render::DeviceInfo m_info;
};

class FogWithoutCompute : public FogScene {
protected:
    std::unique_ptr<engine::render::Renderer> makeRenderer() override {
        return std::make_unique<engine::render::Renderer>(std::make_unique<NoComputeDevice>(), kWidth,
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

}  // namespace
}  // namespace fog_test
