/*
 * Holds a viewpoint and hands it to the renderer: where it draws, which command buffers hang on
 * its events, and how world, eye and viewport coordinates convert. The matrices are computed on
 * each call from the transform and the public fields, so a change shows at once. The pixel size
 * comes from the target texture or else the active device's backbuffer; it feeds the aspect ratio,
 * which the projection and the viewport conversions share.
 */
#include "engine/render/camera.h"
#include "engine/render/physical_bounds.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/command_buffer.h"
#include "engine/render/pipeline.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"

namespace engine {

void Camera::describe(Describe<Camera>& d) {
    d.field("fieldOfView", &Camera::fieldOfView).min(1).max(bounds::kWidestAngle);
    d.field("nearClipPlane", &Camera::nearClipPlane).min(0.0001);
    d.field("farClipPlane", &Camera::farClipPlane).min(0.001);
    d.field("depth", &Camera::depth);
    d.field("backgroundColor", &Camera::backgroundColor).min(0).max(bounds::kBrightestChannel);
    d.field("clearFlags", &Camera::clearFlags);
    d.field("orthographic", &Camera::orthographic);
    d.field("orthographicSize", &Camera::orthographicSize).min(0.0001);
    d.field("cullingMask", &Camera::cullingMask);
    d.field("renderingPath", &Camera::renderingPath);
}

RenderTexture* Camera::targetTexture() const {
    return m_target.get();
}

void Camera::setTargetTexture(RenderTexture* target) {
    m_target = Ref<RenderTexture>(target);
}

// Null is dropped silently; a buffer added twice to an event is listed twice.
void Camera::addCommandBuffer(CameraEvent event, CommandBuffer* buffer) {
    if (buffer) m_buffers[event].emplace_back(buffer);
}

void Camera::removeCommandBuffer(CameraEvent event, CommandBuffer* buffer) {
    auto found = m_buffers.find(event);
    if (found == m_buffers.end()) return;
    // Takes out each entry for `buffer`, duplicates included, and sweeps out Refs whose buffer is
    // gone.
    std::erase_if(found->second, [buffer](const Ref<CommandBuffer>& b) { return !b || b.get() == buffer; });
}

void Camera::removeCommandBuffers(CameraEvent event) {
    m_buffers.erase(event);
}
void Camera::removeAllCommandBuffers() {
    m_buffers.clear();
}

std::vector<CommandBuffer*> Camera::commandBuffers(CameraEvent event) const {
    std::vector<CommandBuffer*> out;
    if (auto found = m_buffers.find(event); found != m_buffers.end())
        for (const auto& b : found->second)
            if (b) out.push_back(b.get());
    return out;
}

// An event whose buffers are all gone still has its map entry, so testing m_buffers for emptiness
// would not be enough.
bool Camera::hasCommandBuffers() const {
    for (const auto& [event, buffers] : m_buffers)
        for (const auto& b : buffers)
            if (b) return true;
    return false;
}

void Camera::render() {
    render::renderCamera(*this, nullptr, {});
}
void Camera::renderWithShader(Shader* shader, const std::string& tag) {
    render::renderCamera(*this, shader, tag);
}
std::uint64_t Camera::contents() const {
    return render::cameraContents(*this);
}

int Camera::pixelWidth() const {
    // A destroyed target reads empty through its Ref, so the size falls back to the backbuffer's.
    if (RenderTexture* t = targetTexture()) return t->width();
    return render::activeDevice().backbufferSize().x;
}

int Camera::pixelHeight() const {
    if (RenderTexture* t = targetTexture()) return t->height();
    return render::activeDevice().backbufferSize().y;
}

float Camera::aspectRatio() const {
    // A positive `aspect` overrides the real proportions; the max below keeps a height of 0 from
    // dividing by zero.
    if (aspect > 0.0f) return aspect;
    return float(pixelWidth()) / float(std::max(1, pixelHeight()));
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    // The camera faces local +z, while the glm projections look down -z: a point 5 units ahead
    // goes from local z 5 to eye z -5.
    const Matrix4x4 flip = glm::scale(Matrix4x4(1.0f), Vector3(1.0f, 1.0f, -1.0f));
    return flip * transform().worldToLocalMatrix();
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    return glm::inverse(worldToCameraMatrix());
}

Matrix4x4 Camera::projectionMatrix() const {
    const float a = aspectRatio();
    // orthographicSize is half the visible height: size 5 at aspect 2 spans 20 by 10 units.
    if (orthographic)
        return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                          nearClipPlane, farClipPlane);
    return glm::perspective(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

Vector3 Camera::viewportToWorldPoint(const Vector3& viewport) const {
    // A point at distance z along the view direction, through the viewport position.
    const Vector2 ndc = Vector2(viewport.x, viewport.y) * 2.0f - 1.0f;
    Vector3 eye;
    if (orthographic) {
        eye = {ndc.x * orthographicSize * aspectRatio(), ndc.y * orthographicSize, -viewport.z};
    } else {
        // fieldOfView is vertical. At 90 degrees, distance 10 and aspect 2, halfHeight is 10, so
        // viewport (1, 0.5) lands on eye (20, 0, -10).
        const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f) * viewport.z;
        eye = {ndc.x * halfHeight * aspectRatio(), ndc.y * halfHeight, -viewport.z};
    }
    return Vector3(cameraToWorldMatrix() * Vector4(eye, 1.0f));
}

Vector3 Camera::worldToViewportPoint(const Vector3& world) const {
    const Vector4 eye = worldToCameraMatrix() * Vector4(world, 1.0f);
    const Vector4 clip = projectionMatrix() * eye;
    const Vector2 ndc = Vector2(clip) / clip.w;
    // z is the distance ahead of the camera, not clip depth, so viewportToWorldPoint can take the
    // result back; behind the camera it is negative.
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, -eye.z};
}

Camera* Camera::current() {
    return render::currentCamera();
}

std::vector<Camera*> Camera::allCameras() {
    // Lets callers ask before an engine or a scene exists.
    if (!Engine::exists() || !Engine::current().hasScene()) return {};
    std::vector<Camera*> cameras = Engine::current().scene().findObjectsOfType<Camera>();
    // Stable, so cameras of equal depth keep the order the scene returned them in, which also
    // decides main(): the first of those with the lowest depth.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cameras;
}

Camera* Camera::main() {
    const std::vector<Camera*> cameras = allCameras();
    return cameras.empty() ? nullptr : cameras.front();
}

}  // namespace engine
