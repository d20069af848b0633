#include "VolumetricFog/Scripts/VolumetricFog.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

#include "AreaLight/Scripts/AreaLight.h"
#include "LightManager/Scripts/LightManager.h"
#include "MinValueAttribute/MinValueAttribute.h"
#include "TubeLight/Scripts/TubeLight.h"
#include "VolumetricFog/Scripts/FogEllipsoid.h"
#include "VolumetricFog/Scripts/FogLight.h"
#include "Wind/Scripts/Wind.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/transform.h"
#include "engine/render/graphics.h"
#include "engine/render/light.h"
#include "engine/render/physical_bounds.h"
#include "engine/render/profiler.h"
#include "engine/render/system_info.h"

// The records are shared byte for byte with the inject kernel (shaders/volumetric_fog/fog_records.glsl).
static_assert(sizeof(VolumetricFog::PointLightParams) == 32);
static_assert(sizeof(VolumetricFog::TubeLightParams) == 48);
static_assert(sizeof(VolumetricFog::TubeLightShadowPlaneParams) == 48);
static_assert(sizeof(VolumetricFog::AreaLightParams) == 96);
static_assert(sizeof(VolumetricFog::FogEllipsoidParams) == 64);

namespace {
constexpr int kPointLightStride = sizeof(VolumetricFog::PointLightParams);
constexpr int kTubeLightStride = sizeof(VolumetricFog::TubeLightParams);
constexpr int kTubeLightShadowPlaneStride = sizeof(VolumetricFog::TubeLightShadowPlaneParams);
constexpr int kAreaLightStride = sizeof(VolumetricFog::AreaLightParams);
constexpr int kFogEllipsoidStride = sizeof(VolumetricFog::FogEllipsoidParams);

// An upload array that is empty or of the wrong length becomes a zeroed one of the right length.
std::vector<float>& sized(std::vector<float>& array, std::size_t length) {
    if (array.size() != length) array.assign(length, 0.0f);
    return array;
}

template <class Record>
std::vector<Record>& sizedRecords(std::vector<Record>& records, int count) {
    if (records.size() != static_cast<std::size_t>(count))
        records.assign(static_cast<std::size_t>(count), Record{});
    return records;
}

template <class Record>
void upload(engine::ComputeBuffer& buffer, const std::vector<Record>& records) {
    buffer.setData(std::as_bytes(std::span<const Record>(records)));
}

float inverseSquare(float value) {
    return 1.0f / (value * value);
}

// Whether a registered fog light gives a record of `type` this frame; InitResources sizes the buffers by the
// same rule.
bool shines(FogLight* fl, LightOverride::Type type) {
    return fl && fl->type() == type && fl->isOn();
}

int countOf(const std::unique_ptr<engine::ComputeBuffer>& buffer) {
    return buffer ? buffer->count() : 0;
}

// The inject kernel leaves out each kind it has no records of.
void needs(engine::ComputeShader& cs, const char* kindKeyword, bool present) {
    if (present)
        cs.enableKeyword(kindKeyword);
    else
        cs.disableKeyword(kindKeyword);
}
}  // namespace

const engine::Vector2 VolumetricFog::frustumUVs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
float VolumetricFog::frustumRays[16] = {};

VolumetricFog::VolumetricFog() = default;
VolumetricFog::~VolumetricFog() = default;

// ---------------------------------------------------------------------------------------------------------
// [SECTION] frame hooks

engine::Camera* VolumetricFog::cam() {
    if (!m_Camera) m_Camera = engine::Ref<engine::Camera>(gameObject().getComponent<engine::Camera>());
    return m_Camera.get();
}

float VolumetricFog::nearClip() const {
    return std::max(0.0f, m_NearClip);
}

float VolumetricFog::farClip() {
    return std::min(cam()->farClipPlane, m_FarClipMax);
}

bool VolumetricFog::CheckSupport() {
    return engine::SystemInfo::supportsComputeShaders();
}

std::string VolumetricFog::GetUnsupportedErrorMessage() {
    return "Volumetric Fog requires compute shaders and this platform doesn't support them. Disabling. \n"
           "Detected device type: " +
           engine::SystemInfo::graphicsDeviceType() +
           ", version: " + engine::SystemInfo::graphicsDeviceVersion();
}

void VolumetricFog::onPreRender() {
    FogLight* directional = GetDirectionalLight();
    m_DirectionalLight = engine::Ref<FogLight>(directional);
    if (directional) directional->UpdateDirectionalShadowmap();
}

void VolumetricFog::onPostRender() {
    VolumetricFogInForward(false);
}

void VolumetricFog::onRenderImage(engine::RenderTexture& source, engine::RenderTexture& destination) {
    if (!CheckSupport()) {
        engine::Log::error(GetUnsupportedErrorMessage());
        engine::Graphics::blit(&source, &destination);
        setEnabled(false);
        return;
    }
    if (m_Debug) {
        DebugDisplay(source, destination);
        return;
    }
    if (!hasKernels()) {
        engine::Graphics::blit(&source, &destination);
        return;
    }
    Scatter();
    InitMaterial(m_ApplyToOpaqueMaterial, m_ApplyToOpaqueShader.get());
    if (!m_ApplyToOpaqueMaterial) {
        // "Missing shader" is said by InitMaterial; with nothing to composite the image passes through, and
        // the keyword stays off so that transparent geometry does not fog itself over an unfogged image.
        engine::Graphics::blit(&source, &destination);
        return;
    }
    m_ApplyToOpaqueMaterial->setTexture("_MainTex", &source);
    SetUpGlobalFogSamplingUniforms(source.width(), source.height());
    const engine::render::ProfileScope profile(engine::render::stage::kFogApply);
    engine::Graphics::blitOverSurfaces(&source, &destination, m_ApplyToOpaqueMaterial.get(), -1);
    VolumetricFogInForward(true);
}

bool VolumetricFog::hasKernels() {
    if (m_InjectLightingAndDensity && m_Scatter) return true;
    if (!m_LoggedMissingKernels) {
        engine::Log::error("VolumetricFog on '" + gameObject().path() +
                           "': " + (m_InjectLightingAndDensity ? "m_Scatter" : "m_InjectLightingAndDensity") +
                           " has no compute shader; the image passes through unfogged");
        m_LoggedMissingKernels = true;
    }
    return false;
}

