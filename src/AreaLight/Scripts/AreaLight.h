#pragma once
// AreaLight: makes its scene object a rectangular light. The rectangle is m_Size.x by m_Size.y in the local
// x-y plane and shines along local +z, m_Size.z deep; with m_Angle 0 the lit volume is a box, otherwise a
// frustum of vertical opening m_Angle whose apex lies behind the rectangle on local -z.
//
// The light shows its rectangle (its own copy of a quad on the object's mesh renderer, with bounds grown to
// the whole light volume so that every camera that sees the volume prepares the light), fills a command
// buffer per camera that runs after the camera's deferred lighting and adds the light with the area-light
// shader on a proxy cube, and offers its projection and position to the fog. With m_Shadows it renders a
// depth map once per rendered frame with a hidden camera; the fog can ask for a blurred exponential map of
// it (GetBlurredShadowmap).
//
// Everything runs on the main thread, from the engine's lifecycle and render callbacks. The source mesh,
// the materials, the shadow camera and the dummy texture belong to the light; the shadow maps are pool
// temporaries it holds until its next update of them; the three lookup tables are shared by all lights for
// the life of the process.
//
// Sources: AreaLight.cpp (lifecycle, source quad, matrices), AreaLight.Direct.cpp (camera buffers and the
// proxy), AreaLight.Shadow.cpp (shadow map and its blurred exponential form).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AreaLight/Scripts/LightCommon.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/render/command_buffer.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_callbacks.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

class FogLight;

class AreaLight : public engine::Component, public engine::RenderCallbacks {
public:
    enum class TextureSize : int { x512 = 512, x1024 = 1024, x2048 = 2048, x4096 = 4096 };

    // Names of the shader assets that come with the component.
    static constexpr const char* kProxyShaderName = "Hidden/AreaLight";
    static constexpr const char* kShadowmapShaderName = "Hidden/AreaLightShadowmap";
    static constexpr const char* kBlurShadowmapShaderName = "Hidden/ShadowmapBlur";

    AreaLight();
    ~AreaLight() override;

    // -- settings (scene) -------------------------------------------------------------------------------
    bool m_RenderSource = true;
    engine::Vector3 m_Size{1.0f, 1.0f, 2.0f};
    float m_Angle = 0.0f;  // degrees, 0 to 179
    float m_Intensity = 0.8f;
    engine::Color m_Color{1.0f, 1.0f, 1.0f, 1.0f};  // gamma-space
    bool m_Shadows = false;
    std::uint32_t m_ShadowCullingMask = 0xFFFFFFFFu;
    TextureSize m_ShadowmapRes = TextureSize::x2048;
    float m_ReceiverSearchDistance = 24.0f;
    float m_ReceiverDistanceScale = 5.0f;
    float m_LightNearSize = 4.0f;
    float m_LightFarSize = 22.0f;
    float m_ShadowBias = 0.001f;  // 0 to 0.1

    // -- source quad and proxy --------------------------------------------------------------------------
    engine::Ref<engine::MeshRenderer> m_SourceRenderer;
    std::unique_ptr<engine::Mesh> m_SourceMesh;
    engine::Ref<engine::Mesh> m_Quad;  // asset: four vertices, rewritten in the order UpdateSourceMesh uses
    engine::Vector2 m_CurrentQuadSize{0.0f};
    engine::Vector3 m_CurrentSize{0.0f};
    float m_CurrentAngle = -1.0f;  // matches no valid angle, so the first update sets the bounds
    bool m_Initialized = false;
    engine::MaterialPropertyBlock m_props;
    engine::Ref<engine::Mesh> m_Cube;
    engine::Ref<engine::Shader> m_ProxyShader;
    std::unique_ptr<engine::Material> m_ProxyMaterial;
    CameraBufferMap m_Cameras;

