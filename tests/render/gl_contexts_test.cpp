// Two GPU renderers in one process, each on its own OpenGL context: each draws on its own context whichever
// was made last, and the one left keeps drawing after the other is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/backends.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace yingling_test {
namespace {

// An engine whose scene is one camera clearing to `background`.
std::unique_ptr<engine::Engine> clearingTo(const engine::Color& background) {
    auto made = std::make_unique<engine::Engine>();
    made->setSceneFactory([](const std::string& name) { return std::make_unique<engine::Scene>(name); });
    made->loadSceneNow("Clear");
    auto& camera = made->scene().createObject("Camera").addComponent<engine::Camera>();
    camera.clearFlags = engine::CameraClearFlags::SolidColor;
    camera.backgroundColor = background;
    return made;
}

// The middle pixel of a frame of `engine`'s scene drawn by `renderer`, RGBA 0..255.
glm::ivec4 middleOfFrame(engine::Engine& engine, engine::render::Renderer& renderer) {
    const engine::Engine::Running running(engine);
    renderer.renderFrame();
    const std::vector<std::uint8_t> frame = renderer.readFrame();
    const std::size_t i = (static_cast<std::size_t>(renderer.height() / 2) * renderer.width() +
                           static_cast<std::size_t>(renderer.width() / 2)) *
                          4;
    return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
}

TEST(GlContexts, EachRendererDrawsOnItsOwnContextAndTheOneLeftKeepsDrawing) {
    for (const bool olderGoesFirst : {true, false}) {
        SCOPED_TRACE(olderGoesFirst ? "the older renderer goes first" : "the newer renderer goes first");
        std::string error;
        auto older = engine::makeHeadlessRenderer(16, 16, error);
        if (!older) GTEST_SKIP() << error;
        auto newer = engine::makeHeadlessRenderer(16, 16, error);
        ASSERT_TRUE(newer) << error;
        auto red = clearingTo({1, 0, 0, 1});
        auto blue = clearingTo({0, 0, 1, 1});
        EXPECT_EQ(middleOfFrame(*red, *older), glm::ivec4(255, 0, 0, 255));
        EXPECT_EQ(middleOfFrame(*blue, *newer), glm::ivec4(0, 0, 255, 255));
        EXPECT_EQ(middleOfFrame(*red, *older), glm::ivec4(255, 0, 0, 255)) << "after the other drew";

        (olderGoesFirst ? older : newer).reset();
        engine::render::Renderer& left = *(olderGoesFirst ? newer : older);
        engine::Engine& leftScene = olderGoesFirst ? *blue : *red;
        const glm::ivec4 expected = olderGoesFirst ? glm::ivec4(0, 0, 255, 255) : glm::ivec4(255, 0, 0, 255);
        EXPECT_EQ(middleOfFrame(leftScene, left), expected) << "the renderer left alone";
    }
}

}  // namespace
}  // namespace yingling_test
