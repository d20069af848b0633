// The UI draws through whatever device the renderer has: here the null device, watched through the device
// list's forwarding device. Every UI draw is clipped to a rectangle inside the frame, and the clip is gone
// once the UI is drawn, so the next frame's 3D passes are not clipped by it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/device.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/widgets.h"

namespace yingling_test {
namespace {

class WatchedDevice final : public engine::render::ForwardingDevice {
public:
    WatchedDevice() : ForwardingDevice(engine::render::makeNullDevice()) {}

    void setScissor(int x, int y, int width, int height) override {
        m_scissor = {x, y, width, height};
        scissors.push_back(m_scissor);
        ForwardingDevice::setScissor(x, y, width, height);
    }
    void draw(const engine::render::DrawCall& call) override {
        if (call.transient) streamed.push_back(m_scissor);
        ForwardingDevice::draw(call);
    }

    std::vector<glm::ivec4> scissors;
    std::vector<glm::ivec4> streamed;  // the clip of each draw of streamed vertices

private:
    glm::ivec4 m_scissor{0};
};

TEST(UiOnTheDevice, EachDrawIsClippedInsideTheFrameAndTheClipIsGoneAfterwards) {
    auto owned = std::make_unique<WatchedDevice>();
    WatchedDevice& device = *owned;
    engine::render::Renderer renderer(std::move(owned), 640, 360);
    engine::Engine engine;
    engine.setSceneFactory([](const std::string& name) { return std::make_unique<engine::Scene>(name); });
    engine.loadSceneNow("UI on the device");
    engine::GameObject& object = engine.scene().createObject("Label");
    auto& rect = object.addComponent<engine::RectTransform>();
    rect.size = {300, 120};
    object.addComponent<engine::Label>().text = "萤铃";
    auto ui = std::make_shared<engine::ui::UiRenderer>();
    renderer.setOverlay([ui](int width, int height) { ui->draw(width, height); });

    renderer.renderFrame();
    ASSERT_FALSE(device.streamed.empty()) << "the label's glyphs";
    for (const glm::ivec4& clip : device.streamed) {
        EXPECT_GT(clip.z, 0) << "a UI draw without a clip";
        EXPECT_GE(clip.x, 0);
        EXPECT_GE(clip.y, 0);
        EXPECT_LE(clip.x + clip.z, 640);
        EXPECT_LE(clip.y + clip.w, 360);
    }
    ASSERT_FALSE(device.scissors.empty());
    EXPECT_EQ(device.scissors.back().z, 0) << "the clip is left on after the UI";
}

}  // namespace
}  // namespace yingling_test
