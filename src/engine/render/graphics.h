#pragma once
// Drawing outside the frame pipeline: full-screen blits through a material pass, the active render target,
// meshes drawn at once, immediate-mode primitives, random-write targets and running a command buffer now.
// Everything here runs at once, in program order, also when called from inside a camera's rendering
// (render callbacks); the pipeline re-binds its own targets afterwards.
#include "engine/core/math.h"

namespace engine {

class Texture;
class RenderTexture;
class Material;
class Mesh;
class CommandBuffer;
class ComputeBuffer;

class Graphics {
public:
    // Draws `source` (bound as "_MainTex", may be null) over the whole of `destination` (null: the
    // current camera's image, or the frame) with `material`'s pass, every pass in order for -1; without a
    // material, a plain copy.
    static void blit(Texture* source, RenderTexture* destination, Material* material = nullptr,
                     int pass = -1);
    // The same into the active render target.
    static void blit(Texture* source, Material* material, int pass = -1);
    // Like blit, but from an opaque image effect of a camera whose sky is yet to paint every pixel that no
    // surface covers, the camera's depth is bound with `destination`: a pass drawn on the far plane that
    // passes the depth test only where it is greater (and writes no depth) then leaves out those pixels,
    // whose values the sky replaces. Anywhere else the same as blit.
    static void blitOverSurfaces(Texture* source, RenderTexture* destination, Material* material,
                                 int pass = -1);

    // Binds a target for what follows (null: the current camera's image, or the frame). `depthSlice`
    // picks one slice of a 3D texture.
    static void setRenderTarget(RenderTexture* target, int mip = 0, int depthSlice = -1);
    static RenderTexture* activeRenderTarget();
    static void clear(bool clearDepth, bool clearColor, const Color& color, float depth = 1.0f);
    // Clips what later draws write to a rectangle of the target in pixels from the bottom-left; a width of
    // 0 clips nothing. Clears always cover the whole target.
    static void setScissor(int x, int y, int width, int height);

    // Draws with the pass chosen by Material::setPass, under `matrix` and the current camera's matrices
    // (or those of Immediate's matrix stack outside a camera).
    static void drawMeshNow(Mesh& mesh, const Matrix4x4& matrix, int subMesh = 0);

    // A compute buffer bound at storage binding `index` for every following draw until cleared.
    static void setRandomWriteTarget(int index, ComputeBuffer& buffer);
    static void clearRandomWriteTargets();

    static void executeCommandBuffer(CommandBuffer& buffer);
    static void copyTexture(Texture& source, Texture& destination);
};

// Immediate-mode drawing with the pass chosen by Material::setPass. With no matrix loaded, vertex
// positions are clip-space coordinates (x, y in -1..1, z -1..1); texture coordinates go through as given.
class Immediate {
public:
    enum class Mode { Triangles, Quads, Lines };

    static void begin(Mode mode);
    static void texCoord2(float u, float v);
    static void texCoord(const Vector3& uvw);
    static void color(const Color& color);
    static void vertex3(float x, float y, float z);
    static void vertex(const Vector3& v) { vertex3(v.x, v.y, v.z); }
    static void end();

    static void pushMatrix();
    static void popMatrix();
    static void loadIdentity();
    // x and y from 0 to 1 across the target.
    static void loadOrtho();
    static void loadProjectionMatrix(const Matrix4x4& projection);
    static void multMatrix(const Matrix4x4& m);
    static Matrix4x4 modelView();

    // Swaps front and back faces for every draw while set (kept across frames until changed).
    static bool invertCulling();
    static void setInvertCulling(bool invert);
};

}  // namespace engine