void VolumetricFog::Scatter() {
    Inject();
    const engine::render::ProfileScope scatter(engine::render::stage::kFogScatter);
    m_Scatter->setTexture(0, "_VolumeInject", m_VolumeInject.get());
    m_Scatter->setTexture(0, "_VolumeScatter", m_VolumeScatter.get());
    m_Scatter->setTexture(0, "_VolumeScatterBefore", m_VolumeScatter.get());
    m_Scatter->setFloat("_FirstSlice", static_cast<float>(ScatterFirstSlice()));
    // One thread per column of cells; each walks the depth slices itself.
    m_Scatter->dispatch(0, m_VolumeResolution.x / m_ScatterNumThreads.x,
                        m_VolumeResolution.y / m_ScatterNumThreads.y, 1);
}

void VolumetricFog::Inject() {
    const engine::render::ProfileScope inject(engine::render::stage::kFogInject);
    SetUpForScatter(kInjectKernel);
    DispatchInject();
}

void VolumetricFog::DispatchInject() {
    engine::ComputeShader& cs = *m_InjectLightingAndDensity;
    // Every kernel reads what the set-up bound; each group of the light kernel covers the piece of the
    // frustum of the inject kernel's group of the same index, so the two dispatch alike.
    cs.copyKernelBindings(kInjectKernel, kLightKernel);
    cs.copyKernelBindings(kInjectKernel, kReprojectKernel);
    cs.setTexture(kLightKernel, "_VolumeLight", m_VolumeLight.get());
    cs.setTexture(kInjectKernel, "_VolumeLight", m_VolumeLight.get());
    cs.setTexture(kReprojectKernel, "_VolumeLight", m_VolumeLight.get());
    if (m_VolumeLightHistory)
        cs.setTexture(kReprojectKernel, "_VolumeLightHistory", m_VolumeLightHistory.get());
    const auto dispatchRun = [&cs](int kernel, const GroupRun& run) {
        if (run.count == 0) return;
        cs.setFloat("_GroupsAt", static_cast<float>(run.at));
        cs.dispatch(kernel, run.count, 1, 1);
    };
    dispatchRun(kLightKernel, m_LightGroups);
    dispatchRun(kReprojectKernel, m_ReprojectedGroups);
    // The groups that list no ellipsoid take the variant without them, the others the variant the set-up
    // chose; either gives such a group's cells the same values, so the split is only a saving.
    const bool ellipsoids = cs.isKeywordEnabled("FOG_ELLIPSOIDS");
    needs(cs, "FOG_ELLIPSOIDS", false);
    dispatchRun(kInjectKernel, m_GroupsWithoutEllipsoids);
    needs(cs, "FOG_ELLIPSOIDS", ellipsoids);
    dispatchRun(kInjectKernel, m_GroupsWithEllipsoids);
}

void VolumetricFog::SetUpGlobalFogSamplingUniforms(int width, int height) {
    engine::Shader::setGlobalTexture("_VolumeScatter", m_VolumeScatter.get());
    engine::Shader::setGlobalVector(
        "_Screen_TexelSize",
        engine::Vector4(1.0f / width, 1.0f / height, static_cast<float>(width), static_cast<float>(height)));
    engine::Shader::setGlobalVector("_VolumeScatter_TexelSize",
                                    engine::Vector4(1.0f / m_VolumeResolution.x, 1.0f / m_VolumeResolution.y,
                                                    1.0f / m_VolumeResolution.z, 0.0f));
    engine::Shader::setGlobalFloat("_CameraFarOverMaxFar", cam()->farClipPlane / farClip());
    engine::Shader::setGlobalFloat("_NearOverFarClip", nearClip() / farClip());
}

void VolumetricFog::DebugDisplay(engine::RenderTexture& source, engine::RenderTexture& destination) {
    InitMaterial(m_DebugMaterial, m_DebugShader.get());
    if (!m_DebugMaterial) {
        engine::Graphics::blit(&source, &destination);
        return;
    }
    m_DebugMaterial->setTexture("_VolumeInject", m_VolumeInject.get());
    m_DebugMaterial->setTexture("_VolumeScatter", m_VolumeScatter.get());
    m_DebugMaterial->setFloat("_Z", m_Z);
    m_DebugMaterial->setTexture("_MainTex", &source);
    engine::Graphics::blit(&source, &destination, m_DebugMaterial.get(), -1);
}

void VolumetricFog::InitMaterial(std::unique_ptr<engine::Material>& material, engine::Shader* shader) {
    if (material) return;
    if (!shader) {
        engine::Log::error("Missing shader");
        return;
    }
    material = std::make_unique<engine::Material>(shader);
    material->setHideFlags(engine::HideFlags::HideAndDontSave);
}

void VolumetricFog::VolumetricFogInForward(bool enable) {
    if (enable)
        engine::Shader::enableKeyword(kKeyword);
    else
        engine::Shader::disableKeyword(kKeyword);
}

FogLight* VolumetricFog::GetDirectionalLight() {
    for (const engine::Ref<FogLight>& entry : LightManager<FogLight>::Get()) {
        if (shines(entry.get(), LightOverride::Type::Directional)) return entry.get();
    }
    return nullptr;
}

void VolumetricFog::onDisable() {
    Cleanup();
}

void VolumetricFog::onDestroy() {
    Cleanup();
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] inject set-up

void VolumetricFog::SanitizeInput() {
    m_GlobalDensityMult = std::max(m_GlobalDensityMult, 0.0f);
    m_ConstantFog = std::max(m_ConstantFog, 0.0f);
    m_HeightFogAmount = std::max(m_HeightFogAmount, 0.0f);
}

