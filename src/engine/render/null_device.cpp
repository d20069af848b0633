// The null device: every call succeeds and nothing is drawn. What it does not answer itself comes from the
// device list with a value-initialised result.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "engine/render/handle_slots.h"

namespace engine::render {
namespace {

// Takes the call's arguments only to leave them used.
template <class R, class... Arguments>
R nothing(const Arguments&...) {
    if constexpr (std::is_reference_v<R>) {
        // A returned reference must outlive the call, so it names a static: one for each
        // instantiation, shared by its later calls.
        static std::remove_cvref_t<R> none{};
        return none;
    } else if constexpr (!std::is_void_v<R>) {
        return R{};
    }
}

// Every method answers nothing; NullDevice below overrides those that must keep what they were given.
class Defaults : public Device {
public:
// `args` brings its own parentheses, so the body reads as a call such as nothing<int>(a, b).
#define YINGLING_DEVICE_NOTHING(R, name, params, args, qualifier) \
    R name params qualifier override {                            \
        return nothing<R> args;                                   \
    }
    YINGLING_DEVICE_METHODS(YINGLING_DEVICE_NOTHING)
#undef YINGLING_DEVICE_NOTHING
};

// Buffers keep their real bytes, so what is uploaded can be read back; textures keep only their
// description, and meshes and programs only a slot that makes their handle valid until destroyed.
class NullDevice final : public Defaults {
public:
    explicit NullDevice(DeviceInfo info) : m_info(std::move(info)) {}

    const DeviceInfo& info() const override { return m_info; }
    bool isNull() const override { return true; }
    const DeviceStats& stats() const override { return m_stats; }

    TextureHandle createTexture(const TextureDesc& desc) override { return m_textures.add(desc); }
    void destroyTexture(TextureHandle texture) override { m_textures.remove(texture); }
    std::vector<float> readTexture(TextureHandle texture, int mip) override {
        const TextureDesc* d = m_textures.get(texture);
        if (!d) return {};
        // Each side halves per mip but stays at least 1: 256 x 64 at mip 7 is 2 x 1, which makes 8
        // floats. Depth counts for 3D textures only.
        const std::size_t w = std::max(1, d->width >> mip), h = std::max(1, d->height >> mip);
        const std::size_t z = d->dimension == TextureDimension::Tex3D ? std::max(1, d->depth >> mip) : 1;
        return std::vector<float>(w * h * z * 4, 0.0f);
    }

    BufferHandle createBuffer(std::size_t bytes) override {
        // The bytes start as zero, so a read before the first upload gives zeros.
        return m_buffers.add(std::vector<std::byte>(bytes));
    }
    void destroyBuffer(BufferHandle buffer) override { m_buffers.remove(buffer); }
    void uploadBuffer(BufferHandle buffer, std::size_t offset, std::span<const std::byte> bytes) override {
        std::vector<std::byte>* b = m_buffers.get(buffer);
        // The offset is tested first because the unsigned subtraction below would wrap past the
        // end. With 16 bytes and offset 12, an upload of 8 writes 4 and drops the rest.
        if (!b || offset >= b->size()) return;
        std::memcpy(b->data() + offset, bytes.data(), std::min(bytes.size(), b->size() - offset));
    }
    void readBuffer(BufferHandle buffer, std::size_t offset, std::span<std::byte> out) override {
        std::vector<std::byte>* b = m_buffers.get(buffer);
        if (!b || offset >= b->size()) return;
        // Bytes of `out` beyond the buffer's end keep what they held, as does all of `out` when
        // the handle or offset is refused above.
        std::memcpy(out.data(), b->data() + offset, std::min(out.size(), b->size() - offset));
    }

    // The data is not looked at and the stored 0 is never read; the slot is there for its handle.
    MeshHandle createMesh(const MeshData&) override { return m_meshes.add(0); }
    void destroyMesh(MeshHandle mesh) override { m_meshes.remove(mesh); }

    ProgramResult createProgram(const ProgramSource&) override { return {m_programs.add(0), {}}; }
    void destroyProgram(ProgramHandle program) override { m_programs.remove(program); }
    glm::ivec3 threadGroupSize(ProgramHandle) override { return glm::ivec3(0); }

    void setBackbufferSize(int width, int height) override {
        // A size of 0 x 0 is kept as 1 x 1, so reading the backbuffer never gives an empty image.
        m_backSize = {std::max(1, width), std::max(1, height)};
    }
    glm::ivec2 backbufferSize() const override { return m_backSize; }
    std::vector<std::uint8_t> readBackbuffer() override {
        // The cast comes first so that the whole product is computed in std::size_t, not int.
        return std::vector<std::uint8_t>(static_cast<std::size_t>(m_backSize.x) * m_backSize.y * 4, 0);
    }

private:
    DeviceInfo m_info;
    // No method writes to it: the counts stay as they began.
    DeviceStats m_stats;
    HandleSlots<TextureDesc, TextureTag> m_textures{"texture"};
    HandleSlots<std::vector<std::byte>, BufferTag> m_buffers{"buffer"};
    HandleSlots<int, MeshTag> m_meshes{"mesh"};
    HandleSlots<int, ProgramTag> m_programs{"program"};
    glm::ivec2 m_backSize{64, 64};
};

}  // namespace

// Compute is reported as supported, so code that asks first takes its compute path here too. The
// caller may change fields before passing the result to makeNullDevice.
DeviceInfo nullDeviceInfo() {
    DeviceInfo info;
    info.deviceType = "Null";
    info.deviceVersion = "Null device";
    info.renderer = "none";
    info.supportsCompute = true;
    info.maxTextureSize = 16384;
    info.maxComputeStorageBlocks = 8;
    return info;
}

std::unique_ptr<Device> makeNullDevice(DeviceInfo info) {
    return std::make_unique<NullDevice>(std::move(info));
}

}  // namespace engine::render
