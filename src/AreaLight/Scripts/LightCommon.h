#pragma once
// What the area and tube lights share: their per-camera command buffers, the test that keeps shadow cameras
// from getting light buffers, and the colour they hand their shaders.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/render/command_buffer.h"

// A camera gets its buffer the first time it prepares the light; from then on the buffer is cleared and
// refilled, never re-created. Cameras are held by Ref, so an entry whose camera was destroyed reads as empty
// and can never be matched by a new camera that happens to reuse the address. The map owns the buffers; the
// cameras hold them by Ref.
class CameraBufferMap {
public:
    // The camera's buffer, cleared. On the camera's first call: a new buffer named `name`, attached at
    // `event`, with the depth texture added to the camera's depth-texture modes.
    engine::CommandBuffer& acquire(engine::Camera& camera, const std::string& name,
                                   engine::CameraEvent event);
    engine::CommandBuffer* find(const engine::Camera& camera) const;

    // Empties the buffers of live cameras, which keep them attached; entries of destroyed cameras are
    // dropped, so cameras that come and go do not pile up buffers for the life of the light.
    void clearAll();
    // Detaches every buffer from its camera where both still exist, then forgets all entries.
    void detachAll(engine::CameraEvent event);

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        engine::Ref<engine::Camera> camera;
        std::unique_ptr<engine::CommandBuffer> buffer;
    };
    std::vector<Entry> m_entries;
};

// True while the camera now rendering draws into a depth shadow-map texture.
bool insideShadowmapCameraRender();

// Colour times intensity. In a gamma-space project as it is (alpha scaled too); otherwise each channel
// converted to linear after the intensity is applied, alpha 1.
engine::Color lightColor(const engine::Color& color, float intensity);