void VolumetricFog::SetUpForScatter(int kernel) {
    engine::ComputeShader& cs = *m_InjectLightingAndDensity;
    SanitizeInput();
    InitResources();
    SetFrustumRays();
    m_Reuse = ChooseReuse();
    if (m_Reuse == Reuse::Reprojected) {
        // This frame's light goes into the light volume of the frame before last, and last frame's is read.
        InitVolume(m_VolumeLightHistory, LightVolumeResolution());
        std::swap(m_VolumeLight, m_VolumeLightHistory);
        cs.setMatrix("_WorldToHistoryFrustum", m_WorldToHistoryFrustum);
    }

    // One unit of fog amount has extinction _Density over a 1/128 of the volume's depth.
    cs.setFloat("_Density", (farClip() - nearClip()) * 0.01f * (m_GlobalDensityMult * 0.128f));
    cs.setFloat("_Intensity", m_GlobalIntensityMult);
    cs.setFloat("_Anisotropy", m_Anisotropy);
    cs.setTexture(kernel, "_VolumeInject", m_VolumeInject.get());
    cs.setTexture(kernel, "_Noise", m_Noise.get());

    std::vector<float>& fogParams = sized(m_fogParams, 4);
    fogParams[0] = m_ConstantFog;
    fogParams[1] = m_HeightFogExponent;
    fogParams[2] = m_HeightFogOffset;
    fogParams[3] = m_HeightFogAmount;
    cs.setFloats("_FogParams", fogParams);

    cs.setFloat("_NoiseFogAmount", m_NoiseFogAmount);
    cs.setFloat("_NoiseFogScale", m_NoiseFogScale);

    const Wind* wind = m_Wind.get();
    cs.setFloat("_WindSpeed", wind ? wind->m_Speed : 0.0f);
    const engine::Vector3 windDir = wind ? wind->transform().forward() : engine::Vector3(0.0f, 0.0f, 1.0f);
    std::vector<float>& windDirArray = sized(m_windDir, 3);
    windDirArray[0] = windDir.x;
    windDirArray[1] = windDir.y;
    windDirArray[2] = windDir.z;
    cs.setFloats("_WindDir", windDirArray);

    cs.setFloat("_Time", engine::Time::time());
    cs.setFloat("_NearOverFarClip", nearClip() / farClip());

    const float ambient = m_AmbientLightIntensity * 0.1f;
    std::vector<float>& ambientLight = sized(m_ambientLight, 3);
    ambientLight[0] = m_AmbientLightColor.r * ambient;
    ambientLight[1] = m_AmbientLightColor.g * ambient;
    ambientLight[2] = m_AmbientLightColor.b * ambient;
    cs.setFloats("_AmbientLight", ambientLight);

    SetUpPointLightBuffers(kernel);
    SetUpTubeLightBuffers(kernel);
    SetUpAreaLightBuffers(kernel);
    SetUpFogEllipsoidBuffers(kernel);
    SetUpDirectionalLight(kernel);
    SetUpThreadGroupLists(kernel);
}

void VolumetricFog::SetFrustumRays() {
    engine::Camera& camera = *cam();
    const float f = farClip();
    const engine::Vector3 p = camera.transform().position();
    for (int i = 0; i < 4; ++i) {
        const engine::Vector3 w = camera.viewportToWorldPoint(engine::Vector3(frustumUVs[i], f));
        frustumRays[4 * i + 0] = w.x - p.x;
        frustumRays[4 * i + 1] = w.y - p.y;
        frustumRays[4 * i + 2] = w.z - p.z;
        frustumRays[4 * i + 3] = 0.0f;
    }
    m_InjectLightingAndDensity->setVector("_CameraPos", engine::Vector4(p, 0.0f));
    m_InjectLightingAndDensity->setFloats("_FrustumRays", frustumRays);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] light records

void VolumetricFog::SetUpPointLightBuffers(int kernel) {
    engine::ComputeShader& cs = *m_InjectLightingAndDensity;
    const int n = countOf(m_PointLightParamsCB);
    cs.setFloat("_PointLightsCount", static_cast<float>(n));
    needs(cs, "FOG_POINT_LIGHTS", n > 0);
    if (n == 0) {
        cs.setBuffer(kernel, "_PointLights", m_DummyCB.get());
        return;
    }
    std::vector<PointLightParams>& records = sizedRecords(m_PointLightParams, n);
    int i = 0;
    for (const engine::Ref<FogLight>& entry : LightManager<FogLight>::Get()) {
        FogLight* fl = entry.get();
        if (!shines(fl, LightOverride::Type::Point)) continue;
        if (i == n) break;  // counted by InitResources by the same rule in this call
        const engine::Light& light = *fl->light();
        PointLightParams& r = records[static_cast<std::size_t>(i)];
        r.pos = light.transform().position();
        r.range = inverseSquare(light.range * fl->m_RangeMult);
        r.color = engine::Vector3(light.color) * light.intensity * fl->m_IntensityMult;
        ++i;
    }
    upload(*m_PointLightParamsCB, records);
    cs.setBuffer(kernel, "_PointLights", m_PointLightParamsCB.get());
}

void VolumetricFog::SetUpTubeLightBuffers(int kernel) {
    engine::ComputeShader& cs = *m_InjectLightingAndDensity;
    const int n = countOf(m_TubeLightParamsCB);
    cs.setFloat("_TubeLightsCount", static_cast<float>(n));
    needs(cs, "FOG_TUBE_LIGHTS", n > 0);
    if (n == 0) {
        cs.setBuffer(kernel, "_TubeLights", m_DummyCB.get());
        cs.setBuffer(kernel, "_TubeLightShadowPlanes", m_DummyCB.get());
        return;
    }
    std::vector<TubeLightParams>& records = sizedRecords(m_TubeLightParams, n);
    std::vector<TubeLightShadowPlaneParams>& planes = sizedRecords(m_TubeLightShadowPlaneParams, n);
    int i = 0;
    for (const engine::Ref<FogLight>& entry : LightManager<FogLight>::Get()) {
        FogLight* fl = entry.get();
        if (!shines(fl, LightOverride::Type::Tube)) continue;
        if (i == n) break;
        TubeLight& tube = *fl->tubeLight();
        const engine::Vector3 p = tube.transform().position();
        const engine::Vector3 u = tube.transform().up();
        TubeLightParams& r = records[static_cast<std::size_t>(i)];
        r.start = p + tube.m_Length * (0.5f * u);
        r.range = inverseSquare(tube.m_Range * fl->m_RangeMult);
        r.end = p - tube.m_Length * (0.5f * u);
        r.radius = tube.m_Radius;
        r.color = engine::Vector3(tube.m_Color) * tube.m_Intensity * fl->m_IntensityMult;

        const auto& spp = tube.GetShadowPlaneParams(sppArr);
        TubeLightShadowPlaneParams& s = planes[static_cast<std::size_t>(i)];
        s.plane0 = spp[0].plane;
        s.plane1 = spp[1].plane;
        s.feather0 = spp[0].feather;
        s.feather1 = spp[1].feather;
        ++i;
    }
    upload(*m_TubeLightParamsCB, records);
    upload(*m_TubeLightShadowPlaneParamsCB, planes);
    cs.setBuffer(kernel, "_TubeLights", m_TubeLightParamsCB.get());
    cs.setBuffer(kernel, "_TubeLightShadowPlanes", m_TubeLightShadowPlaneParamsCB.get());
}

