// A handle kept past its object's destroy names nothing, on the null device and on llvmpipe: the call is
// refused with one logged line and the object that took the slot since is left alone.
#include "engine/render/device.h"
#include "render_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

// Runs each case once per device name listed at the bottom, with device() turning that name into
// the device under test. A case destroys an object, creates another that must land in the same
// slot, then uses the old handle and checks both the new object and the logged errors. The log is
// shared state, so it is cleared after the setup and before the stale calls.
class DeviceHandles : public RenderTest, public ::testing::WithParamInterface<const char*> {
protected:
    render::Device& device() {
        if (std::string(GetParam()) == "OpenGL") return renderer().device();
        // Made on first use and kept by the fixture, so handles from one call stay meaningful to
        // the next within a case.
        if (!m_null) m_null = render::makeNullDevice();
        return *m_null;
    }

private:
    std::unique_ptr<render::Device> m_null;
};

std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(std::byte(v));
    return out;
}

std::vector<std::string> errorTexts() {
    std::vector<std::string> out;
    for (const auto& line : Log::lines())
        if (line.level == LogLevel::Error) out.push_back(line.text);
    return out;
}

std::vector<std::byte> contents(render::Device& device, render::BufferHandle buffer) {
    std::vector<std::byte> out(4);
    device.readBuffer(buffer, 0, out);
    return out;
}

TEST_P(DeviceHandles, AStaleBufferHandleIsRefusedAndTheSlotsNewBufferKeepsItsBytes) {
    render::Device& d = device();
    const render::BufferHandle stale = d.createBuffer(4);
    d.destroyBuffer(stale);
    const render::BufferHandle fresh = d.createBuffer(4);
    ASSERT_EQ(fresh.slot, stale.slot) << "the freed slot is taken again";
    // With equal slots only the generation tells the two handles apart; were it equal too, the
    // stale calls below would name the new buffer.
    ASSERT_NE(fresh.generation, stale.generation);
    d.uploadBuffer(fresh, 0, bytes({1, 2, 3, 4}));
    Log::clear();

    d.uploadBuffer(stale, 0, bytes({9, 9, 9, 9}));
    // Contents are read after this second destroy, so a device matching on the slot alone would
    // fail the comparison.
    d.destroyBuffer(stale);
    EXPECT_EQ(contents(d, fresh), bytes({1, 2, 3, 4}));
    // Refusals of one handle say so once, however often it is used.
    EXPECT_EQ(errorTexts(), (std::vector<std::string>{"GPU buffer handle " + std::to_string(stale.slot) +
                                                      "#" + std::to_string(stale.generation) +
                                                      " refused: it names a destroyed object"}));
    d.destroyBuffer(fresh);
}

TEST_P(DeviceHandles, AStaleTextureHandleReadsNothingWhileTheNewTextureReadsItsSize) {
    render::Device& d = device();
    const render::TextureHandle stale =
        d.createTexture({render::TextureDimension::Tex2D, render::TextureFormat::RGBA8});
    d.destroyTexture(stale);
    render::TextureDesc desc;
    desc.width = 2;
    desc.height = 3;
    desc.renderTarget = true;
    const render::TextureHandle fresh = d.createTexture(desc);
    ASSERT_EQ(fresh.slot, stale.slot);
    Log::clear();
    EXPECT_TRUE(d.readTexture(stale, 0).empty());
    // 2 x 3 texels at four each give 24, so the empty result above cannot have come from this
    // texture.
    EXPECT_EQ(d.readTexture(fresh, 0).size(), 2u * 3u * 4u);
    EXPECT_EQ(errorTexts().size(), 1u);
    d.destroyTexture(fresh);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceHandles, ::testing::Values("Null", "OpenGL"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace yingling_test
