// AreaLight: lifecycle, source quad and matrices (see AreaLight.h).
#include "AreaLight/Scripts/AreaLight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "AreaLight/Scripts/AreaLightLUT.h"
#include "engine/core/game_object.h"
#include "engine/core/services.h"
#include "engine/core/transform.h"
#include "engine/render/color.h"
#include "engine/render/physical_bounds.h"

using namespace engine;

namespace {

// Squared lengths are compared, so no square root is needed; a change counts from a length of 1e-5
// upward.
constexpr float kSameEpsilon = 1e-10f;  // squared differences below this count as equal

template <class V>
bool differs(const V& a, const V& b) {
    const V d = a - b;
    return glm::dot(d, d) >= kSameEpsilon;
}

// An opening of 90 degrees gives 45 degrees, about 0.785 radians.
float halfAngleRadians(float angleDegrees) {
    return angleDegrees * 0.5f * std::numbers::pi_v<float> / 180.0f;
}

// The template of every light's source quad: four corners in the order UpdateSourceMesh writes them,
// facing +z, the side the light shines to. Kept for the process, like the engine's primitives.
Mesh* sourceQuadTemplate() {
    // Built on the first call and returned by each later one. Init clones it, so resizing one
    // light's quad leaves the template as it is.
    static const std::unique_ptr<Mesh> quad = [] {
        auto mesh = std::make_unique<Mesh>();
        mesh->setName("AreaLightQuad");
        const Vector3 corners[4] = {{-0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}};
        const Vector2 uv[4] = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};
        const Vector3 normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        // Both triangles share the diagonal 0-1 and run counter-clockwise seen from +z, in
        // agreement with the normals. UpdateSourceMesh rewrites only positions, so its corners
        // must keep this order.
        const std::uint32_t triangles[6] = {0, 1, 2, 0, 3, 1};
        mesh->setVertices(corners);
        mesh->setNormals(normals);
        mesh->setUV(uv);
        mesh->setTriangles(triangles);
        mesh->recalculateBounds();
        mesh->setHideFlags(HideFlags::HideAndDontSave);
        return mesh;
    }();
    return quad.get();
}

}  // namespace

AreaLight::AreaLight()
    : m_Quad(sourceQuadTemplate()),
      m_Cube(Mesh::primitive(PrimitiveType::Cube)),
      m_ProxyShader(Shader::find(kProxyShaderName)),
      m_ShadowmapShader(Shader::find(kShadowmapShaderName)),
      m_BlurShadowmapShader(Shader::find(kBlurShadowmapShaderName)) {}

AreaLight::~AreaLight() = default;