void VolumetricFog::SetUpAreaLightBuffers(int kernel) {
    engine::ComputeShader& cs = *m_InjectLightingAndDensity;
    const int n = countOf(m_AreaLightParamsCB);
    cs.setFloat("_AreaLightsCount", static_cast<float>(n));
    needs(cs, "FOG_AREA_LIGHTS", n > 0);
    if (n == 0) {
        cs.setBuffer(kernel, "_AreaLights", m_DummyCB.get());
        cs.setTexture(kernel, "_AreaLightShadowmap", engine::Texture2D::white());
        return;
    }
    std::vector<AreaLightParams>& records = sizedRecords(m_AreaLightParams, n);
    // One area light at a time shadows the fog: the last qualifying one in enumeration order.
    int shadowed = -1;
    int i = 0;
    for (const engine::Ref<FogLight>& entry : LightManager<FogLight>::Get()) {
        FogLight* fl = entry.get();
        if (!shines(fl, LightOverride::Type::Area)) continue;
        if (i == n) break;
        AreaLight& area = *fl->areaLight();
        AreaLightParams& r = records[static_cast<std::size_t>(i)];
        r.mat = area.GetProjectionMatrix(true);
        r.pos = area.GetPosition();
        r.color = engine::Vector3(area.m_Color) * area.m_Intensity * fl->m_IntensityMult;
        r.bounded = fl->m_Bounded ? 1.0f : 0.0f;
        if (fl->m_Shadows) {
            if (engine::RenderTexture* map = area.GetBlurredShadowmap()) {
                cs.setTexture(kernel, "_AreaLightShadowmap", map);
                cs.setFloat("_ESMExponentAreaLight", fl->m_ESMExponent);
                shadowed = i;
            }
        }
        ++i;
    }
    upload(*m_AreaLightParamsCB, records);
    cs.setBuffer(kernel, "_AreaLights", m_AreaLightParamsCB.get());
    if (shadowed >= 0) {
        cs.setFloat("_ShadowedAreaLightIndex", static_cast<float>(shadowed));
    } else {
        // Past the last record, so the kernel finds no shadowed light.
        cs.setFloat("_ShadowedAreaLightIndex", static_cast<float>(LightManager<FogLight>::Get().size()));
        cs.setTexture(kernel, "_AreaLightShadowmap", engine::Texture2D::white());
    }
}

void VolumetricFog::SetUpFogEllipsoidBuffers(int kernel) {
    engine::ComputeShader& cs = *m_InjectLightingAndDensity;
    const auto included = [](const engine::Ref<FogEllipsoid>& entry) {
        const FogEllipsoid* e = entry.get();
        return e && e->enabled() && e->gameObject().activeSelf();
    };
    const auto& registered = LightManager<FogEllipsoid>::Get();
    const int n = static_cast<int>(std::count_if(registered.begin(), registered.end(), included));
    m_IncludedEllipsoids = n;
    cs.setFloat("_FogEllipsoidsCount", static_cast<float>(n));
    needs(cs, "FOG_ELLIPSOIDS", n > 0);
    if (n == 0) {
        needs(cs, "FOG_ELLIPSOIDS_SHARE_NOISE", false);
        cs.setBuffer(kernel, "_FogEllipsoids", m_DummyCB.get());
        return;
    }
    std::vector<FogEllipsoidParams>& records = sizedRecords(m_FogEllipsoidParams, n);
    int i = 0;
    for (const engine::Ref<FogEllipsoid>& entry : registered) {
        if (!included(entry)) continue;
        const FogEllipsoid& e = *entry;
        FogEllipsoidParams& r = records[static_cast<std::size_t>(i)];
        r.pos = e.transform().position();
        r.radius = e.m_Radius * e.m_Radius;
        r.axis = -e.transform().up();
        r.stretch = 1.0f / e.m_Stretch - 1.0f;
        r.density = e.m_Density;
        r.noiseAmount = e.m_NoiseAmount;
        r.noiseSpeed = e.m_NoiseSpeed;
        r.noiseScale = e.m_NoiseScale;
        r.feather = 1.0f - e.m_Feather;
        r.blend = e.m_Blend == FogEllipsoid::Blend::Additive ? 0.0f : 1.0f;
        ++i;
    }
    // Ellipsoids whose noise moves at one speed and has one scale read it once per cell.
    needs(cs, "FOG_ELLIPSOIDS_SHARE_NOISE", std::all_of(records.begin(), records.end(), [&](const auto& r) {
              return r.noiseSpeed == records[0].noiseSpeed && r.noiseScale == records[0].noiseScale;
          }));
    // The buffer holds one element per registered ellipsoid, possibly more than n; the kernel reads n.
    upload(*m_FogEllipsoidParamsCB, records);
    cs.setBuffer(kernel, "_FogEllipsoids", m_FogEllipsoidParamsCB.get());
}

void VolumetricFog::SetUpDirectionalLight(int kernel) {
    engine::ComputeShader& cs = *m_InjectLightingAndDensity;
    std::vector<float>& color = sized(m_dirLightColor, 3);
    std::vector<float>& dir = sized(m_dirLightDir, 3);
    FogLight* fl = m_DirectionalLight.get();
    needs(cs, "FOG_DIRECTIONAL_LIGHT", fl != nullptr);
    if (!fl) {
        std::fill(color.begin(), color.end(), 0.0f);
        cs.setFloats("_DirLightColor", color);
        return;
    }
    fl->SetUpDirectionalShadowmapForSampling(fl->m_Shadows, cs, kernel);
    const engine::Light& light = *fl->light();
    const engine::Vector3 c = engine::Vector3(light.color) * (light.intensity * fl->m_IntensityMult);
    const engine::Vector3 forward = light.transform().forward();
    for (int k = 0; k < 3; ++k) {
        color[static_cast<std::size_t>(k)] = c[k];
        dir[static_cast<std::size_t>(k)] = forward[k];
    }
    cs.setFloats("_DirLightColor", color);
    cs.setFloats("_DirLightDir", dir);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] thread-group lists

