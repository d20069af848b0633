/*
 * Keeps a capsule mesh in step with the light's fields and records the light's draw for the
 * current camera. The enable, start, update and render callbacks go through Init(), which builds
 * the material and mesh once. UpdateMeshesAndBounds() then clamps the fields and reshapes the
 * mesh, whose bounds decide when the object is rendered. That rendering calls
 * onWillRenderObject(), which fills the camera's buffer with the light's globals, its shadow
 * planes and the proxy draw.
 */
#include "TubeLight/Scripts/TubeLight.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/services.h"
#include "engine/core/transform.h"
#include "engine/render/color.h"
#include "engine/render/command_buffer.h"
#include "engine/render/physical_bounds.h"
#include "engine/render/texture.h"

using namespace engine;

namespace {

// At least 0; not-a-number becomes 0 as well.
float atLeastZero(float v) {
    // A comparison with not-a-number is false, so it takes the second branch; std::max(v, 0.0f)
    // would return it unchanged.
    return v > 0.0f ? v : 0.0f;
}

}  // namespace

TubeLight::TubeLight()
    : m_Sphere(Mesh::enclosingSphere()),
      m_Capsule(Mesh::primitive(PrimitiveType::Capsule)),
      m_ProxyShader(Shader::find(kProxyShaderName)) {}

TubeLight::~TubeLight() = default;

