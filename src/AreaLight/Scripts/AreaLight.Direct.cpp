// AreaLight: the per-camera buffers and the proxy that adds the light to the lit image (see AreaLight.h).
#include <glm/gtc/matrix_transform.hpp>

#include "AreaLight/Scripts/AreaLight.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

using namespace engine;

bool AreaLight::InitDirect() {
    if (!m_ProxyShader || !m_Cube) return false;
    m_ProxyMaterial = std::make_unique<Material>(m_ProxyShader.get());
    m_ProxyMaterial->setHideFlags(HideFlags::HideAndDontSave);
    return true;
}

CommandBuffer* AreaLight::GetOrCreateCommandBuffer(Camera* cam) {
    if (!cam) return nullptr;
    return &m_Cameras.acquire(*cam, gameObject().name(), kCameraEvent);
}

void AreaLight::SetUpCommandBuffer() {
    // Shadow cameras get no buffer. This is also what ends the nesting of shadow renders: the shadow
    // camera prepares every source quad on its layers again, this light's own among them.
    if (InsideShadowmapCameraRender()) return;

    CommandBuffer* buf = GetOrCreateCommandBuffer(Camera::current());
    if (!buf) return;

    static const int kLightPos = Shader::propertyToID("_LightPos"),
                     kLightColor = Shader::propertyToID("_LightColor"),
                     kLightAsQuad = Shader::propertyToID("_LightAsQuad"),
                     kLightVerts = Shader::propertyToID("_LightVerts");

    const Transform& t = transform();
    buf->setGlobalVector(kLightPos, Vector4(t.position(), 0.0f));
    buf->setGlobalColor(kLightColor, GetColor());
    SetUpLUTs();
    buf->setGlobalFloat(kLightAsQuad, 0.0f);

    // Row i is corner i, lifted a little off the rectangle; the full size also while the quad is shrunk.
    Matrix4x4 lightVerts(0.0f);
    for (int i = 0; i < 4; ++i) {
        const Vector3 p = t.transformPoint(
            Vector3(m_Size.x * offsets[i][0] * 0.5f, m_Size.y * offsets[i][1] * 0.5f, 0.005f));
        for (int c = 0; c < 3; ++c) lightVerts[c][i] = p[c];
    }
    buf->setGlobalMatrix(kLightVerts, lightVerts);

    const bool shadowed = m_Shadows && SetUpShadowmapForSampling(*buf);

    // A unit cube becomes local x, y in -10..10 and z in 0..20, whatever the light's size.
    const Matrix4x4 proxy =
        glm::scale(glm::translate(Matrix4x4(1.0f), Vector3(0.0f, 0.0f, 10.0f)), Vector3(20.0f));
    const Matrix4x4 model = t.localToWorldMatrix() * proxy;
    // Shadowed: pass 2 marks the surfaces within the depth map's volume, pass 1 lights the rest and pass 0
    // (drawn by its vertex stage on that volume) the marked ones, with their shadow
    // (shaders/area_light.shader).
    if (shadowed) buf->drawMesh(m_Cube.get(), model, m_ProxyMaterial.get(), 0, kMarkShadowVolumePass);
    buf->drawMesh(m_Cube.get(), model, m_ProxyMaterial.get(), 0, kUnshadowedPass);
    if (shadowed) buf->drawMesh(m_Cube.get(), model, m_ProxyMaterial.get(), 0, kShadowedPass);
}

void AreaLight::Cleanup() {
    m_Cameras.detachAll(kCameraEvent);
}
