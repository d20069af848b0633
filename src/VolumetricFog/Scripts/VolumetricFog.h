#pragma once
// VolumetricFog: one camera's volumetric fog. Each frame it fills a camera-aligned grid of 160 x 90 x 128
// cells with density and in-scattered light (the inject kernel), integrates the grid front to back along
// the view depth (the scatter kernel) and composites the result over the opaque image by depth (the apply
// pass). It then switches the global keyword "VOLUMETRIC_FOG" on, so that transparent geometry drawn after
// it samples the same volume, and off again once the camera has finished.
//
// The lights and ellipsoids come from the scene's registries (LightManager<FogLight>, LightManager<
// FogEllipsoid>) as GPU records whose layouts are shared byte for byte with the inject kernel
// (shaders/volumetric_fog/fog_records.glsl). Volumes, buffers and materials are made on first need, owned
// here, and released when the component is disabled or destroyed.
//
// Sections of VolumetricFog.cpp: [SECTION] frame hooks, [SECTION] inject set-up, [SECTION] light records,
// [SECTION] thread-group lists, [SECTION] reuse over frames, [SECTION] resources.
//
// Reuse over frames: each frame the light kernel refreshes one slab of thread groups in kRefreshPeriod
// (a kRefreshPeriod-th of the rows of groups along the depth, the slabs in turn), and with a still camera
// so does the inject kernel, every other cell keeping its value; the scatter kernel then integrates anew
// only from the slab on, the slices in front of it being what they were. When the camera moves, every cell of
// the inject volume is refreshed, and the light cells not refreshed take last frame's light at their world
// position (those that last frame's view did not hold are refreshed). So a still camera converges to the
// fully refreshed volumes within kRefreshPeriod frames, and no cell keeps a light, a mist or a noise longer
// than that. A cut (the first frame, a frame after one the fog did not render, a new projection, a jump of
// the camera) refreshes every cell.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TubeLight/Scripts/TubeLightShadowPlane.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/render/compute.h"
#include "engine/render/material.h"
#include "engine/render/render_callbacks.h"
#include "engine/render/render_quality.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

class FogLight;
class Wind;

class VolumetricFog : public engine::Component, public engine::RenderCallbacks, public engine::ImageEffect {
public:
    struct Vector3i {
        Vector3i(int x, int y, int z) : x(x), y(y), z(z) {}
        int x, y, z;
    };

    // -- GPU records: 32-bit floats, packed without gaps; padding stays 0 --------------------------------
    struct PointLightParams {
        engine::Vector3 pos{0.0f};
        float range = 0.0f;  // 1 / (range x range mult)^2
        engine::Vector3 color{0.0f};
        float padding = 0.0f;
    };
    struct TubeLightParams {
        engine::Vector3 start{0.0f};
        float range = 0.0f;
        engine::Vector3 end{0.0f};
        float radius = 0.0f;
        engine::Vector3 color{0.0f};
        float padding = 0.0f;
    };
    struct TubeLightShadowPlaneParams {
        engine::Vector4 plane0{0.0f};
        engine::Vector4 plane1{0.0f};
        float feather0 = 0.0f;
        float feather1 = 0.0f;
        float padding0 = 0.0f;
        float padding1 = 0.0f;
    };
    struct AreaLightParams {
        engine::Matrix4x4 mat{0.0f};  // column after column
        engine::Vector4 pos{0.0f};
        engine::Vector3 color{0.0f};
        float bounded = 0.0f;
    };
    struct FogEllipsoidParams {
        engine::Vector3 pos{0.0f};
        float radius = 0.0f;  // squared
        engine::Vector3 axis{0.0f};
        float stretch = 0.0f;  // 1 / stretch - 1
        float density = 0.0f;
        float noiseAmount = 0.0f;
        float noiseSpeed = 0.0f;
        float noiseScale = 0.0f;
        float feather = 0.0f;  // 1 - feather
        float blend = 0.0f;    // 0 additive, 1 multiplicative
        float padding1 = 0.0f;
        float padding2 = 0.0f;
    };

