#pragma once
// A fresh engine with an empty scene per test, rendered by a renderer of its own: the null device for the
// fog's logic, llvmpipe for what the kernels compute. The fog's kernels are loaded fresh for every test, so
// the values one test leaves on them never reach the next.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LightManager/Scripts/LightManagerFogEllipsoids.h"
#include "LightManager/Scripts/LightManagerFogLights.h"
#include "VolumetricFog/Scripts/FogEllipsoid.h"
#include "VolumetricFog/Scripts/FogLight.h"
#include "VolumetricFog/Scripts/VolumetricFog.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/compute.h"
#include "engine/render/device.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"

namespace fog_test {

inline std::string sourcePath(const std::string& relative) {
    return std::string(YINGLING_SOURCE_DIR) + "/" + relative;
}

inline std::unique_ptr<engine::ComputeShader> loadCompute(const std::string& relative) {
    std::ifstream in(sourcePath(relative));
    std::stringstream text;
    text << in.rdbuf();
    return engine::ComputeShader::fromSource(sourcePath(relative), text.str());
}

inline int id(const char* name) {
    return engine::Shader::propertyToID(name);
}

class FogScene : public ::testing::Test {
protected:
    // The volume's own size, so that pixel and cell centres coincide in GPU tests.
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 90;

    virtual std::unique_ptr<engine::render::Renderer> makeRenderer() {
        return std::make_unique<engine::render::Renderer>(engine::render::makeNullDevice(), kWidth, kHeight);
    }
    // After the scene is gone; a renderer shared by a suite is kept.
    virtual void dropRenderer() { m_renderer.reset(); }

    void SetUp() override {
        engine::render::resetGlobals();
        engine::Log::clear();
        m_renderer = makeRenderer();
        if (!m_renderer) GTEST_SKIP() << "no headless OpenGL";
        m_engine = std::make_unique<engine::Engine>();
        m_engine->setSceneFactory(
            [](const std::string& name) { return std::make_unique<engine::Scene>(name); });
        m_engine->loadSceneNow("Fog test");
        m_engine->setStage(engine::FrameStage::Render, [this] { m_renderer->renderFrame(); });
        m_inject = loadCompute("shaders/volumetric_fog/inject.compute");
        m_scatter = loadCompute("shaders/volumetric_fog/scatter.compute");
        ASSERT_NE(m_inject, nullptr);
        ASSERT_NE(m_scatter, nullptr);
    }

    void TearDown() override {
        if (HasFailure())
            for (const auto& line : engine::Log::lines()) std::cerr << "log: " << line.text << "\n";
        m_engine.reset();
        dropRenderer();
    }

    engine::Scene& scene() { return m_engine->scene(); }
    void frame() { m_engine->frame(1.0f / 60.0f); }
    // Frames of a still camera enough for the fog to have refreshed every cell since the last change.
    void settle() {
        for (int i = 0; i < VolumetricFog::kRefreshPeriod; ++i) frame();
    }
    // A cut for the fog: its next frame refreshes every cell, as after it was switched off and on again.
    static void cut(VolumetricFog& fog) {
        fog.setEnabled(false);
        fog.setEnabled(true);
    }

    engine::GameObject& object(const std::string& name, const engine::Vector3& position = {0, 0, 0},
                               const engine::Vector3& euler = {0, 0, 0}) {
        engine::GameObject& o = scene().createObject(name);
        o.transform().setPosition(position);
        o.transform().setEulerAngles(euler);
        return o;
    }

    void addRegistries() {
        object("Fog Lights").addComponent<LightManagerFogLights>();
        object("Fog Ellipsoids").addComponent<LightManagerFogEllipsoids>();
    }

    // A camera at the origin looking down +z with the fog on it, its kernels and shaders assigned.
    VolumetricFog& addFogCamera(float farClip = 100.0f, const engine::Vector3& position = {0, 0, 0},
                                const engine::Vector3& euler = {0, 0, 0}) {
        return addFogCamera(object("Camera", position, euler), farClip);
    }
    // The same on `o`, after the components it already has.
    VolumetricFog& addFogCamera(engine::GameObject& o, float farClip = 100.0f) {
        engine::Camera& camera = o.addComponent<engine::Camera>();
        camera.clearFlags = engine::CameraClearFlags::SolidColor;
        camera.backgroundColor = {0, 0, 0, 1};
        camera.nearClipPlane = 0.1f;
        camera.farClipPlane = farClip;
        VolumetricFog& fog = o.addComponent<VolumetricFog>();
        fog.m_InjectLightingAndDensity = engine::Ref<engine::ComputeShader>(m_inject.get());
        fog.m_Scatter = engine::Ref<engine::ComputeShader>(m_scatter.get());
        fog.m_ApplyToOpaqueShader =
            engine::Ref<engine::Shader>(engine::Shader::find("Hidden/VolumetricFog/ApplyToOpaque"));
        fog.m_DebugShader = engine::Ref<engine::Shader>(engine::Shader::find("Hidden/VolumetricFog/Debug"));
        return fog;
    }

    engine::Light& addLight(const std::string& name, engine::LightType type, const engine::Vector3& position,
                            const engine::Vector3& euler = {0, 0, 0}) {
        engine::Light& light = object(name, position, euler).addComponent<engine::Light>();
        light.type = type;
        return light;
    }

    FogLight& addPointFogLight(const std::string& name, const engine::Vector3& position, float range,
                               const engine::Color& color = {1, 1, 1, 1}, float intensity = 1.0f) {
        engine::Light& light = addLight(name, engine::LightType::Point, position);
        light.range = range;
        light.color = color;
        light.intensity = intensity;
        return light.gameObject().addComponent<FogLight>();
    }

    // What the inject kernel has been given.
    std::optional<float> value(const char* name) const { return m_inject->values().getFloat(id(name)); }
    std::vector<float> array(const char* name) const {
        return m_inject->values().getFloatArray(id(name)).value_or(std::vector<float>{});
    }
    engine::ComputeBuffer* buffer(const char* name) const {
        return m_inject->kernelValues(0).getBuffer(id(name));
    }
    engine::Texture* texture(const char* name) const {
        return m_inject->kernelValues(0).getTexture(id(name));
    }
    template <class Record>
    std::vector<Record> records(const char* name) const {
        engine::ComputeBuffer* b = buffer(name);
        if (!b) return {};
        std::vector<Record> out(b->bytes().size() / sizeof(Record));
        std::memcpy(out.data(), b->bytes().data(), out.size() * sizeof(Record));
        return out;
    }

    std::unique_ptr<engine::render::Renderer> m_renderer;
    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<engine::ComputeShader> m_inject;
    std::unique_ptr<engine::ComputeShader> m_scatter;
};

}  // namespace fog_test
