#pragma once
// TubeLight: makes its scene object a tube light, a segment of length m_Length on the local up axis,
// centred on the object, with radius m_Radius, reaching m_Range beyond its surface (length 0: a sphere).
//
// It shows the glowing tube when m_RenderSource is set (its own copy of a capsule on the object's mesh
// renderer, stretched to the length and scaled to the radius), with bounds grown to the whole lit region so
// that every camera that sees the region prepares the light; it fills a command buffer per camera that runs
// after the camera's deferred lighting and adds the light with the tube-light shader on a proxy sphere,
// clipped by up to two shadow planes; and it hands its planes to the fog (GetShadowPlaneParams).
//
// Everything runs on the main thread, from the engine's lifecycle and render callbacks. The source mesh and
// the proxy material belong to the light.
#include <memory>
#include <vector>

#include "AreaLight/Scripts/LightCommon.h"
#include "TubeLight/Scripts/TubeLightShadowPlane.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_callbacks.h"
#include "engine/render/shader.h"

class TubeLight : public engine::Component, public engine::RenderCallbacks {
public:
    static constexpr const char* kProxyShaderName = "Hidden/TubeLight";
    static constexpr int maxPlanes = 2;
    static constexpr float kMinRadius = 0.001f;  // smallest radius for which the tube is shown
    static constexpr engine::CameraEvent kCameraEvent = engine::CameraEvent::AfterLighting;

    TubeLight();
    ~TubeLight() override;

    float m_Intensity = 0.8f;
    engine::Color m_Color{1.0f, 1.0f, 1.0f, 1.0f};  // gamma-space
    float m_Range = 10.0f;
    float m_Radius = 0.3f;
    float m_Length = 0.0f;
    engine::Ref<engine::Mesh> m_Sphere;   // asset: covers the sphere of diameter 1 around its origin
    engine::Ref<engine::Mesh> m_Capsule;  // asset: radius 0.5 along y, end caps centred at y = +-0.5
    engine::Ref<engine::Shader> m_ProxyShader;
    std::unique_ptr<engine::Material> m_ProxyMaterial;
    bool m_RenderSource = false;
    engine::Ref<engine::MeshRenderer> m_SourceRenderer;
    engine::Ref<engine::Transform> m_SourceTransform;
    std::unique_ptr<engine::Mesh> m_SourceMesh;
    float m_LastLength = -1.0f;  // matches no valid length, so the first update writes the vertices
    std::vector<engine::Ref<TubeLightShadowPlane>> m_ShadowPlanes{maxPlanes};
    bool m_Initialized = false;
    engine::MaterialPropertyBlock m_props;
    CameraBufferMap m_Cameras;
    std::vector<TubeLightShadowPlane::Params> sppArr{maxPlanes};

    // Fills `p` with the two planes, replacing it first when it does not hold exactly two entries. An empty
    // or destroyed entry is handed on as the plane (0, 0, 0, 1) with feather 1, which clips nothing.
    std::vector<TubeLightShadowPlane::Params>& GetShadowPlaneParams(
        std::vector<TubeLightShadowPlane::Params>& p);

    engine::Color GetColor() const;

    static void describe(engine::Describe<TubeLight>& d);

protected:
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;
    void onWillRenderObject() override;

private:
    bool renderSource() const { return m_RenderSource && m_Radius >= kMinRadius; }
    // The bounds' scale; the radius is kept from 0 so that it stays finite.
    float proxyFactor() const;

    bool Init();
    void UpdateMeshesAndBounds();
    void Cleanup();
    bool InsideShadowmapCameraRender() const;
    void SetUpCommandBuffer();
    void SetShadowPlaneVectors(engine::CommandBuffer& buf);
};