    // -- stored in the scene ------------------------------------------------------------------------------
    engine::Ref<engine::Shader> m_DebugShader;
    engine::Ref<engine::ComputeShader> m_InjectLightingAndDensity;
    engine::Ref<engine::ComputeShader> m_Scatter;
    engine::Ref<engine::Shader> m_ApplyToOpaqueShader;
    engine::Ref<engine::Texture2D> m_Noise;
    bool m_Debug = false;
    float m_Z = 1.0f;
    float m_NearClip = 0.1f;
    float m_FarClipMax = 100.0f;
    float m_GlobalDensityMult = 1.0f;
    float m_ConstantFog = 0.0f;
    float m_HeightFogAmount = 0.0f;
    float m_HeightFogExponent = 0.0f;
    float m_HeightFogOffset = 0.0f;
    float m_NoiseFogAmount = 0.0f;
    float m_NoiseFogScale = 1.0f;
    engine::Ref<Wind> m_Wind;
    float m_Anisotropy = 0.0f;
    float m_GlobalIntensityMult = 1.0f;
    float m_AmbientLightIntensity = 0.0f;
    engine::Color m_AmbientLightColor{1.0f, 1.0f, 1.0f, 1.0f};

    VolumetricFog();
    ~VolumetricFog() override;

    engine::Camera* cam();
    float nearClip() const;
    float farClip();

    static bool CheckSupport();
    static std::string GetUnsupportedErrorMessage();

    static constexpr const char* kKeyword = "VOLUMETRIC_FOG";
    // Kernels of m_InjectLightingAndDensity: the inject kernel proper, and the one that evaluates the
    // in-scattered light at half the volume's resolution across the view (whole in depth) for it to filter.
    static constexpr int kInjectKernel = 0;
    static constexpr int kLightKernel = 1;
    // The kernel that carries last frame's light cells over to where they lie in this frame's light volume.
    static constexpr int kReprojectKernel = 2;
    // Every cell is refreshed at least once in this many frames.
    static constexpr int kRefreshPeriod = 4;
    // A camera that moves farther than this in one frame has been cut to another place.
    static constexpr float kCutDistance = 2.0f;

    // The inject pass of one frame: its set-up and its dispatches.
    void Inject();
    // The inject pass's dispatches, once the set-up has run: the light refreshed and carried over, then the
    // inject kernel's cells refreshed.
    void DispatchInject();

    static void describe(engine::Describe<VolumetricFog>& d);

protected:
    void onDisable() override;
    void onDestroy() override;
    void onPreRender() override;
    void onPostRender() override;
    bool imageEffectOpaque() const override { return true; }
    void onRenderImage(engine::RenderTexture& source, engine::RenderTexture& destination) override;

private:
    void Scatter();
    void SetUpForScatter(int kernel);
    void SanitizeInput();
    void InitResources();
    void InitVolume(std::unique_ptr<engine::RenderTexture>& volume);
    Vector3i LightVolumeResolution() const;
    static void InitVolume(std::unique_ptr<engine::RenderTexture>& volume, const Vector3i& resolution);
    static void CreateBuffer(std::unique_ptr<engine::ComputeBuffer>& buffer, int count, int stride);
    static void ReleaseComputeBuffer(std::unique_ptr<engine::ComputeBuffer>& buffer);
    void SetFrustumRays();
    void SetUpGlobalFogSamplingUniforms(int width, int height);
    void DebugDisplay(engine::RenderTexture& source, engine::RenderTexture& destination);
    static void InitMaterial(std::unique_ptr<engine::Material>& material, engine::Shader* shader);
    static void VolumetricFogInForward(bool enable);
    FogLight* GetDirectionalLight();
    void Cleanup();

    void SetUpPointLightBuffers(int kernel);
    void SetUpTubeLightBuffers(int kernel);
    void SetUpAreaLightBuffers(int kernel);
    void SetUpFogEllipsoidBuffers(int kernel);
    void SetUpDirectionalLight(int kernel);
    // Which point lights, tube lights and ellipsoids can reach each of the inject kernel's thread groups, so
    // that its cells visit only those (after the records are made).
    void SetUpThreadGroupLists(int kernel);

    // How this frame's cells come by their values; decided in the set-up before anything is bound, and last
    // frame's view remembered for the next.
    enum class Reuse { Cut, InPlace, Reprojected };
    Reuse ChooseReuse();
    // The lists' runs of group indices for this frame's dispatches, from each group's eight corners.
    void PlanRefresh();
    // Where in m_CornerGrid corner k (x offset k % 2, y offset k / 2 % 2, z offset k / 4) of group (gx, gy,
    // gz) lies.
    std::size_t GroupCorner(int gx, int gy, int gz, int k) const;
    // The slab of the groups at depth index `groupZ`: the rows of groups along the depth in kRefreshPeriod
    // runs, nearest first.
    int SlabOf(int groupZ) const;
    // Where the scatter kernel starts this frame: the slices in front of it are unchanged.
    int ScatterFirstSlice() const;