    // -- shadows ----------------------------------------------------------------------------------------
    engine::Ref<engine::Camera> m_ShadowmapCamera;
    engine::Ref<engine::Transform> m_ShadowmapCameraTransform;
    engine::Ref<engine::Shader> m_ShadowmapShader;
    engine::Ref<engine::Shader> m_BlurShadowmapShader;
    std::unique_ptr<engine::Material> m_BlurShadowmapMaterial;
    engine::Ref<engine::RenderTexture> m_Shadowmap;
    engine::Ref<engine::RenderTexture> m_BlurredShadowmap;
    std::unique_ptr<engine::Texture2D> m_ShadowmapDummy;
    std::int64_t m_ShadowmapRenderTime = -1;
    std::int64_t m_BlurredShadowmapRenderTime = -1;
    // What the kept maps were made from: the depth map's view of the casters (Camera::contents), and for
    // the blurred map, which drawing of the depth map with which sizes and fog-light settings.
    struct BlurredShadowmapSource {
        std::uint64_t drawing = 0;
        int depthSize = 0;
        int size = 0;
        float exponent = 0.0f;
        int iterations = 0;
        float blurSize = 0.0f;
        engine::Vector4 zParams{0.0f};
        bool operator==(const BlurredShadowmapSource&) const = default;
    };
    std::uint64_t m_ShadowmapContents = 0;
    std::uint64_t m_ShadowmapDrawings = 0;
    BlurredShadowmapSource m_BlurredShadowmapSource;
    engine::Ref<FogLight> m_FogLight;
    std::vector<engine::Ref<engine::RenderTexture>> temp;

    // -- statics ----------------------------------------------------------------------------------------
    static inline std::array<engine::Vector3, 4> vertices{};
    static constexpr engine::CameraEvent kCameraEvent = engine::CameraEvent::AfterLighting;
    // The proxy shader's passes.
    static constexpr int kShadowedPass = 0;
    static constexpr int kUnshadowedPass = 1;
    static constexpr int kMarkShadowVolumePass = 2;
    // Corner signs of the rectangle, in the order of the rows of "_LightVerts".
    static constexpr float offsets[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    // Made on first need and kept for the process (the pointers are never freed: the textures must outlive
    // every light and every scene).
    static inline engine::Ref<engine::Texture2D> s_TransformInvTexture_Diffuse;
    static inline engine::Ref<engine::Texture2D> s_TransformInvTexture_Specular;
    static inline engine::Ref<engine::Texture2D> s_AmpDiffAmpSpecFresnel;

    // -- operations others call -------------------------------------------------------------------------
    // World space to the light's clip space; with linearZ (the fog's record) clip z runs linearly from -1
    // on the rectangle to +1 at the far end. Reads the transform on every call.
    engine::Matrix4x4 GetProjectionMatrix(bool linearZ) const;
    // (-forward, 0) for a box; the frustum's apex with w = 1 otherwise.
    engine::Vector4 GetPosition() const;
    static engine::Vector4 MultiplyPoint(const engine::Matrix4x4& m, const engine::Vector3& v);
    // Fills the buffer of the camera now rendering.
    void SetUpCommandBuffer();
    // This frame's blurred exponential shadow map for the fog (needs a FogLight on the object). A pool
    // temporary owned by the light: valid for the rest of the frame; callers neither keep nor release it.
    engine::RenderTexture* GetBlurredShadowmap();
    void UpdateBlurredShadowmap();

    // The light volume in local space, as the source mesh's bounds.
    engine::Bounds GetFrustumBounds() const;
    // n: the distance from the frustum's apex to the rectangle (0 for a box).
    float GetNearToCenter() const;
    engine::Color GetColor() const;
    // (n / (n - f), (n + f) / (n - f), 0, 0): what the blur's first pass needs to linearise depth.
    engine::Vector4 GetZParams() const;
    static engine::Matrix4x4 GetOffsetMatrix(float zOffset);
    static engine::Matrix4x4 PerspectiveLinearZ(float fov, float aspect, float near, float far);

    static void describe(engine::Describe<AreaLight>& d);

protected:
    void awake() override;
    void onEnable() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;
    void onWillRenderObject() override;

private:
    bool Init();
    bool InitDirect();
    void UpdateSourceMesh();
    void SetUpLUTs();
    engine::CommandBuffer* GetOrCreateCommandBuffer(engine::Camera* cam);
    void Cleanup();
    static void ReleaseTemporary(engine::Ref<engine::RenderTexture>& rt);

    bool InsideShadowmapCameraRender() const;
    // False, with nothing set, when there is no shadow map to sample: the light then draws unshadowed.
    bool SetUpShadowmapForSampling(engine::CommandBuffer& buf);
    void UpdateShadowmap(int res);
    void Blur(engine::RenderTexture* src, engine::RenderTexture* dst, int pass);
    static void RenderQuad();
    static void InitMaterial(std::unique_ptr<engine::Material>& material, engine::Shader* shader);
    void InitShadowmapDummy();
    void InitFogLight();
    void ReleaseShadowResources();
};

template <>
struct engine::EnumValues<AreaLight::TextureSize> {
    static constexpr AreaLight::TextureSize list[] = {
        AreaLight::TextureSize::x512, AreaLight::TextureSize::x1024, AreaLight::TextureSize::x2048,
        AreaLight::TextureSize::x4096};
};