void AreaLight::describe(Describe<AreaLight>& d) {
    d.field("m_RenderSource", &AreaLight::m_RenderSource);
    d.field("m_Size", &AreaLight::m_Size).max(bounds::kFarthest);  // clamped to 0 when used
    // At 179 the half angle is 89.5 degrees, still short of 90, where the tangent used by the
    // frustum maths has no finite value.
    d.field("m_Angle", &AreaLight::m_Angle).min(0).max(179);
    d.field("m_Intensity", &AreaLight::m_Intensity).min(0).max(bounds::kStrongestIntensity);
    d.field("m_Color", &AreaLight::m_Color).min(0).max(bounds::kBrightestChannel);
    d.field("m_Shadows", &AreaLight::m_Shadows);
    d.field("m_ShadowCullingMask", &AreaLight::m_ShadowCullingMask);
    d.field("m_ShadowmapRes", &AreaLight::m_ShadowmapRes);
    d.field("m_ReceiverSearchDistance", &AreaLight::m_ReceiverSearchDistance).min(0);
    d.field("m_ReceiverDistanceScale", &AreaLight::m_ReceiverDistanceScale).min(0);
    d.field("m_LightNearSize", &AreaLight::m_LightNearSize).min(0);
    d.field("m_LightFarSize", &AreaLight::m_LightFarSize).min(0);
    d.field("m_ShadowBias", &AreaLight::m_ShadowBias).min(0).max(0.1);
    // The assets that come with the component; scenes may only take them away (null).
    d.field("m_Quad", &AreaLight::m_Quad);
    d.field("m_Cube", &AreaLight::m_Cube);
    d.field("m_ProxyShader", &AreaLight::m_ProxyShader);
    d.field("m_ShadowmapShader", &AreaLight::m_ShadowmapShader);
    d.field("m_BlurShadowmapShader", &AreaLight::m_BlurShadowmapShader);
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle

void AreaLight::awake() {
    // Until Init succeeds there is no m_SourceMesh to write to, so the update depends on its
    // result.
    if (Init()) UpdateSourceMesh();
}

void AreaLight::onEnable() {
    m_props = MaterialPropertyBlock();
    if (Init()) UpdateSourceMesh();
}

// In play the buffers are emptied on each update and filled again from onWillRenderObject, so a
// camera that no longer sees the light does not repeat commands from an earlier frame.
void AreaLight::update() {
    if (!isActiveAndEnabled()) {
        Cleanup();
        return;
    }
    if (!Init()) return;
    UpdateSourceMesh();
    if (Application::isPlaying()) m_Cameras.clearAll();
}

// In play the buffers are emptied but stay attached to their cameras, ready to be refilled after
// re-enabling. Outside play the light goes through Cleanup, as update does for an inactive light.
void AreaLight::onDisable() {
    if (Application::isPlaying())
        m_Cameras.clearAll();
    else
        Cleanup();
}

void AreaLight::onDestroy() {
    m_ProxyMaterial.reset();
    m_SourceMesh.reset();
    Cleanup();
    ReleaseShadowResources();
}

void AreaLight::onWillRenderObject() {
    if (!Init()) return;
    static const int kEmissionColor = Shader::propertyToID("_EmissionColor");
    const float I = m_Intensity;
    // Here each channel is converted to linear first and then scaled, while lightColor scales
    // before converting in a linear project; the curve is not a straight line, so the two orders
    // give different values. Alpha carries the bare intensity.
    m_props.setColor(kEmissionColor, Color(gammaToLinear(m_Color.r) * I, gammaToLinear(m_Color.g) * I,
                                           gammaToLinear(m_Color.b) * I, I));
    m_SourceRenderer->setPropertyBlock(m_props);
    SetUpCommandBuffer();
}

// ---------------------------------------------------------------------------------------------------------
// Initialisation

bool AreaLight::Init() {
    // Callers run this on every callback. After a success it returns at once; after a failure
    // m_Initialized stays false, so the next callback tries again.
    if (m_Initialized) return true;
    if (!m_Quad) return false;
    // Must come before SetUpLUTs, which dereferences m_ProxyMaterial.
    if (!InitDirect()) return false;

    m_SourceRenderer = Ref<MeshRenderer>(gameObject().getComponent<MeshRenderer>());
    m_SourceRenderer.setFieldName("m_SourceRenderer");
    m_SourceRenderer->setEnabled(true);

    // Each light needs its own copy because vertices and bounds follow that light's size and
    // angle.
    m_SourceMesh = m_Quad->clone();
    m_SourceMesh->setHideFlags(HideFlags::HideAndDontSave);
    Ref<MeshFilter> filter(gameObject().getComponent<MeshFilter>());
    filter.setFieldName("MeshFilter");
    // The filter is given a raw pointer; ownership stays with m_SourceMesh until onDestroy resets
    // it.
    filter->setSharedMesh(m_SourceMesh.get());

    // Size comes from m_Size alone. A scale of 2 would enter worldToLocalMatrix and make a light
    // of width 1 cover 2 world units.
    if (differs(transform().localScale(), Vector3(1.0f))) transform().setLocalScale(Vector3(1.0f));

    SetUpLUTs();
    m_Initialized = true;
    return true;
}

void AreaLight::SetUpLUTs() {
    auto load = [](Ref<Texture2D>& slot, AreaLightLUT::LUTType type) {
        // The slots are static: the first light to get here loads the textures and later lights
        // reuse them. The material belongs to one light, so the binding below is repeated for
        // each.
        if (!slot) slot = Ref<Texture2D>(AreaLightLUT::LoadLUT(type).release());
    };
    load(s_TransformInvTexture_Diffuse, AreaLightLUT::LUTType::TransformInv_DisneyDiffuse);
    load(s_TransformInvTexture_Specular, AreaLightLUT::LUTType::TransformInv_GGX);
    load(s_AmpDiffAmpSpecFresnel, AreaLightLUT::LUTType::AmpDiffAmpSpecFresnel);
    static const int kDiffuse = Shader::propertyToID("_TransformInv_Diffuse"),
                     kSpecular = Shader::propertyToID("_TransformInv_Specular"),
                     kAmplitudes = Shader::propertyToID("_AmpDiffAmpSpecFresnel");
    m_ProxyMaterial->setTexture(kDiffuse, s_TransformInvTexture_Diffuse.get());
    m_ProxyMaterial->setTexture(kSpecular, s_TransformInvTexture_Specular.get());
    m_ProxyMaterial->setTexture(kAmplitudes, s_AmpDiffAmpSpecFresnel.get());
}

// ---------------------------------------------------------------------------------------------------------
// Source quad

void AreaLight::UpdateSourceMesh() {
    m_Size = glm::max(m_Size, Vector3(0.0f));

    // A hidden source shrinks to a tiny quad instead of disabling the renderer, whose callback
    // prepares the light. Even this size passes the test against the initial zero: 2 x 0.0001
    // squared is 2e-8, above 1e-10.
    const Vector2 q = m_RenderSource && enabled() ? Vector2(m_Size.x, m_Size.y) : Vector2(0.0001f);
    if (differs(q, m_CurrentQuadSize)) {
        const Vector2 c = q * 0.5f;
        // For a 2 by 1 light c is (1, 0.5), so the first corner is (-1, 0.5). The quad sits 0.001
        // behind z = 0, where the lit volume begins. The array is static scratch shared by all
        // lights, filled and handed over in one go.
        vertices = {Vector3(-c.x, c.y, -0.001f), Vector3(c.x, -c.y, -0.001f), Vector3(c.x, c.y, -0.001f),
                    Vector3(-c.x, -c.y, -0.001f)};
        m_SourceMesh->setVertices(vertices);
        m_CurrentQuadSize = q;
    }

    // Tested apart from the quad: toggling m_RenderSource changes the vertices but not the volume,
    // which depends on size and angle only.
    if (differs(m_Size, m_CurrentSize) || m_Angle != m_CurrentAngle) {
        m_SourceMesh->setBounds(GetFrustumBounds());
        m_CurrentSize = m_Size;
        m_CurrentAngle = m_Angle;
    }
}

Bounds AreaLight::GetFrustumBounds() const {
    const Vector3 center(0.0f, 0.0f, m_Size.z * 0.5f);
    // The second member is the half size, not the full size.
    if (m_Angle == 0.0f) return {center, m_Size * 0.5f};
    // H is the full height at the far end, the widest part of the frustum. With size (1, 1, 2) and
    // 90 degrees, n is 0.5 and H is 2 x 1 x 2.5 = 5, giving half sizes (2.5, 2.5, 1) around z = 1.
    const float H = 2.0f * std::tan(halfAngleRadians(m_Angle)) * (m_Size.z + GetNearToCenter());
    const float W = m_Size.x * H / m_Size.y;
    return {center, Vector3(W * 0.5f, H * 0.5f, m_Size.z * 0.5f)};
}

// ---------------------------------------------------------------------------------------------------------
// Matrices and colour

float AreaLight::GetNearToCenter() const {
    // A box has no apex, and the tangent of 0 would make the division below fail.
    if (m_Angle == 0.0f) return 0.0f;
    // Half the height over the distance is the tangent of the half angle; a height of 1 at 90
    // degrees gives 0.5.
    return m_Size.y * 0.5f / std::tan(halfAngleRadians(m_Angle));
}

Matrix4x4 AreaLight::GetOffsetMatrix(float zOffset) {
    Matrix4x4 m(1.0f);
    m[3] = Vector4(0.0f, 0.0f, zOffset, 1.0f);
    return m;
}

Matrix4x4 AreaLight::PerspectiveLinearZ(float fov, float aspect, float near, float far) {
    const float alpha = fov * std::numbers::pi_v<float> / 180.0f * 0.5f;
    const float cot = std::cos(alpha) / std::sin(alpha);
    Matrix4x4 m(0.0f);  // m[column][row]
    m[0][0] = cot / aspect;
    m[1][1] = cot;
    // Clip z is not multiplied by w, so it must be read without the perspective divide; x and y
    // still need it. With near 0.5 and far 2.5 the row is z - 1.5: 0.5 maps to -1, 1.5 to 0 and
    // 2.5 to 1.
    m[2][2] = 2.0f / (far - near);
    m[3][2] = -(near + far) / (far - near);
    m[2][3] = 1.0f;
    return m;
}

Matrix4x4 AreaLight::GetProjectionMatrix(bool linearZ) const {
    const Matrix4x4 worldToLocal = transform().worldToLocalMatrix();
    // Depth in a box is linear already, so linearZ makes no difference here. For a depth of 2,
    // clip z is z - 1, running from -1 at the rectangle to 1 at the far end.
    if (m_Angle == 0.0f) {
        Matrix4x4 ortho(0.0f);
        ortho[0][0] = 2.0f / m_Size.x;
        ortho[1][1] = 2.0f / m_Size.y;
        ortho[2][2] = 2.0f / m_Size.z;
        ortho[3][2] = -1.0f;
        ortho[3][3] = 1.0f;
        return ortho * worldToLocal;
    }
    const float n = GetNearToCenter();
    const float f = n + m_Size.z;
    const float aspect = m_Size.x / m_Size.y;
    Matrix4x4 projection(0.0f);
    if (linearZ) {
        projection = PerspectiveLinearZ(m_Angle, aspect, n, f);
    } else {
        const float cot = 1.0f / std::tan(halfAngleRadians(m_Angle));
        projection[0][0] = cot / aspect;
        projection[1][1] = cot;
        // Here z is meant to be divided by w. With n = 0.5 and f = 2.5, clip z is 1.5z - 1.25: the
        // ends again reach -1 and 1, but the midpoint 1.5 lands at 1 / 1.5, about 0.67, instead of
        // 0.
        projection[2][2] = (f + n) / (f - n);
        projection[3][2] = 2.0f * f * n / (n - f);
        projection[2][3] = 1.0f;
    }
    // Applied from right to left: world to local, then a shift by n that puts the apex at the
    // origin and the rectangle at z = n, then the projection.
    return projection * GetOffsetMatrix(n) * worldToLocal;
}

// The w component tells the two cases apart: 0 marks a direction pointing back towards the light,
// 1 a real point.
Vector4 AreaLight::GetPosition() const {
    const Vector3 forward = transform().forward();
    if (m_Angle == 0.0f) return Vector4(-forward, 0.0f);
    return Vector4(transform().position() - forward * GetNearToCenter(), 1.0f);
}

// The result keeps its w; a caller that needs a projected point has to divide by it.
Vector4 AreaLight::MultiplyPoint(const Matrix4x4& m, const Vector3& v) {
    return m * Vector4(v, 1.0f);
}

Color AreaLight::GetColor() const {
    return lightColor(m_Color, m_Intensity);
}

void AreaLight::ReleaseTemporary(Ref<RenderTexture>& rt) {
    // An empty reference or a texture that is not a pool temporary is left untouched.
    if (!rt || !rt->isTemporary()) return;
    RenderTexture::releaseTemporary(rt.get());
    // Emptied so that a second call does nothing and the returned texture is not used again
    // through this reference.
    rt = Ref<RenderTexture>();
}
