// AreaLight: the shadow map, rendered once per rendered frame by a hidden camera, and its blurred
// exponential form for the fog (see AreaLight.h).
#include <algorithm>
#include <bit>

#include "AreaLight/Scripts/AreaLight.h"
#include "VolumetricFog/Scripts/FogLight.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/services.h"
#include "engine/core/transform.h"
#include "engine/render/graphics.h"
#include "engine/render/system_info.h"

using namespace engine;

namespace {

constexpr int kPassDepthToESM = 0;
constexpr int kPassHalve = 1;
constexpr int kPassBlurFirst = 2;
constexpr int kPassBlurSecond = 3;

std::int64_t renderedFrame() {
    return static_cast<std::int64_t>(Time::renderedFrameCount());
}

// Null when the device cannot make it: larger than its largest texture is said here, in one line naming
// the light, and any other failure by the texture itself.
RenderTexture* takeTemporary(const AreaLight& light, int size, TextureFormat format, int depthBits,
                             const char* name) {
    const int largest = SystemInfo::maxTextureSize();
    if (size < 1 || (largest > 0 && size > largest)) {
        Log::error("AreaLight '" + light.gameObject().name() + "': no " + name + " of " +
                   std::to_string(size) + " x " + std::to_string(size) + " (the device makes at most " +
                   std::to_string(largest) + "); the light is unshadowed");
        return nullptr;
    }
    RenderTexture* rt = RenderTexture::getTemporary(size, size, depthBits, format);
    if (!rt) return nullptr;
    rt->setName(name);
    rt->setFilterMode(FilterMode::Bilinear);
    rt->setWrapMode(WrapMode::Clamp);
    return rt;
}

// The largest power of two the device can make, so that a doubled depth map never asks for more.
int largestTextureSize() {
    const int max = SystemInfo::maxTextureSize();
    return max > 0 ? static_cast<int>(std::bit_floor(static_cast<unsigned>(max))) : 1 << 30;
}

}  // namespace

bool AreaLight::InsideShadowmapCameraRender() const {
    return insideShadowmapCameraRender();
}

// ---------------------------------------------------------------------------------------------------------
// Depth shadow map

void AreaLight::UpdateShadowmap(int res) {
    if (m_Shadowmap && m_ShadowmapRenderTime == renderedFrame()) return;

    if (!m_ShadowmapCamera) {
        if (!m_ShadowmapShader) {
            Log::error("AreaLight's shadowmap shader not assigned.");
            return;
        }
        GameObject& object = gameObject().scene().createObject("Shadowmap Camera", &transform());
        Camera& camera = object.addComponent<Camera>();
        camera.setEnabled(false);  // renders only when told to
        camera.clearFlags = CameraClearFlags::SolidColor;
        camera.renderingPath = RenderingPath::Forward;
        camera.backgroundColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
        m_ShadowmapCamera = Ref<Camera>(&camera);
        m_ShadowmapCameraTransform = Ref<Transform>(&object.transform());
        m_ShadowmapCameraTransform->setLocalRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    }

    Camera& camera = *m_ShadowmapCamera;
    if (m_Angle != 0.0f) {
        const float n = GetNearToCenter();
        camera.orthographic = false;
        m_ShadowmapCameraTransform->setLocalPosition(Vector3(0.0f, 0.0f, -n));
        camera.nearClipPlane = n;
        camera.farClipPlane = n + m_Size.z;
        camera.fieldOfView = m_Angle;
    } else {
        camera.orthographic = true;
        m_ShadowmapCameraTransform->setLocalPosition(Vector3(0.0f));
        camera.nearClipPlane = 0.0f;
        camera.farClipPlane = m_Size.z;
        camera.orthographicSize = m_Size.y * 0.5f;
    }
    camera.aspect = m_Size.x / m_Size.y;

    // The map of an earlier frame is kept while the light, the casters it sees and its size stay as they
    // were: drawing it again would give the same depths.
    camera.cullingMask = m_ShadowCullingMask;
    if (m_Shadowmap && m_Shadowmap->width() == res && camera.contents() == m_ShadowmapContents) {
        m_ShadowmapRenderTime = renderedFrame();
        return;
    }

    ReleaseTemporary(m_Shadowmap);
    RenderTexture* shadowmap = takeTemporary(*this, res, TextureFormat::Shadowmap, 24, "AreaLight Shadowmap");
    if (!shadowmap) return;
    // Both the light's shader and the blur read depths themselves (blocker search, exponential warp).
    shadowmap->setShadowSamplingMode(ShadowSamplingMode::RawDepth);
    m_Shadowmap = Ref<RenderTexture>(shadowmap);
    camera.setTargetTexture(shadowmap);
    m_ShadowmapContents = camera.contents();

    camera.cullingMask = 0;  // an empty render: clears the target
    camera.render();
    camera.cullingMask = m_ShadowCullingMask;

    const bool invertCulling = Immediate::invertCulling();
    Immediate::setInvertCulling(false);
    camera.renderWithShader(m_ShadowmapShader.get(), "RenderType");
    Immediate::setInvertCulling(invertCulling);

    m_ShadowmapRenderTime = renderedFrame();
    ++m_ShadowmapDrawings;
}

