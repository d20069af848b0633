/*
 * Keeps one command buffer per camera for a light and supplies two helpers for shadow-camera
 * detection and light colour. A light acquires a camera's buffer while preparing it, empties the
 * buffers between frames and detaches them when it lets go. Entries own the buffers, so they must
 * stay in the map while cameras use them.
 */
#include "AreaLight/Scripts/LightCommon.h"

#include <algorithm>

#include "engine/render/color.h"
#include "engine/render/texture.h"

engine::CommandBuffer& CameraBufferMap::acquire(engine::Camera& camera, const std::string& name,
                                                engine::CameraEvent event) {
    if (engine::CommandBuffer* existing = find(camera)) {
        existing->clear();
        return *existing;
    }
    auto buffer = std::make_unique<engine::CommandBuffer>(name);
    // Taken before the move below, which leaves the local pointer empty.
    engine::CommandBuffer& made = *buffer;
    m_entries.push_back({engine::Ref<engine::Camera>(&camera), std::move(buffer)});
    camera.addCommandBuffer(event, &made);
    camera.depthTextureMode = camera.depthTextureMode | engine::DepthTextureMode::Depth;
    return made;
}

engine::CommandBuffer* CameraBufferMap::find(const engine::Camera& camera) const {
    for (const Entry& entry : m_entries)
        if (entry.camera.get() == &camera) return entry.buffer.get();
    return nullptr;
}

void CameraBufferMap::clearAll() {
    std::erase_if(m_entries, [](const Entry& entry) { return !entry.camera; });
    for (Entry& entry : m_entries) entry.buffer->clear();
}

void CameraBufferMap::detachAll(engine::CameraEvent event) {
    for (Entry& entry : m_entries)
        if (engine::Camera* camera = entry.camera.get())
            camera->removeCommandBuffer(event, entry.buffer.get());
    // Comes last because it destroys the buffers, which the cameras must have given up by then.
    m_entries.clear();
}

bool insideShadowmapCameraRender() {
    const engine::Camera* cam = engine::Camera::current();
    // With no current camera or no target texture the answer is false.
    return cam && cam->targetTexture() && cam->targetTexture()->format() == engine::TextureFormat::Shadowmap;
}

engine::Color lightColor(const engine::Color& color, float intensity) {
    if (engine::activeColorSpace() == engine::ColorSpace::Gamma) return color * intensity;
    return engine::Color(engine::gammaToLinear(color.r * intensity),
                         engine::gammaToLinear(color.g * intensity),
                         engine::gammaToLinear(color.b * intensity), 1.0f);
}
