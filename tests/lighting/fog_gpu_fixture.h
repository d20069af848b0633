#pragma once
// The fog's kernels on llvmpipe: one renderer for a suite, a camera at the origin looking down +z whose
// image is the volume's own size (160 x 90), so that every pixel centre is the centre of a column of cells,
// and the geometry of the cells as the inject kernel lays them out, for values derived by hand.
//
// Tolerances: the volumes and the camera's image hold 16-bit floats (about 5e-4 relative), so light and
// transmittance of order 1 are checked to 3e-3 absolute.
#include <cmath>
#include <string>

#include "engine/render/assets.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "fog_fixture.h"
#include "support/suite_renderer.h"

namespace fog_test {

inline constexpr float kTolerance = 3e-3f;
inline constexpr int kDepth = 128;
// The light volume the inject kernel filters its light from: half the volume across the view, all its slices.
inline constexpr int kLightWidth = 80, kLightHeight = 45, kLightDepth = 128;
// Extinction per world unit of one unit of fog amount at the default density: the kernel's _Density,
// (far - near) x 0.01 x 0.128, over 1/128 of the depth range (far - near).
inline constexpr float kExtinctionPerAmount = 0.16384f;

class FogGpu : public FogScene {
protected:
    static void SetUpTestSuite() { s_renderer.open(kWidth, kHeight); }
    static void TearDownTestSuite() { s_renderer.close(); }

    // The suite's one renderer, lent to each test (a context per test would cost more than the tests).
    std::unique_ptr<engine::render::Renderer> makeRenderer() override {
        if (!s_renderer) return nullptr;
        return std::unique_ptr<engine::render::Renderer>(s_renderer.get());
    }
    void dropRenderer() override {
        m_target.reset();
        m_materials.clear();
        (void)m_renderer.release();
    }

    // The camera draws into a float image of its own, read back exactly.
    VolumetricFog& addFloatFogCamera(float farClip = 100.0f) {
        VolumetricFog& fog = addFogCamera(farClip);
        m_target =
            std::make_unique<engine::RenderTexture>(kWidth, kHeight, 0, engine::TextureFormat::RGBA32F);
        m_target->create();
        fog.cam()->setTargetTexture(m_target.get());
        return fog;
    }

    // A quad of emission `e` facing the camera, centred on pixel (px, py) at view depth `depth`.
    void addEmissiveQuad(const VolumetricFog& fog, int px, int py, float depth, float e) {
        const engine::Vector3 centre = rayAtDepth(fog, px, py, depth);
        engine::GameObject& o = object("Quad", centre);
        o.transform().setLocalScale({depth * 0.1f, depth * 0.1f, 1.0f});
        o.addComponent<engine::MeshFilter>().setSharedMesh(
            engine::Mesh::primitive(engine::PrimitiveType::Quad));
        auto material = std::make_unique<engine::Material>(engine::Shader::find("Standard"));
        material->setColor("_Color", engine::Color(0, 0, 0, 1));
        material->setColor("_SpecColor", engine::Color(0.0f));
        material->setColor("_EmissionColor", engine::Color(e, e, e, 1));
        o.addComponent<engine::MeshRenderer>().setSharedMaterial(material.get());
        m_materials.push_back(std::move(material));
    }

    // The world point at view depth `depth` on the ray through the centre of pixel (or cell column) px, py.
    static engine::Vector3 rayAtDepth(const VolumetricFog& fog, int px, int py, float depth) {
        return viewportAtDepth(fog, (px + 0.5f) / kWidth, (py + 0.5f) / kHeight, depth);
    }
    static engine::Vector3 viewportAtDepth(const VolumetricFog& fog, float u, float v, float depth) {
        engine::Camera& camera = *const_cast<VolumetricFog&>(fog).cam();
        return camera.viewportToWorldPoint(engine::Vector3(u, v, depth));
    }

    // t(w) of the inject kernel: view depth over the far distance at slice coordinate w.
    static float sliceDepth(float w, float n) { return n + (1.0f - n) * w * w; }

