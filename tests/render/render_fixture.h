#pragma once
// A headless renderer on llvmpipe shared by a test suite, and a fresh engine with an empty scene per test.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "support/suite_renderer.h"

namespace yingling_test {

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kSize = 32;

    static void SetUpTestSuite() { s_renderer.open(kSize, kSize); }
    static void TearDownTestSuite() { s_renderer.close(); }

    void SetUp() override {
        if (!s_renderer) GTEST_SKIP() << s_renderer.skipReason();
        s_renderer->setSize(kSize, kSize);
        engine::render::resetGlobals();
        m_engine = std::make_unique<engine::Engine>();
        m_engine->setSceneFactory(
            [](const std::string& name) { return std::make_unique<engine::Scene>(name); });
        m_engine->loadSceneNow("Render test");
    }
    void TearDown() override {
        // Whatever the engine logged explains a failing picture.
        if (HasFailure())
            for (const auto& line : engine::Log::lines()) std::cerr << "log: " << line.text << "\n";
        m_engine.reset();
    }

    engine::render::Renderer& renderer() { return *s_renderer; }
    engine::Scene& scene() { return m_engine->scene(); }

    // A camera at `position` looking along +z (or rotated by `euler` degrees), clearing to `background`.
    engine::Camera& addCamera(const engine::Vector3& position, const engine::Vector3& euler = {0, 0, 0},
                              const engine::Color& background = {0, 0, 0, 1}) {
        engine::GameObject& object = scene().createObject("Camera");
        object.transform().setPosition(position);
        object.transform().setEulerAngles(euler);
        auto& camera = object.addComponent<engine::Camera>();
        camera.clearFlags = engine::CameraClearFlags::SolidColor;
        camera.backgroundColor = background;
        camera.nearClipPlane = 0.1f;
        camera.farClipPlane = 100.0f;
        return camera;
    }

    // Renders a frame and returns the pixel at (x, y) from the bottom-left, RGBA 0..255.
    glm::ivec4 pixel(int x, int y) {
        const std::vector<std::uint8_t> frame = renderer().readFrame();
        const std::size_t i = (static_cast<std::size_t>(y) * renderer().width() + x) * 4;
        return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
    }
    glm::ivec4 renderAndRead(int x, int y) {
        renderer().renderFrame();
        return pixel(x, y);
    }

    // The byte the frame holds for a linear value v (sRGB encoded, rounded).
    static int srgbByte(float v);

private:
    static inline testgpu::SuiteRenderer s_renderer;
    std::unique_ptr<engine::Engine> m_engine;
};

inline int RenderTest::srgbByte(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    const float g = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return static_cast<int>(std::lround(g * 255.0f));
}

}  // namespace yingling_test
