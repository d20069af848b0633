// The null device: every call succeeds and nothing is drawn. Textures and buffers keep their sizes and
// buffers their bytes, so readbacks answer with the right amount of data (zeros for textures).
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/render/device.h"

namespace engine::render {
namespace {

class NullDevice final : public Device {
public:
    NullDevice() {
        m_info.deviceType = "Null";
        m_info.deviceVersion = "Null device";
        m_info.renderer = "none";
        m_info.supportsCompute = true;
        m_info.maxTextureSize = 16384;
    }

    const DeviceInfo& info() const override { return m_info; }
    bool isNull() const override { return true; }

    TextureHandle createTexture(const TextureDesc& desc) override {
        const TextureHandle handle{++m_next};
        m_textures[handle.id] = desc;
        return handle;
    }
    void destroyTexture(TextureHandle texture) override { m_textures.erase(texture.id); }
    void uploadTexture(TextureHandle, int, std::span<const float>) override {}
    void setSampler(TextureHandle, const SamplerDesc&) override {}
    void generateMips(TextureHandle) override {}
    std::vector<float> readTexture(TextureHandle texture, int mip) override {
        auto found = m_textures.find(texture.id);
        if (found == m_textures.end()) return {};
        const TextureDesc& d = found->second;
        const std::size_t w = std::max(1, d.width >> mip), h = std::max(1, d.height >> mip);
        const std::size_t z = d.dimension == TextureDimension::Tex3D ? std::max(1, d.depth >> mip) : 1;
        return std::vector<float>(w * h * z * 4, 0.0f);
    }

    BufferHandle createBuffer(std::size_t bytes) override {
        const BufferHandle handle{++m_next};
        m_buffers[handle.id].resize(bytes);
        return handle;
    }
    void destroyBuffer(BufferHandle buffer) override { m_buffers.erase(buffer.id); }
    void uploadBuffer(BufferHandle buffer, std::size_t offset, std::span<const std::byte> bytes) override {
        auto found = m_buffers.find(buffer.id);
        if (found == m_buffers.end() || offset >= found->second.size()) return;
        std::memcpy(found->second.data() + offset, bytes.data(),
                    std::min(bytes.size(), found->second.size() - offset));
    }
    void readBuffer(BufferHandle buffer, std::size_t offset, std::span<std::byte> out) override {
        auto found = m_buffers.find(buffer.id);
        if (found == m_buffers.end() || offset >= found->second.size()) return;
        std::memcpy(out.data(), found->second.data() + offset,
                    std::min(out.size(), found->second.size() - offset));
    }

    MeshHandle createMesh(const MeshData&) override { return MeshHandle{++m_next}; }
    void destroyMesh(MeshHandle) override {}

    ProgramResult createProgram(const ProgramSource&) override { return {ProgramHandle{++m_next}, {}}; }
    void destroyProgram(ProgramHandle) override {}
    glm::ivec3 threadGroupSize(ProgramHandle) override { return glm::ivec3(0); }

    void setBackbufferSize(int width, int height) override {
        m_backSize = {std::max(1, width), std::max(1, height)};
    }
    glm::ivec2 backbufferSize() const override { return m_backSize; }
    void setRenderTarget(const RenderTargetSetup&) override {}
    void setViewport(int, int, int, int) override {}
    void clear(bool, const glm::vec4&, bool, float) override {}
    void draw(const DrawCall&) override {}
    void dispatch(ProgramHandle, glm::ivec3, const PropertyResolver&) override {}
    void setRandomWriteTarget(int, BufferHandle) override {}
    void clearRandomWriteTargets() override {}
    void copyTexture(TextureHandle, TextureHandle) override {}
    std::vector<std::uint8_t> readBackbuffer() override {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(m_backSize.x) * m_backSize.y * 4, 0);
    }
    void present() override {}
    void finish() override {}
    const DeviceStats& stats() const override { return m_stats; }
    std::uint32_t writeTimestamp() override { return 0; }
    std::optional<std::uint64_t> readTimestamp(std::uint32_t, bool) override { return std::nullopt; }

private:
    DeviceInfo m_info;
    DeviceStats m_stats;
    std::uint32_t m_next = 0;
    std::unordered_map<std::uint32_t, TextureDesc> m_textures;
    std::unordered_map<std::uint32_t, std::vector<std::byte>> m_buffers;
    glm::ivec2 m_backSize{64, 64};
};

}  // namespace

std::unique_ptr<Device> makeNullDevice() {
    return std::make_unique<NullDevice>();
}

}  // namespace engine::render