    // The centre of cell (x, y, z) and the length of the ray inside it, as the inject kernel lays them out.
    static engine::Vector3 cellCentre(const VolumetricFog& fog, int x, int y, int z) {
        const float far = const_cast<VolumetricFog&>(fog).farClip(), n = fog.nearClip() / far;
        const float t = 0.5f * (sliceDepth(z / float(kDepth), n) + sliceDepth((z + 1) / float(kDepth), n));
        return rayAtDepth(fog, x, y, far * t);
    }
    // The centre of cell (i, j, k) of the light volume, where its light is evaluated: the middle of its
    // column and of its slice coordinate.
    static engine::Vector3 lightCellCentre(const VolumetricFog& fog, int i, int j, int k) {
        const float far = const_cast<VolumetricFog&>(fog).farClip(), n = fog.nearClip() / far;
        return viewportAtDepth(fog, (i + 0.5f) / kLightWidth, (j + 0.5f) / kLightHeight,
                               far * sliceDepth((k + 0.5f) / kLightDepth, n));
    }
    static float cellLength(const VolumetricFog& fog, int x, int y, int z) {
        const float far = const_cast<VolumetricFog&>(fog).farClip(), n = fog.nearClip() / far;
        const float dt = sliceDepth((z + 1) / float(kDepth), n) - sliceDepth(z / float(kDepth), n);
        const engine::Vector3 camera = const_cast<VolumetricFog&>(fog).transform().position();
        return dt * glm::length(rayAtDepth(fog, x, y, far) - camera);
    }

    // The levels' fog noise texture on `fog`.
    static void useFogNoise(VolumetricFog& fog) {
        std::string error;
        fog.m_Noise =
            engine::Ref<engine::Texture2D>(engine::Assets::texture("textures/fog_noise.png", error));
        ASSERT_TRUE(fog.m_Noise) << error;
    }

    // An opaque object of the engine's standard material.
    engine::GameObject& addSolid(const std::string& name, engine::PrimitiveType shape,
                                 const engine::Vector3& position, const engine::Vector3& scale) {
        engine::GameObject& o = object(name, position);
        o.transform().setLocalScale(scale);
        o.addComponent<engine::MeshFilter>().setSharedMesh(engine::Mesh::primitive(shape));
        auto material = std::make_unique<engine::Material>(engine::Shader::find("Standard"));
        o.addComponent<engine::MeshRenderer>().setSharedMaterial(material.get());
        m_materials.push_back(std::move(material));
        return o;
    }

    engine::Color pixel(int x, int y) {
        const std::vector<engine::Color> pixels = m_target->readPixels();
        return pixels[static_cast<std::size_t>(y) * kWidth + x];
    }

    std::vector<engine::Color> readVolume(const char* kernelName, engine::ComputeShader& cs, int kernel = 0) {
        auto* volume =
            dynamic_cast<engine::RenderTexture*>(cs.kernelValues(kernel).getTexture(id(kernelName)));
        EXPECT_NE(volume, nullptr);
        return volume ? volume->readPixels() : std::vector<engine::Color>{};
    }
    std::vector<engine::Color> injected() { return readVolume("_VolumeInject", *m_inject); }
    // The light volume, as the light kernel wrote it.
    std::vector<engine::Color> lit() {
        return readVolume("_VolumeLight", *m_inject, VolumetricFog::kLightKernel);
    }
    static const engine::Color& cell(const std::vector<engine::Color>& v, int x, int y, int z) {
        return v[(static_cast<std::size_t>(z) * kHeight + y) * kWidth + x];
    }
    static const engine::Color& lightCell(const std::vector<engine::Color>& v, int i, int j, int k) {
        return v[(static_cast<std::size_t>(k) * kLightHeight + j) * kLightWidth + i];
    }

    std::unique_ptr<engine::RenderTexture> m_target;
    std::vector<std::unique_ptr<engine::Material>> m_materials;

private:
    static inline testgpu::SuiteRenderer s_renderer;
};

}  // namespace fog_test
