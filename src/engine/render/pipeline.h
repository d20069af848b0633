#pragma once
// Internal to engine/render: one camera's rendering (the frame pipeline) and what it reports.
#include <cstdint>
#include <string>

namespace engine {
class Camera;
class Shader;
}  // namespace engine

namespace engine::render {

// Renders `camera` now: with `replacement`, the replacement-shader path (tagged subshaders, no lighting);
// otherwise the camera's full pipeline. Safe to call from inside another camera's callbacks.
void renderCamera(Camera& camera, Shader* replacement, const std::string& replacementTag);
Camera* currentCamera();
// Whether the image `camera` finishes with owes nothing to what its output held before: it starts from a
// solid colour or the sky, not from the image under it.
bool clearsWholeImage(const Camera& camera);
// See Camera::contents.
std::uint64_t cameraContents(const Camera& camera);

// Counts since the last reset, for benchmarks and tests.
struct RenderStats {
    int cameras = 0;
    int draws = 0;
    long triangles = 0;      // of the renderers' draws
    int shadowMaps = 0;      // directional shadow maps used
    int shadowMapDraws = 0;  // of those, drawn again (the others were kept from an earlier frame)
    int lights = 0;
    int commandBuffers = 0;
    int imageEffects = 0;
};
RenderStats& stats();

}  // namespace engine::render