bool AreaLight::SetUpShadowmapForSampling(CommandBuffer& buf) {
    const float R = static_cast<float>(m_ShadowmapRes);
    const float s = R / 2048.0f;

    UpdateShadowmap(static_cast<int>(m_ShadowmapRes));
    if (!m_Shadowmap) return false;

    static const int kShadowmap = Shader::propertyToID("_Shadowmap"),
                     kDummy = Shader::propertyToID("_ShadowmapDummy"),
                     kProjection = Shader::propertyToID("_ShadowProjectionMatrix"),
                     kReceiverWidth = Shader::propertyToID("_ShadowReceiverWidth"),
                     kReceiverDistanceScale = Shader::propertyToID("_ShadowReceiverDistanceScale"),
                     kLightWidth = Shader::propertyToID("_ShadowLightWidth"),
                     kBias = Shader::propertyToID("_ShadowBias");
    buf.setGlobalTexture(kShadowmap, m_Shadowmap.get());
    InitShadowmapDummy();
    m_ProxyMaterial->setTexture(kDummy, m_ShadowmapDummy.get());
    buf.setGlobalMatrix(kProjection, GetProjectionMatrix(false));
    buf.setGlobalFloat(kReceiverWidth, m_ReceiverSearchDistance * s / R);
    buf.setGlobalFloat(kReceiverDistanceScale, m_ReceiverDistanceScale * 0.5f / 10.0f);
    buf.setGlobalVector(kLightWidth, Vector4(s * m_LightNearSize / R, s * m_LightFarSize / R, 0.0f, 0.0f));
    buf.setGlobalFloat(kBias, m_ShadowBias);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Blurred exponential shadow map

RenderTexture* AreaLight::GetBlurredShadowmap() {
    UpdateBlurredShadowmap();
    return m_BlurredShadowmap.get();
}

void AreaLight::UpdateBlurredShadowmap() {
    if (m_BlurredShadowmap && m_BlurredShadowmapRenderTime == renderedFrame()) return;

    InitFogLight();
    const FogLight& fogLight = *m_FogLight;

    // Shared with the light's own lighting when that is on; otherwise the fog's map is made from a depth
    // map of twice the light's size, as large as the device allows.
    int R = static_cast<int>(m_ShadowmapRes);
    if (!(isActiveAndEnabled() && m_Shadows)) R = std::min(2 * R, largestTextureSize());
    const int w = std::min(static_cast<int>(fogLight.m_ShadowmapRes), R / 2);
    // A depth map of one texel halves to nothing: no chain, and the fog sees no shadow for this light.
    if (w < 1) return;

    UpdateShadowmap(R);

    // Made again only from a new depth map or with new settings; otherwise the kept one is this frame's.
    const Vector4 zParams = GetZParams();
    const BlurredShadowmapSource source{
        m_ShadowmapDrawings, R,      w, fogLight.m_ESMExponent, fogLight.m_BlurIterations,
        fogLight.m_BlurSize, zParams};
    if (m_BlurredShadowmap && m_Shadowmap && source == m_BlurredShadowmapSource) {
        m_BlurredShadowmapRenderTime = renderedFrame();
        return;
    }

    RenderTexture* previousTarget = Graphics::activeRenderTarget();
    ReleaseTemporary(m_BlurredShadowmap);
    InitMaterial(m_BlurShadowmapMaterial, m_BlurShadowmapShader.get());
    // Without the blur shader or a depth map there is nothing to make this frame; the fog then sees no
    // shadow for this light.
    if (!m_BlurShadowmapMaterial || !m_Shadowmap) return;

    static const int kTexelSize = Shader::propertyToID("_TexelSize"),
                     kShadowmap = Shader::propertyToID("_Shadowmap"),
                     kDummy = Shader::propertyToID("_ShadowmapDummy"),
                     kZParams = Shader::propertyToID("_ZParams"),
                     kESMExponent = Shader::propertyToID("_ESMExponent"),
                     kMainTexTexelSize = Shader::propertyToID("_MainTex_TexelSize"),
                     kBlurSize = Shader::propertyToID("_BlurSize");
    Material& blur = *m_BlurShadowmapMaterial;

    const int steps = std::bit_width(static_cast<unsigned>(R / w)) - 1;  // log2, truncated
    if (temp.size() != static_cast<std::size_t>(steps)) temp = std::vector<Ref<RenderTexture>>(steps);

    for (int i = 0; i < steps; ++i) {
        R /= 2;
        temp[i] = Ref<RenderTexture>(
            takeTemporary(*this, R, TextureFormat::RG16F, 0, "AreaLight Shadow Downsample"));
        if (!temp[i]) {
            // Without every level there is no map for the fog this frame; the levels made go back.
            for (int made = 0; made < i; ++made) RenderTexture::releaseTemporary(temp[made].get());
            Graphics::setRenderTarget(previousTarget);
            return;
        }
        blur.setVector(kTexelSize, Vector4(0.5f / R, 0.5f / R, 0.0f, 0.0f));
        if (i == 0) {
            blur.setTexture(kShadowmap, m_Shadowmap.get());
            InitShadowmapDummy();
            blur.setTexture(kDummy, m_ShadowmapDummy.get());
            blur.setVector(kZParams, zParams);
            blur.setFloat(kESMExponent, fogLight.m_ESMExponent);
            Blur(m_Shadowmap.get(), temp[0].get(), kPassDepthToESM);
        } else {
            Blur(temp[i - 1].get(), temp[i].get(), kPassHalve);
        }
    }
    // The levels above the last go back at once; temp keeps naming them, as the chain of this update.
    for (int i = 0; i + 1 < steps; ++i) RenderTexture::releaseTemporary(temp[i].get());
    m_BlurredShadowmap = temp[steps - 1];

    if (fogLight.m_BlurIterations >= 1) {
        Ref<RenderTexture> scratch(takeTemporary(*this, w, TextureFormat::RG16F, 0, "AreaLight Shadow Blur"));
        // Without the scratch map the fog gets the map unblurred.
        const int iterations = scratch ? fogLight.m_BlurIterations : 0;
        blur.setVector(kMainTexTexelSize, Vector4(1.0f / w, 1.0f / w, 0.0f, 0.0f));
        float b = fogLight.m_BlurSize;
        for (int i = 0; i < iterations; ++i) {
            blur.setFloat(kBlurSize, b);
            Blur(m_BlurredShadowmap.get(), scratch.get(), kPassBlurFirst);
            Blur(scratch.get(), m_BlurredShadowmap.get(), kPassBlurSecond);
            b *= 1.2f;
        }
        ReleaseTemporary(scratch);
    }

    Graphics::setRenderTarget(previousTarget);
    m_BlurredShadowmapRenderTime = renderedFrame();
    m_BlurredShadowmapSource = source;
}

void AreaLight::Blur(RenderTexture* src, RenderTexture* dst, int pass) {
    static const int kMainTex = Shader::propertyToID("_MainTex");
    Graphics::setRenderTarget(dst);
    m_BlurShadowmapMaterial->setTexture(kMainTex, src);
    m_BlurShadowmapMaterial->setPass(pass);
    RenderQuad();
}

void AreaLight::RenderQuad() {
    // v is 0 along the top edge (y = 1) and 1 along the bottom; the blur's vertex stage accounts for it.
    Immediate::begin(Immediate::Mode::Quads);
    Immediate::texCoord2(0.0f, 0.0f);
    Immediate::vertex3(-1.0f, 1.0f, 0.0f);
    Immediate::texCoord2(0.0f, 1.0f);
    Immediate::vertex3(-1.0f, -1.0f, 0.0f);
    Immediate::texCoord2(1.0f, 1.0f);
    Immediate::vertex3(1.0f, -1.0f, 0.0f);
    Immediate::texCoord2(1.0f, 0.0f);
    Immediate::vertex3(1.0f, 1.0f, 0.0f);
    Immediate::end();
}

Vector4 AreaLight::GetZParams() const {
    const float n = GetNearToCenter();
    const float f = n + m_Size.z;
    return Vector4(n / (n - f), (n + f) / (n - f), 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------------------------
// Resources made on first need

void AreaLight::InitMaterial(std::unique_ptr<Material>& material, Shader* shader) {
    if (material) return;
    if (!shader) {
        Log::error("Missing shader");
        return;
    }
    material = std::make_unique<Material>(shader);
    material->setHideFlags(HideFlags::HideAndDontSave);
}

void AreaLight::InitShadowmapDummy() {
    if (m_ShadowmapDummy) return;
    m_ShadowmapDummy = std::make_unique<Texture2D>(1, 1, TextureFormat::A8, false, true);
    m_ShadowmapDummy->setHideFlags(HideFlags::HideAndDontSave);
    m_ShadowmapDummy->setFilterMode(FilterMode::Point);
    m_ShadowmapDummy->setPixel(0, 0, Color(0.0f));
    m_ShadowmapDummy->apply(false, true);
}

void AreaLight::InitFogLight() {
    if (!m_FogLight) m_FogLight = Ref<FogLight>(gameObject().getComponent<FogLight>());
    m_FogLight.setFieldName("m_FogLight");
}

// Not left to the end of the process: the maps go back to the pool (a temporary still lent is never reused
// or freed), and the shadow camera, the blur material and the dummy texture go with the light that made
// them, also when only the component is destroyed.
void AreaLight::ReleaseShadowResources() {
    if (m_ShadowmapCamera) engine::destroy(m_ShadowmapCamera->gameObject());
    ReleaseTemporary(m_Shadowmap);
    ReleaseTemporary(m_BlurredShadowmap);
    m_BlurShadowmapMaterial.reset();
    m_ShadowmapDummy.reset();
}