namespace {

// A thread group's piece of the frustum, bounded twice: its groups are long and thin (16 slices deep, 2 rows
// high), so the box around its corners is often much tighter than the sphere.
struct Piece {
    engine::Vector3 centre{0.0f};
    float radius = 0.0f;
    engine::Vector3 lo{0.0f}, hi{0.0f};
};

// A light's reach from its 1 / range^2; no range at all reaches everywhere (as the kernel reads it).
float reachOf(float inverseRangeSquared) {
    return inverseRangeSquared > 0.0f ? 1.0f / std::sqrt(inverseRangeSquared) : 1e14f;
}

float distanceToSegment(const engine::Vector3& p, const engine::Vector3& a, const engine::Vector3& b) {
    const engine::Vector3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float h = len2 > 1e-12f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * h));
}

// Where a record can reach, worked out once a frame for all the groups: within `radius` of the segment a..b
// (a point where a == b) and within the box lo..hi. A piece meeting both is reached; a record of values that
// are not numbers reaches every piece, and the kernel's own test per cell then skips it.
struct Reach {
    engine::Vector3 a{0.0f}, b{0.0f};
    float radius = 0.0f;
    engine::Vector3 lo{0.0f}, hi{0.0f};
};

Reach reachOf(const VolumetricFog::PointLightParams& l) {
    const float reach = reachOf(l.range);
    return {l.pos, l.pos, reach, l.pos - reach, l.pos + reach};
}
Reach reachOf(const VolumetricFog::TubeLightParams& l) {
    const float reach = reachOf(l.range) + l.radius;
    return {l.start, l.end, reach, glm::min(l.start, l.end) - reach, glm::max(l.start, l.end) + reach};
}
Reach reachOf(const VolumetricFog::FogEllipsoidParams& e) {
    // The stretch scales the sphere along its axis by 1 / (stretch + 1). The scenes' mists are flat, so the
    // box around the ellipsoid itself, r sqrt(1 - a_k^2 + along^2 a_k^2) from its centre along world axis k
    // for the unit axis a, is much tighter than the box around its sphere.
    const float along = 1.0f / (e.stretch + 1.0f);
    const float r = std::sqrt(std::max(e.radius, 0.0f));
    const float bound = r * (along > 0.0f ? std::max(1.0f, along) : 1e14f);
    const float axisLength = glm::length(e.axis);
    if (!(along > 0.0f) || !(axisLength > 0.5f)) return {e.pos, e.pos, bound, e.pos - bound, e.pos + bound};
    const engine::Vector3 a = e.axis / axisLength;
    engine::Vector3 extent;
    for (int k = 0; k < 3; ++k)
        extent[k] = r * std::sqrt(std::max(1.0f - a[k] * a[k] + along * along * a[k] * a[k], 0.0f));
    return {e.pos, e.pos, bound, e.pos - extent, e.pos + extent};
}

template <class Record>
std::vector<Reach> reachesOf(const std::vector<Record>& records, int count) {
    std::vector<Reach> reach;
    for (int i = 0; i < count; ++i) reach.push_back(reachOf(records[static_cast<std::size_t>(i)]));
    return reach;
}

bool reaches(const Reach& r, const Piece& p) {
    if (distanceToSegment(p.centre, r.a, r.b) >= r.radius + p.radius) return false;
    for (int k = 0; k < 3; ++k)
        if (p.lo[k] > r.hi[k] || p.hi[k] < r.lo[k]) return false;
    return true;
}

// The indices among `among` (in their order) of the records that reach the piece, appended to `out`.
std::uint32_t listReaching(const std::vector<Reach>& reach, const std::vector<std::uint32_t>& among,
                           const Piece& s, std::vector<std::uint32_t>& out) {
    std::uint32_t listed = 0;
    for (const std::uint32_t i : among)
        if (reaches(reach[i], s)) {
            out.push_back(i);
            ++listed;
        }
    return listed;
}

// A piece around the pieces of a row of groups that no record reaches unless it reaches one of them: its
// box around theirs and its sphere around their spheres. So a row's groups test only the records that reach
// the row, and list exactly what they would list testing every record.
Piece around(std::span<const Piece> pieces) {
    Piece row;
    row.lo = pieces[0].lo;
    row.hi = pieces[0].hi;
    for (const Piece& p : pieces) {
        row.centre += p.centre / float(pieces.size());
        row.lo = glm::min(row.lo, p.lo);
        row.hi = glm::max(row.hi, p.hi);
    }
    for (const Piece& p : pieces)
        row.radius = std::max(row.radius, glm::length(p.centre - row.centre) + p.radius);
    return row;
}

}  // namespace

