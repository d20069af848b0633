#pragma once
// Pictures of the light components on llvmpipe: a floor (the y = 0 plane; white and Lambertian unless a
// test gives it other colours) seen by an orthographic camera, straight down or at a slant, that renders
// linear values into a float target, so each pixel is a known point of the floor seen from a known
// direction and its value is the light it sends back, to compare with values derived by hand.
#include <cmath>
#include <memory>

#include "engine/core/engine.h"

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "render/render_fixture.h"

namespace yingling_test {

class LightPictureTest : public RenderTest {
protected:
    static constexpr int kPixels = 64;
    static constexpr float kHalfView = 2.0f;  // the picture covers x and z in -2..2

    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        m_floorMaterial = std::make_unique<engine::Material>(engine::Shader::find("Standard"));
        m_floorMaterial->setColor("_Color", m_floorColor);
        m_floorMaterial->setColor("_SpecColor", m_floorSpecular);
        m_floorMaterial->setFloat("_Glossiness", m_floorSmoothness);
        m_target =
            std::make_unique<engine::RenderTexture>(kPixels, kPixels, 24, engine::TextureFormat::RGBA32F);
        m_target->setName("Picture");
    }
    void TearDown() override {
        RenderTest::TearDown();
        m_target.reset();
        m_floorMaterial.reset();
    }

    // An opaque object drawn with the floor's material.
    engine::GameObject& addSolid(const std::string& name, engine::PrimitiveType shape,
                                 const engine::Vector3& position, const engine::Vector3& scale = {1, 1, 1}) {
        engine::GameObject& object = scene().createObject(name);
        object.transform().setPosition(position);
        object.transform().setLocalScale(scale);
        object.addComponent<engine::MeshFilter>().setSharedMesh(engine::Mesh::primitive(shape));
        object.addComponent<engine::MeshRenderer>().setSharedMaterial(m_floorMaterial.get());
        return object;
    }
    void addFloor() { addSolid("Floor", engine::PrimitiveType::Plane, {0, 0, 0}); }

    template <class Light>
    Light& addLight(const std::string& name, const engine::Vector3& position, const engine::Vector3& euler) {
        engine::GameObject& object = scene().createObject(name);
        object.transform().setPosition(position);
        object.transform().setEulerAngles(euler);
        object.addComponent<engine::MeshFilter>();
        object.addComponent<engine::MeshRenderer>().setSharedMaterial(m_floorMaterial.get());
        return object.addComponent<Light>();
    }

    engine::Camera& addTopCamera() { return addPictureCamera({0, 10, 0}, {90, 0, 0}); }
    // Looking along +z tilted down by `pitch` degrees at the floor point `aim`, from 10 away.
    engine::Camera& addSlantCamera(float pitch, const engine::Vector3& aim) {
        const float radians = glm::radians(pitch);
        return addPictureCamera(aim + 10.0f * engine::Vector3(0, std::sin(radians), -std::cos(radians)),
                                {pitch, 0, 0});
    }
    engine::Camera& addPictureCamera(const engine::Vector3& position, const engine::Vector3& euler) {
        engine::Camera& camera = addCamera(position, euler);
        camera.orthographic = true;
        camera.orthographicSize = kHalfView;
        camera.nearClipPlane = 1.0f;
        camera.farClipPlane = 20.0f;
        camera.setTargetTexture(m_target.get());
        m_camera = &camera;
        return camera;
    }

    // Runs a frame (the components' updates) and renders it; the linear picture, rows from the bottom.
    std::vector<engine::Color> render() {
        engine::Engine::current().frame(1.0f / 60.0f);
        renderer().renderFrame();
        return m_target->readPixels();
    }
    static float red(const std::vector<engine::Color>& picture, int x, int y) {
        return picture[y * kPixels + x].r;
    }

    // The floor point that pixel (x, y) shows: where its ray, along the camera's forward, meets y = 0.
    engine::Vector3 floorPoint(int x, int y) const {
        const engine::Vector3 p =
            m_camera->viewportToWorldPoint({(float(x) + 0.5f) / kPixels, (float(y) + 0.5f) / kPixels, 10.0f});
        const engine::Vector3 forward = m_camera->transform().forward();
        const engine::Vector3 hit = p - forward * (p.y / forward.y);
        return {hit.x, 0.0f, hit.z};
    }

    // The floor's material, read by SetUp.
    engine::Color m_floorColor{1, 1, 1, 1};
    engine::Color m_floorSpecular{0, 0, 0, 0};
    float m_floorSmoothness = 0.0f;

private:
    std::unique_ptr<engine::Material> m_floorMaterial;
    std::unique_ptr<engine::RenderTexture> m_target;
    engine::Camera* m_camera = nullptr;
};

}  // namespace yingling_test