void TubeLight::describe(Describe<TubeLight>& d) {
    // The sizes and the intensity are clamped to 0 when used, so only their ceilings are refused here.
    d.field("m_Intensity", &TubeLight::m_Intensity).max(bounds::kStrongestIntensity);
    // UpdateMeshesAndBounds() does not clamp the colour, so its floor is declared here, unlike
    // that of the sizes.
    d.field("m_Color", &TubeLight::m_Color).min(0).max(bounds::kBrightestChannel);
    d.field("m_Range", &TubeLight::m_Range).max(bounds::kFarthest);
    d.field("m_Radius", &TubeLight::m_Radius).max(bounds::kFarthest);
    d.field("m_Length", &TubeLight::m_Length).max(bounds::kFarthest);
    d.field("m_RenderSource", &TubeLight::m_RenderSource);
    d.field("m_ShadowPlanes", &TubeLight::m_ShadowPlanes);
    // The assets that come with the component; scenes may only take them away (null).
    d.field("m_Sphere", &TubeLight::m_Sphere);
    d.field("m_Capsule", &TubeLight::m_Capsule);
    d.field("m_ProxyShader", &TubeLight::m_ProxyShader);
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle

void TubeLight::onEnable() {
    if (Init()) UpdateMeshesAndBounds();
}

void TubeLight::start() {
    if (Init()) UpdateMeshesAndBounds();
}

// While playing, the recorded buffers are emptied on each update, and SetUpCommandBuffer() records
// them again when the object is next rendered for a camera.
void TubeLight::update() {
    if (!Init()) return;
    UpdateMeshesAndBounds();
    if (Application::isPlaying()) m_Cameras.clearAll();
}

// Disabling only empties the buffers while playing, and detaches them otherwise; onDestroy()
// detaches them in both cases.
void TubeLight::onDisable() {
    if (Application::isPlaying())
        m_Cameras.clearAll();
    else
        Cleanup();
}

void TubeLight::onDestroy() {
    m_ProxyMaterial.reset();
    m_SourceMesh.reset();
    Cleanup();
}

void TubeLight::onWillRenderObject() {
    if (InsideShadowmapCameraRender()) return;
    if (!Init()) return;
    static const int kEmissionColor = Shader::propertyToID("_EmissionColor");
    // The glow follows the square root of the intensity: 0.25 multiplies the colour by 1, and 4
    // multiplies it by 4.
    m_props.setColor(kEmissionColor, m_Color * std::sqrt(m_Intensity) * 2.0f);
    m_SourceRenderer->setPropertyBlock(m_props);
    SetUpCommandBuffer();
}

// ---------------------------------------------------------------------------------------------------------
// Initialisation, source mesh and bounds

bool TubeLight::Init() {
    // With an asset missing this returns false before anything is created, so the callers do
    // nothing and try again at their next call.
    if (m_Initialized) return true;
    if (!m_ProxyShader || !m_Sphere || !m_Capsule) return false;

    m_ProxyMaterial = std::make_unique<Material>(m_ProxyShader.get());
    m_ProxyMaterial->setHideFlags(HideFlags::HideAndDontSave);

    // A private copy, because its vertices are rewritten; m_Capsule stays untouched as the
    // template.
    m_SourceMesh = m_Capsule->clone();
    m_SourceMesh->setHideFlags(HideFlags::HideAndDontSave);
    Ref<MeshFilter> filter(gameObject().getComponent<MeshFilter>());
    filter.setFieldName("MeshFilter");
    filter->setSharedMesh(m_SourceMesh.get());

    m_SourceRenderer = Ref<MeshRenderer>(gameObject().getComponent<MeshRenderer>());
    m_SourceRenderer.setFieldName("m_SourceRenderer");
    m_SourceRenderer->setEnabled(true);

    m_SourceTransform = Ref<Transform>(&transform());
    m_Initialized = true;
    return true;
}

// Gives the bounds in mesh units, to be undone by the object's scale. For a shown tube of range
// 10, radius 0.3 and length 0 it is 10.3 * 1.02 / 0.3 = 35.02; half of that at scale 0.6 is
// 10.506, just beyond the lit 10.3.
float TubeLight::proxyFactor() const {
    const float r = std::max(m_Radius, kMinRadius);
    return (m_Range + m_Radius + m_Length * 0.5f) * 1.02f / r;
}

void TubeLight::UpdateMeshesAndBounds() {
    // The clamped values are written back to the fields before the scale, vertices and bounds are
    // computed from them.
    m_Range = atLeastZero(m_Range);
    m_Radius = atLeastZero(m_Radius);
    m_Length = atLeastZero(m_Length);
    m_Intensity = atLeastZero(m_Intensity);

    const bool shown = renderSource();
    const Vector3 S(shown ? 2.0f * m_Radius : 1.0f);
    const Vector3 scaleDelta = m_SourceTransform->localScale() - S;
    // The vertices are rewritten only on a change. While the tube is shown, S follows the radius,
    // so a new radius appears here as a scale difference; 1e-10 is a squared distance, so the
    // tolerance is 1e-5.
    if (glm::dot(scaleDelta, scaleDelta) >= 1e-10f || m_Length != m_LastLength) {
        m_LastLength = m_Length;
        // Starts from the template each time, since shifting the already shifted vertices would
        // add up.
        std::vector<Vector3> positions = m_Capsule->vertices();
        if (shown) {
            // Halves pushed apart so the end caps sit at +-L/2 once scaled by 2r; for L = 0 they meet.
            const float offset = m_Length * 0.25f / m_Radius - 0.5f;
            // For length 2 and radius 0.25 the offset is 1.5: a cap centre moves from 0.5 to 2,
            // and the scale of 0.5 puts it at 1, half the length.
            for (Vector3& v : positions) v.y += v.y >= 0.0f ? offset : -offset;
        } else {
            // Collapsed to a point but kept, so the engine keeps preparing the light for its cameras.
            std::fill(positions.begin(), positions.end(), Vector3(0.0001f));
        }
        m_SourceMesh->setVertices(positions);
    }
    // Replaces whatever scale the object was given, as the light's size comes from its fields
    // alone.
    m_SourceTransform->setLocalScale(S);
    // Set on every update, because the range can change without the vertices being rewritten.
    m_SourceMesh->setBounds({Vector3(0.0f), Vector3(proxyFactor() * 0.5f)});
}

// ---------------------------------------------------------------------------------------------------------
// Camera buffers

bool TubeLight::InsideShadowmapCameraRender() const {
    return insideShadowmapCameraRender();
}

void TubeLight::SetUpCommandBuffer() {
    Camera* cam = Camera::current();
    if (!cam) return;
    CommandBuffer& buf = m_Cameras.acquire(*cam, gameObject().name(), kCameraEvent);

    static const int kLightPos = Shader::propertyToID("_LightPos"),
                     kLightAxis = Shader::propertyToID("_LightAxis"),
                     kLightAsQuad = Shader::propertyToID("_LightAsQuad"),
                     kLightRadius = Shader::propertyToID("_LightRadius"),
                     kLightLength = Shader::propertyToID("_LightLength"),
                     kLightColor = Shader::propertyToID("_LightColor");

    const Transform& t = transform();
    const Vector3 U = t.up();
    const float R = m_Range;
    // The position is the segment's lower end, from which the axis and length give the rest. At
    // the origin, with up (0, 1, 0), length 4 and range 10, this is (0, -2, 0, 0.01).
    buf.setGlobalVector(kLightPos, Vector4(t.position() - U * 0.5f * m_Length, 1.0f / (R * R)));
    buf.setGlobalVector(kLightAxis, Vector4(U, 0.0f));
    buf.setGlobalFloat(kLightAsQuad, 0.0f);
    buf.setGlobalFloat(kLightRadius, m_Radius);
    buf.setGlobalFloat(kLightLength, m_Length);
    buf.setGlobalColor(kLightColor, GetColor());
    SetShadowPlaneVectors(buf);

    // The proxy sphere reaches R + r from the segment's centre in the light's frame, whatever the object's
    // scale; the shader moves its halves out to the segment's ends, so that it covers the capsule the light
    // reaches rather than the whole sphere around it.
    const Matrix4x4 proxy =
        glm::scale(glm::translate(Matrix4x4(1.0f), t.position()) * glm::mat4_cast(t.rotation()),
                   Vector3(2.0f * (m_Range + m_Radius)));
    // Must follow the globals above: the buffer runs in order, and other lights set the same
    // globals.
    buf.drawMesh(m_Sphere.get(), proxy, m_ProxyMaterial.get(), 0, 0);
}

void TubeLight::SetShadowPlaneVectors(CommandBuffer& buf) {
    static const int kPlane0 = Shader::propertyToID("_ShadowPlane0"),
                     kFeather0 = Shader::propertyToID("_ShadowPlaneFeather0"),
                     kPlane1 = Shader::propertyToID("_ShadowPlane1"),
                     kFeather1 = Shader::propertyToID("_ShadowPlaneFeather1");
    // The result holds maxPlanes entries, so both indices below are valid; a larger maxPlanes
    // would need more shader properties here.
    const std::vector<TubeLightShadowPlane::Params>& p = GetShadowPlaneParams(sppArr);
    buf.setGlobalVector(kPlane0, p[0].plane);
    buf.setGlobalFloat(kFeather0, p[0].feather);
    buf.setGlobalVector(kPlane1, p[1].plane);
    buf.setGlobalFloat(kFeather1, p[1].feather);
}

std::vector<TubeLightShadowPlane::Params>& TubeLight::GetShadowPlaneParams(
    std::vector<TubeLightShadowPlane::Params>& p) {
    if (p.size() != static_cast<std::size_t>(maxPlanes))
        p = std::vector<TubeLightShadowPlane::Params>(maxPlanes);
    for (int i = 0; i < maxPlanes; ++i) {
        // A list shorter than maxPlanes (a scene may give fewer) reads as empty entries.
        const TubeLightShadowPlane* e =
            static_cast<std::size_t>(i) < m_ShadowPlanes.size() ? m_ShadowPlanes[i].get() : nullptr;
        // With a zero normal, dot(n, x) - w is -1 at any point, which is the side the plane leaves
        // lit.
        if (!e)
            p[i] = {Vector4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f};
        else
            p[i] = {e->GetShadowPlaneVector(), e->feather()};
    }
    return p;
}

Color TubeLight::GetColor() const {
    return lightColor(m_Color, m_Intensity);
}

void TubeLight::Cleanup() {
    m_Cameras.detachAll(kCameraEvent);
}