void VolumetricFog::SetUpThreadGroupLists(int kernel) {
    const Vector3i& res = m_VolumeResolution;
    const Vector3i groups(res.x / m_InjectNumThreads.x, res.y / m_InjectNumThreads.y,
                          res.z / m_InjectNumThreads.z);
    const int points = countOf(m_PointLightParamsCB), tubes = countOf(m_TubeLightParamsCB);
    const int ellipsoids = m_IncludedEllipsoids;
    const std::size_t headers = static_cast<std::size_t>(groups.x) * groups.y * groups.z * 4;
    std::vector<std::uint32_t>& lists = m_ThreadGroupLists;
    lists.assign(headers, 0u);

    // The thread group's piece of the frustum as the kernel lays out its cells: x and y across the
    // viewport, slice coordinate w over the depth with view depth t(w) = n + (1 - n) w^2 of the far distance.
    auto ray = [](int i) {
        return engine::Vector3(frustumRays[4 * i], frustumRays[4 * i + 1], frustumRays[4 * i + 2]);
    };
    const engine::Vector3 r0 = ray(0), r1 = ray(1), r2 = ray(2), r3 = ray(3);
    const engine::Vector3 camera = cam()->transform().position();
    const float n = std::clamp(nearClip() / farClip(), 0.0f, 0.999f);
    auto sliceDepth = [n](float w) { return n + (1.0f - n) * w * w; };
    // The groups' corners, each shared by up to eight groups: a grid of one more point than groups each way.
    m_CornerGrid.clear();
    for (int gz = 0; gz <= groups.z; ++gz) {
        const float t = sliceDepth(float(gz * m_InjectNumThreads.z) / float(res.z));
        for (int gy = 0; gy <= groups.y; ++gy) {
            const float v = float(gy * m_InjectNumThreads.y) / float(res.y);
            for (int gx = 0; gx <= groups.x; ++gx) {
                const float u = float(gx * m_InjectNumThreads.x) / float(res.x);
                m_CornerGrid.push_back(camera + glm::mix(glm::mix(r0, r1, u), glm::mix(r3, r2, u), v) * t);
            }
        }
    }
    const std::vector<Reach> pointReach = reachesOf(m_PointLightParams, points);
    const std::vector<Reach> tubeReach = reachesOf(m_TubeLightParams, tubes);
    const std::vector<Reach> ellipsoidReach = reachesOf(m_FogEllipsoidParams, ellipsoids);
    const auto all = [](const std::vector<Reach>& reach) {
        std::vector<std::uint32_t> indices(reach.size());
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
        return indices;
    };
    const std::vector<std::uint32_t> allPoints = all(pointReach), allTubes = all(tubeReach),
                                     allEllipsoids = all(ellipsoidReach);
    std::vector<Piece> row(static_cast<std::size_t>(groups.x));
    std::vector<std::uint32_t> rowPoints, rowTubes, rowEllipsoids;
    for (int gz = 0; gz < groups.z; ++gz) {
        // A still camera dispatches only its slab's groups; the others need no lists (their headers list
        // nothing).
        if (m_Reuse == Reuse::InPlace && SlabOf(gz) != m_RefreshSlab) continue;
        for (int gy = 0; gy < groups.y; ++gy) {
            for (int gx = 0; gx < groups.x; ++gx) {
                Piece& s = row[static_cast<std::size_t>(gx)];
                s = Piece{};
                std::array<engine::Vector3, 8> corners;
                for (int k = 0; k < 8; ++k) {
                    corners[static_cast<std::size_t>(k)] = m_CornerGrid[GroupCorner(gx, gy, gz, k)];
                    s.centre += corners[static_cast<std::size_t>(k)] * 0.125f;
                }
                s.lo = s.hi = corners[0];
                for (const engine::Vector3& c : corners) {
                    s.radius = std::max(s.radius, glm::length(c - s.centre));
                    s.lo = glm::min(s.lo, c);
                    s.hi = glm::max(s.hi, c);
                }
            }
            const Piece rowPiece = around(row);
            rowPoints.clear();
            rowTubes.clear();
            rowEllipsoids.clear();
            listReaching(pointReach, allPoints, rowPiece, rowPoints);
            listReaching(tubeReach, allTubes, rowPiece, rowTubes);
            listReaching(ellipsoidReach, allEllipsoids, rowPiece, rowEllipsoids);
            for (int gx = 0; gx < groups.x; ++gx) {
                const Piece& s = row[static_cast<std::size_t>(gx)];
                const std::size_t header = 4 * (static_cast<std::size_t>(gz * groups.y + gy) * groups.x + gx);
                lists[header] = static_cast<std::uint32_t>(lists.size());
                lists[header + 1] = listReaching(pointReach, rowPoints, s, lists);
                lists[header + 2] = listReaching(tubeReach, rowTubes, s, lists);
                lists[header + 3] = listReaching(ellipsoidReach, rowEllipsoids, s, lists);
            }
        }
    }
    PlanRefresh();

    // The buffer only grows, so that a frame whose lists are a little longer does not make a new one.
    if (!m_ThreadGroupListsCB || static_cast<std::size_t>(m_ThreadGroupListsCB->count()) < lists.size()) {
        ReleaseComputeBuffer(m_ThreadGroupListsCB);
        m_ThreadGroupListsCB =
            std::make_unique<engine::ComputeBuffer>(static_cast<int>(lists.size() * 5 / 4), 4);
    }
    upload(*m_ThreadGroupListsCB, lists);
    m_InjectLightingAndDensity->setBuffer(kernel, "_FogThreadGroupLists", m_ThreadGroupListsCB.get());
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] reuse over frames

namespace {

engine::Matrix4x4 worldToFrustum(const engine::Vector3& cameraPos, const float rays[16]) {
    // p - camera = t r0 + t u (r1 - r0) + t v (r3 - r0): the far plane's corners are those of a
    // parallelogram, so the rays' bilinear blend is this linear one.
    const engine::Vector3 r0(rays[0], rays[1], rays[2]), r1(rays[4], rays[5], rays[6]),
        r3(rays[12], rays[13], rays[14]);
    const glm::mat3 inverse = glm::inverse(glm::mat3(r0, r1 - r0, r3 - r0));
    engine::Matrix4x4 m(inverse);
    m[3] = engine::Vector4(-(inverse * cameraPos), 1.0f);
    return m;
}

}  // namespace

VolumetricFog::Reuse VolumetricFog::ChooseReuse() {
    engine::Camera& camera = *cam();
    View now;
    now.valid = true;
    now.renderedFrame = engine::Time::renderedFrameCount();
    now.cameraPos = camera.transform().position();
    std::copy(std::begin(frustumRays), std::end(frustumRays), std::begin(now.rays));
    now.fieldOfView = camera.fieldOfView;
    now.aspect = camera.aspectRatio();
    now.nearClip = nearClip();
    now.farClip = farClip();
    const View& last = m_LastView;
    // Cells laid out by another projection, or of a frame other than the one just before, are not this
    // frame's to reuse; nor, after a jump, is the place left behind.
    const bool cut = !last.valid || now.renderedFrame != last.renderedFrame + 1 ||
                     now.fieldOfView != last.fieldOfView || now.aspect != last.aspect ||
                     now.nearClip != last.nearClip || now.farClip != last.farClip ||
                     !(glm::length(now.cameraPos - last.cameraPos) <= kCutDistance);
    const bool still = now.cameraPos == last.cameraPos &&
                       std::equal(std::begin(now.rays), std::end(now.rays), std::begin(last.rays));
    const Reuse reuse = cut ? Reuse::Cut : still ? Reuse::InPlace : Reuse::Reprojected;
    if (reuse == Reuse::Reprojected) m_WorldToHistoryFrustum = worldToFrustum(last.cameraPos, last.rays);
    m_LastView = now;
    m_RefreshSlab = (m_RefreshSlab + 1) % kRefreshPeriod;
    return reuse;
}

