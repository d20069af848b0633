#pragma once
// A fresh engine with an empty scene and a renderer on the null device: cameras really render (culling,
// will-render callbacks, command buffers, hidden shadow cameras), nothing is drawn, and the rendered-frame
// count advances once per frame. Helpers make the objects the light components expect.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/services.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/command_buffer.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"

namespace yingling_test {

class LightLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::clear();
        engine::render::resetGlobals();
        m_renderer = std::make_unique<engine::render::Renderer>(makeDevice(), 64, 64);
        m_engine = std::make_unique<engine::Engine>();
        m_engine->setSceneFactory(
            [](const std::string& name) { return std::make_unique<engine::Scene>(name); });
        m_engine->loadSceneNow("Lights");
        m_engine->setStage(engine::FrameStage::Render, [this] { m_renderer->renderFrame(); });
        m_material = std::make_unique<engine::Material>(engine::Shader::find("Standard"));
    }
    // The device the renderer runs on; the null device unless a test needs another.
    virtual std::unique_ptr<engine::render::Device> makeDevice() { return engine::render::makeNullDevice(); }

    void TearDown() override {
        m_engine.reset();  // the lights go first and hand their temporaries back
        m_renderer.reset();
    }

    engine::Scene& scene() { return m_engine->scene(); }
    engine::Engine& engine() { return *m_engine; }
    void frame() { m_engine->frame(1.0f / 60.0f); }
    // The opaque material the helpers' renderers draw with.
    engine::Material* material() { return m_material.get(); }

    engine::Camera& addCamera(const std::string& name, const engine::Vector3& position,
                              const engine::Vector3& euler = {0, 0, 0}) {
        engine::GameObject& object = scene().createObject(name);
        object.transform().setPosition(position);
        object.transform().setEulerAngles(euler);
        auto& camera = object.addComponent<engine::Camera>();
        camera.nearClipPlane = 0.1f;
        camera.farClipPlane = 100.0f;
        return camera;
    }

    // An object with the mesh filter and renderer a light component relies on, then the light itself.
    template <class Light>
    Light& addLight(const std::string& name, const engine::Vector3& position,
                    const engine::Vector3& euler = {0, 0, 0}) {
        engine::GameObject& object = scene().createObject(name);
        object.transform().setPosition(position);
        object.transform().setEulerAngles(euler);
        object.addComponent<engine::MeshFilter>();
        object.addComponent<engine::MeshRenderer>().setSharedMaterial(m_material.get());
        return object.addComponent<Light>();
    }

    // The buffers attached to `camera` after its lighting, as the light components attach theirs.
    static std::vector<engine::CommandBuffer*> lightBuffers(const engine::Camera& camera) {
        return camera.commandBuffers(engine::CameraEvent::AfterLighting);
    }

    static int countLogLines(const std::string& text) {
        int n = 0;
        for (const engine::LogLine& line : engine::Log::lines())
            if (line.text == text) ++n;
        return n;
    }

private:
    std::unique_ptr<engine::render::Renderer> m_renderer;
    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<engine::Material> m_material;
};

// What a recorded buffer set a global to: the last SetGlobal* command for `name`.
template <class Command>
const Command* findGlobal(const engine::CommandBuffer& buffer, const std::string& name) {
    const int id = engine::render::propertyId(name);
    const Command* found = nullptr;
    for (const engine::Command& c : buffer.commands())
        if (const auto* typed = std::get_if<Command>(&c); typed && typed->id == id) found = typed;
    return found;
}

template <class Command>
int countCommands(const engine::CommandBuffer& buffer) {
    int n = 0;
    for (const engine::Command& c : buffer.commands()) n += std::holds_alternative<Command>(c) ? 1 : 0;
    return n;
}

}  // namespace yingling_test
