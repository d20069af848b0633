#pragma once
// Internal to engine/render: the drawing state shared by the pipeline, Graphics, Immediate and command
// buffer replay. Not for components.
#include <map>

#include "engine/core/math.h"
#include "engine/render/device.h"
#include "engine/render/properties.h"
#include "engine/render/shader.h"

namespace engine {
class Camera;
class Scene;
class Mesh;
class Material;
class RenderTexture;
class Texture;
}  // namespace engine

namespace engine::render {

// A material of the engine's shader `shaderName`, made once per render context and kept with it; null, with
// one line saying what goes without it (`consequence`), when the shader is missing. Not to be kept past the
// frame: the next frame may run in another context.
Material* engineMaterial(const char* shaderName, const char* consequence);

// The scene being drawn: the one of the camera rendering now, else the running engine's; null without
// either.
Scene* sceneInView();

// What one camera render is working on; cameras may render inside other cameras' callbacks, so these stack.
struct CameraFrame {
    Camera* camera = nullptr;
    RenderTexture* color = nullptr;    // the camera's image so far (linear)
    RenderTexture* depth = nullptr;    // its depth texture
    RenderTexture* gbuffer = nullptr;  // the surfaces drawn, packed (shaders/include/gbuffer.glsl)
    // While the last opaque image effect runs: the sky is drawn next, opaque over every pixel of `depth` that
    // no surface covers, and nothing reads the image before it.
    bool skyPaintsBackground = false;
    std::map<int, RenderTexture*> temporaries;  // command-buffer temporaries by property id
};

void pushFrame(CameraFrame* frame);
void popFrame();
CameraFrame* currentFrame();

// Where cameras without a target texture compose their image (the renderer's linear frame); null: the
// device's default target.
void setFrameTarget(RenderTexture* target);
RenderTexture* frameTarget();

// Binds colour and depth; both null: the current camera's image and depth, else the frame target.
// A colour texture of a depth format is bound as the depth attachment alone.
void bindTarget(RenderTexture* color, RenderTexture* depth = nullptr, int mip = 0, int depthSlice = -1);
RenderTexture* boundColor();
RenderTexture* boundDepth();

struct DrawItem {
    Mesh* mesh = nullptr;  // null: procedural (`vertexCount` vertices) or `transient`
    int subMesh = 0;
    int firstCluster = 0;  // of a mesh in clusters, the run of clusters drawn (a count of 0: all of them)
    int clusterCount = 0;
    const MeshData* transient = nullptr;
    int vertexCount = 0;
    Topology topology = Topology::Triangles;
    Matrix4x4 model{1.0f};
    Shader* shader = nullptr;
    int subShader = 0;
    int pass = 0;
    const KeywordSet* keywords = nullptr;
    const PropertySheet* material = nullptr;
    const PropertySheet* block = nullptr;
    const PropertySheet* overrides = nullptr;  // ahead of everything (blit's _MainTex, immediate matrices)
};
void draw(const DrawItem& item);

// A material's pass (-1: every pass in order) on a mesh.
void drawMaterial(Mesh& mesh, int subMesh, const Matrix4x4& model, Material& material, int pass,
                  const PropertySheet* block);
// Full-target draw of `material` (or a copy) with `source` as "_MainTex" into `destination` (null: the
// current target rules of bindTarget), over `depth` when one is given.
void blit(Texture* source, RenderTexture* destination, Material* material, int pass,
          RenderTexture* depth = nullptr);
bool selectPass(Material& material, int pass);
// The same onto the device's default target (the window or headless frame), with sRGB writes off.
void blitToDefaultTarget(Texture* source, Material& material);

// Camera matrices and the values derived from them, written as globals.
void setCameraGlobals(const Matrix4x4& view, const Matrix4x4& projection, const Vector3& cameraPosition,
                      float nearClip, float farClip, int width, int height);

}  // namespace engine::render