std::size_t VolumetricFog::GroupCorner(int gx, int gy, int gz, int k) const {
    const std::size_t across = static_cast<std::size_t>(m_VolumeResolution.x / m_InjectNumThreads.x) + 1;
    const std::size_t up = static_cast<std::size_t>(m_VolumeResolution.y / m_InjectNumThreads.y) + 1;
    return (static_cast<std::size_t>(gz + k / 4) * up + static_cast<std::size_t>(gy + (k / 2) % 2)) * across +
           static_cast<std::size_t>(gx + k % 2);
}

int VolumetricFog::SlabOf(int groupZ) const {
    return groupZ * kRefreshPeriod / std::max(m_VolumeResolution.z / m_InjectNumThreads.z, 1);
}

int VolumetricFog::ScatterFirstSlice() const {
    if (m_Reuse != Reuse::InPlace) return 0;
    const int groupsZ = m_VolumeResolution.z / m_InjectNumThreads.z;
    for (int gz = 0; gz < groupsZ; ++gz)
        if (SlabOf(gz) == m_RefreshSlab) return gz * m_InjectNumThreads.z;
    return m_VolumeResolution.z;
}

void VolumetricFog::PlanRefresh() {
    const Vector3i& res = m_VolumeResolution;
    const Vector3i groups(res.x / m_InjectNumThreads.x, res.y / m_InjectNumThreads.y,
                          res.z / m_InjectNumThreads.z);
    const std::size_t count = static_cast<std::size_t>(groups.x) * groups.y * groups.z;
    const float n = std::clamp(nearClip() / farClip(), 0.0f, 0.999f);
    // A group last frame's light volume holds whole, all eight corners within it, give or take half a light
    // cell (the filtered read holds the outer cells' values out to the edge): the piece is convex, and so is
    // the volume.
    const Vector3i light = LightVolumeResolution();
    const engine::Vector3 margin = 0.5f / engine::Vector3(light.x, light.y, light.z);
    const auto pointHeld = [&](const engine::Vector3& p) {
        const engine::Vector4 q = m_WorldToHistoryFrustum * engine::Vector4(p, 1.0f);
        if (!(q.x > 0.0f)) return false;
        // The slice coordinate, negative in front of last frame's near distance.
        const float s = (q.x - n) / (1.0f - n);
        const engine::Vector3 uvw(q.y / q.x, q.z / q.x, std::copysign(std::sqrt(std::abs(s)), s));
        for (int c = 0; c < 3; ++c)
            if (!(uvw[c] >= -margin[c] && uvw[c] <= 1.0f + margin[c])) return false;
        return true;
    };
    std::vector<std::uint8_t>& held = m_CornerHeld;
    held.assign(m_CornerGrid.size(), 0);
    if (m_Reuse == Reuse::Reprojected)
        for (std::size_t i = 0; i < m_CornerGrid.size(); ++i) held[i] = pointHeld(m_CornerGrid[i]);
    const std::size_t layer = static_cast<std::size_t>(groups.x) * groups.y;
    const auto heldLastFrame = [&](std::size_t group) {
        const int gx = static_cast<int>(group % static_cast<std::size_t>(groups.x));
        const int gy =
            static_cast<int>(group / static_cast<std::size_t>(groups.x) % static_cast<std::size_t>(groups.y));
        const int gz = static_cast<int>(group / layer);
        for (int k = 0; k < 8; ++k)
            if (!held[GroupCorner(gx, gy, gz, k)]) return false;
        return true;
    };
    const auto inSlab = [&](std::size_t g) { return SlabOf(static_cast<int>(g / layer)) == m_RefreshSlab; };
    m_LightRefreshed.assign(count, 0);
    for (std::size_t g = 0; g < count; ++g)
        m_LightRefreshed[g] =
            m_Reuse == Reuse::Cut || inSlab(g) || (m_Reuse == Reuse::Reprojected && !heldLastFrame(g));
    // A still camera's inject cells filter their light from the light cells around them across the view,
    // which in their slab are all refreshed with them (along the depth the cells meet the light cells'
    // centres, so no other slab's light reaches them).
    const auto injectRefreshed = [&](std::size_t g) { return m_Reuse != Reuse::InPlace || inSlab(g); };

    // The runs, after the lists: the light groups refreshed and carried over, the inject kernel's groups
    // without ellipsoids and with them.
    std::vector<std::uint32_t>& lists = m_ThreadGroupLists;
    const auto run = [&](GroupRun& r, const auto& includes) {
        r.at = static_cast<int>(lists.size());
        for (std::size_t g = 0; g < count; ++g)
            if (includes(g)) lists.push_back(static_cast<std::uint32_t>(g));
        r.count = static_cast<int>(lists.size()) - r.at;
    };
    run(m_LightGroups, [&](std::size_t g) { return m_LightRefreshed[g] != 0; });
    run(m_ReprojectedGroups,
        [&](std::size_t g) { return m_Reuse == Reuse::Reprojected && !m_LightRefreshed[g]; });
    run(m_GroupsWithoutEllipsoids,
        [&](std::size_t g) { return injectRefreshed(g) && lists[4 * g + 3] == 0; });
    run(m_GroupsWithEllipsoids, [&](std::size_t g) { return injectRefreshed(g) && lists[4 * g + 3] != 0; });
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] resources