    // Without both kernels there is no fog to draw; said once, and the image passes through.
    bool hasKernels();

    std::unique_ptr<engine::Material> m_DebugMaterial;
    std::unique_ptr<engine::Material> m_ApplyToOpaqueMaterial;
    // The cells of an inject group; an invocation gives 2 x 2 of them.
    Vector3i m_InjectNumThreads{16, 2, 16};
    Vector3i m_ScatterNumThreads{32, 2, 1};
    std::unique_ptr<engine::RenderTexture> m_VolumeInject;
    std::unique_ptr<engine::RenderTexture> m_VolumeScatter;
    std::unique_ptr<engine::RenderTexture> m_VolumeLight;  // half of m_VolumeResolution in x and y
    // Last frame's light volume while the camera moves; the two trade places each such frame.
    std::unique_ptr<engine::RenderTexture> m_VolumeLightHistory;
    // 160 x 90 x 128 at the default quality (engine/render/render_quality.h).
    Vector3i m_VolumeResolution{engine::render::qualitySettings().fogVolume.x,
                                engine::render::qualitySettings().fogVolume.y,
                                engine::render::qualitySettings().fogVolume.z};
    engine::Ref<engine::Camera> m_Camera;

    std::vector<PointLightParams> m_PointLightParams;
    std::unique_ptr<engine::ComputeBuffer> m_PointLightParamsCB;
    std::vector<TubeLightParams> m_TubeLightParams;
    std::unique_ptr<engine::ComputeBuffer> m_TubeLightParamsCB;
    std::vector<TubeLightShadowPlaneParams> m_TubeLightShadowPlaneParams;
    std::unique_ptr<engine::ComputeBuffer> m_TubeLightShadowPlaneParamsCB;
    std::vector<AreaLightParams> m_AreaLightParams;
    std::unique_ptr<engine::ComputeBuffer> m_AreaLightParamsCB;
    std::vector<FogEllipsoidParams> m_FogEllipsoidParams;
    std::unique_ptr<engine::ComputeBuffer> m_FogEllipsoidParamsCB;
    std::unique_ptr<engine::ComputeBuffer> m_DummyCB;
    int m_IncludedEllipsoids = 0;
    // Per thread group (x fastest, then y, then z): the offset of its record indices and how many point
    // lights, tube lights and ellipsoids follow there, in that order; then the indices; then the groups'
    // indices in the two runs below.
    std::vector<std::uint32_t> m_ThreadGroupLists;
    std::unique_ptr<engine::ComputeBuffer> m_ThreadGroupListsCB;
    // Where in the lists a run of group indices for one inject dispatch starts, and how many it holds.
    struct GroupRun {
        int at = 0;
        int count = 0;
    };
    GroupRun m_LightGroups, m_ReprojectedGroups, m_GroupsWithoutEllipsoids, m_GroupsWithEllipsoids;

    // What a frame's cells were laid out by, for the next frame to find them again.
    struct View {
        bool valid = false;
        std::uint64_t renderedFrame = 0;
        engine::Vector3 cameraPos{0.0f};
        float rays[16] = {};
        float fieldOfView = 0.0f, aspect = 0.0f, nearClip = 0.0f, farClip = 0.0f;
    };
    View m_LastView;
    // Last frame's frustum: world point p = camera + ray(u, v) t goes to (t, t u, t v, 1).
    engine::Matrix4x4 m_WorldToHistoryFrustum{1.0f};
    // The thread groups' corners, a grid of one more point than groups along x, then y, then z.
    std::vector<engine::Vector3> m_CornerGrid;
    std::vector<std::uint8_t> m_CornerHeld;      // per corner, whether last frame's light volume held it
    std::vector<std::uint8_t> m_LightRefreshed;  // per thread group, this frame
    Reuse m_Reuse = Reuse::Cut;
    int m_RefreshSlab = 0;  // the slab refreshed this frame, 0 nearest
    std::vector<TubeLightShadowPlane::Params> sppArr;

    engine::Ref<FogLight> m_DirectionalLight;
    std::vector<float> m_dirLightColor;
    std::vector<float> m_dirLightDir;
    std::vector<float> m_fogParams;
    std::vector<float> m_windDir;
    std::vector<float> m_ambientLight;

    bool m_LoggedMissingKernels = false;

    static const engine::Vector2 frustumUVs[4];
    static float frustumRays[16];
};
