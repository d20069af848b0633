#pragma once
// Camera: renders the scene from its object's pose, looking down the object's +Z. Enabled cameras render
// every frame by depth (lowest first); a disabled camera renders only when told to (render(),
// renderWithShader()), which is how hidden shadow cameras work.
//
// Matrices follow OpenGL: the view matrix maps world space to a right-handed eye space looking down -Z
// (so it negates z relative to the object's own frame), projections give clip z from -1 to +1.
//
// Command buffers attached at a CameraEvent run each time this camera reaches that point of its frame.
// The camera holds them by Ref: their owners keep them and detach them when done.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class CommandBuffer;
class RenderTexture;
class Shader;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
enum class RenderingPath { Forward = 1, Deferred = 3 };
template <>
struct EnumValues<CameraClearFlags> {
    static constexpr CameraClearFlags list[] = {CameraClearFlags::Skybox, CameraClearFlags::SolidColor,
                                                CameraClearFlags::Depth, CameraClearFlags::Nothing};
};
template <>
struct EnumValues<RenderingPath> {
    static constexpr RenderingPath list[] = {RenderingPath::Forward, RenderingPath::Deferred};
};

enum class DepthTextureMode : std::uint32_t { None = 0, Depth = 1, DepthNormals = 2 };
constexpr DepthTextureMode operator|(DepthTextureMode a, DepthTextureMode b) {
    return static_cast<DepthTextureMode>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

enum class CameraEvent {
    BeforeGBuffer,
    AfterGBuffer,
    BeforeLighting,
    AfterLighting,
    BeforeImageEffectsOpaque,
    AfterImageEffectsOpaque,
    BeforeSkybox,
    AfterSkybox,
    BeforeForwardAlpha,
    AfterForwardAlpha,
    BeforeImageEffects,
    AfterImageEffects,
    AfterEverything
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};  // gamma-space, as scene colours are
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height
    float aspect = 0.0f;            // width / height; 0 follows the target
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    RenderingPath renderingPath = RenderingPath::Deferred;
    DepthTextureMode depthTextureMode = DepthTextureMode::None;

    static void describe(Describe<Camera>& d);

    RenderTexture* targetTexture() const;
    void setTargetTexture(RenderTexture* target);

    void addCommandBuffer(CameraEvent event, CommandBuffer* buffer);
    void removeCommandBuffer(CameraEvent event, CommandBuffer* buffer);
    void removeCommandBuffers(CameraEvent event);
    void removeAllCommandBuffers();
    // The live buffers attached at `event`, in the order they were attached.
    std::vector<CommandBuffer*> commandBuffers(CameraEvent event) const;
    bool hasCommandBuffers() const;

    // Renders this camera now (also when disabled), into its target texture or the frame.
    void render();
    // Renders with `shader` in place of every object's own: an object is drawn with the replacement
    // subshader whose `tag` value equals that of its own shader; objects without a match are not drawn.
    // No lighting, no image effects, no sky.
    void renderWithShader(Shader* shader, const std::string& tag);
    // What a render now would show, as one number: the view, the projection, the target's size and every
    // renderer the camera sees, with its mesh, its materials and shaders (not the values they hold) and its
    // place. A caller that keeps a picture of a scene whose materials stay as they are renders it again
    // only when the number changes.
    std::uint64_t contents() const;

    int pixelWidth() const;
    int pixelHeight() const;
    float aspectRatio() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    Matrix4x4 projectionMatrix() const;
    // A viewport point (x, y in 0..1 from the bottom-left, z the distance from the camera) in world space.
    Vector3 viewportToWorldPoint(const Vector3& viewport) const;
    Vector3 worldToViewportPoint(const Vector3& world) const;

    // The camera now rendering (in its callbacks and those of what it draws); null between cameras.
    static Camera* current();
    // Enabled cameras on active objects of the current scene, by depth.
    static std::vector<Camera*> allCameras();
    // The first enabled camera of the current scene, by depth.
    static Camera* main();

private:
    Ref<RenderTexture> m_target;
    std::map<CameraEvent, std::vector<Ref<CommandBuffer>>> m_buffers;
};

}  // namespace engine