void VolumetricFog::InitResources() {
    InitVolume(m_VolumeInject);
    InitVolume(m_VolumeScatter);
    InitVolume(m_VolumeLight, LightVolumeResolution());

    int points = 0, tubes = 0, areas = 0;
    for (const engine::Ref<FogLight>& entry : LightManager<FogLight>::Get()) {
        FogLight* fl = entry.get();
        if (!fl || !fl->isOn()) continue;
        switch (fl->type()) {
            case LightOverride::Type::Point:
                ++points;
                break;
            case LightOverride::Type::Tube:
                ++tubes;
                break;
            case LightOverride::Type::Area:
                ++areas;
                break;
            default:
                break;
        }
    }
    CreateBuffer(m_PointLightParamsCB, points, kPointLightStride);
    CreateBuffer(m_TubeLightParamsCB, tubes, kTubeLightStride);
    CreateBuffer(m_TubeLightShadowPlaneParamsCB, tubes, kTubeLightShadowPlaneStride);
    CreateBuffer(m_AreaLightParamsCB, areas, kAreaLightStride);
    CreateBuffer(m_FogEllipsoidParamsCB, static_cast<int>(LightManager<FogEllipsoid>::Get().size()),
                 kFogEllipsoidStride);
    CreateBuffer(m_DummyCB, 1, 4);
}

VolumetricFog::Vector3i VolumetricFog::LightVolumeResolution() const {
    return Vector3i(m_VolumeResolution.x / 2, m_VolumeResolution.y / 2, m_VolumeResolution.z);
}

void VolumetricFog::InitVolume(std::unique_ptr<engine::RenderTexture>& volume) {
    InitVolume(volume, m_VolumeResolution);
}

void VolumetricFog::InitVolume(std::unique_ptr<engine::RenderTexture>& volume, const Vector3i& resolution) {
    if (volume) return;
    engine::RenderTextureDescriptor d;
    d.width = resolution.x;
    d.height = resolution.y;
    d.volumeDepth = resolution.z;
    d.dimension = engine::TextureDimension::Tex3D;
    d.colorFormat = engine::TextureFormat::RGBA16F;
    d.depthBufferBits = 0;
    d.enableRandomWrite = true;
    volume = std::make_unique<engine::RenderTexture>(d);
    volume->setHideFlags(engine::HideFlags::HideAndDontSave);
    // Sampled across the screen's edges and the first and last slices: clamped, or the far side bleeds in.
    volume->setWrapMode(engine::WrapMode::Clamp);
    volume->setFilterMode(engine::FilterMode::Bilinear);
    volume->create();
}

void VolumetricFog::CreateBuffer(std::unique_ptr<engine::ComputeBuffer>& buffer, int count, int stride) {
    if (buffer && buffer->count() == count) return;
    ReleaseComputeBuffer(buffer);
    if (count < 1) return;
    buffer = std::make_unique<engine::ComputeBuffer>(count, stride);
}

void VolumetricFog::ReleaseComputeBuffer(std::unique_ptr<engine::ComputeBuffer>& buffer) {
    if (!buffer) return;
    buffer->release();
    buffer.reset();
}

void VolumetricFog::Cleanup() {
    m_VolumeInject.reset();
    m_LastView.valid = false;
    m_VolumeScatter.reset();
    m_VolumeLight.reset();
    m_VolumeLightHistory.reset();
    ReleaseComputeBuffer(m_PointLightParamsCB);
    ReleaseComputeBuffer(m_TubeLightParamsCB);
    ReleaseComputeBuffer(m_TubeLightShadowPlaneParamsCB);
    ReleaseComputeBuffer(m_AreaLightParamsCB);
    ReleaseComputeBuffer(m_FogEllipsoidParamsCB);
    ReleaseComputeBuffer(m_DummyCB);
    ReleaseComputeBuffer(m_ThreadGroupListsCB);
}

void VolumetricFog::describe(engine::Describe<VolumetricFog>& d) {
    d.field("m_DebugShader", &VolumetricFog::m_DebugShader);
    d.field("m_InjectLightingAndDensity", &VolumetricFog::m_InjectLightingAndDensity);
    d.field("m_Scatter", &VolumetricFog::m_Scatter);
    d.field("m_ApplyToOpaqueShader", &VolumetricFog::m_ApplyToOpaqueShader);
    d.field("m_Noise", &VolumetricFog::m_Noise);
    d.field("m_Debug", &VolumetricFog::m_Debug);
    d.field("m_Z", &VolumetricFog::m_Z).min(0).max(1);
    MinValueAttribute(0.1f).annotate(d.field("m_NearClip", &VolumetricFog::m_NearClip));
    MinValueAttribute(0.1f)
        .annotate(d.field("m_FarClipMax", &VolumetricFog::m_FarClipMax))
        .max(engine::bounds::kFarthest);
    // A negative density or height exponent would make the fog give light rather than take it.
    d.field("m_GlobalDensityMult", &VolumetricFog::m_GlobalDensityMult).min(0);
    d.field("m_Density", &VolumetricFog::m_GlobalDensityMult).min(0);  // the field's former key
    d.field("m_ConstantFog", &VolumetricFog::m_ConstantFog).min(0);
    d.field("m_HeightFogAmount", &VolumetricFog::m_HeightFogAmount).min(0);
    d.field("m_HeightFogExponent", &VolumetricFog::m_HeightFogExponent).min(0);
    d.field("m_HeightFogOffset", &VolumetricFog::m_HeightFogOffset);
    d.field("m_NoiseFogAmount", &VolumetricFog::m_NoiseFogAmount).min(0).max(1);
    d.field("m_NoiseFogScale", &VolumetricFog::m_NoiseFogScale);
    d.field("m_Wind", &VolumetricFog::m_Wind);
    // At 1 the phase function has no finite peak.
    d.field("m_Anisotropy", &VolumetricFog::m_Anisotropy).min(0).max(0.999);
    d.field("m_GlobalIntensityMult", &VolumetricFog::m_GlobalIntensityMult)
        .min(0)
        .max(engine::bounds::kStrongestIntensity);
    d.field("m_Intensity", &VolumetricFog::m_GlobalIntensityMult)  // the field's former key
        .min(0)
        .max(engine::bounds::kStrongestIntensity);
    MinValueAttribute(0)
        .annotate(d.field("m_AmbientLightIntensity", &VolumetricFog::m_AmbientLightIntensity))
        .max(engine::bounds::kStrongestIntensity);
    d.field("m_AmbientLightColor", &VolumetricFog::m_AmbientLightColor)
        .min(0)
        .max(engine::bounds::kBrightestChannel);
}
