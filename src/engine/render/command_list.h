#pragma once
// The command-buffer operations, declared once. Each command is a plain struct below and one entry of
// YINGLING_RENDER_COMMANDS; the Command variant, the command names and the replay (which must handle every
// alternative or it does not compile, see CommandExecutor in command_buffer.cpp) all follow from that list.
#include <string>
#include <variant>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/device.h"
#include "engine/render/properties.h"
#include "engine/render/texture.h"

namespace engine {

class Mesh;
class Material;
class ComputeShader;
class ComputeBuffer;

enum class BuiltinRenderTextureType {
    None,           // no target / no texture
    CurrentActive,  // whatever target is bound when the command runs (a light's shadow map in its events)
    CameraTarget,   // the camera's colour target (the lit image in camera events)
    Depth,          // the camera's depth texture
    GBuffer,        // the camera's surfaces: albedo, specular colour, smoothness, normal, packed
};

// A texture or target as a command names it: a built-in one, a temporary by property id, or a texture.
struct RenderTargetIdentifier {
    enum class Kind { Builtin, Temporary, Texture };
    Kind kind = Kind::Builtin;
    BuiltinRenderTextureType builtin = BuiltinRenderTextureType::None;
    int id = -1;
    Ref<Texture> texture;

    RenderTargetIdentifier() = default;
    RenderTargetIdentifier(BuiltinRenderTextureType type) : builtin(type) {}  // NOLINT: implicit by design
    RenderTargetIdentifier(int propertyId) : kind(Kind::Temporary), id(propertyId) {}  // NOLINT
    RenderTargetIdentifier(Texture* t);                                                // NOLINT
    RenderTargetIdentifier(RenderTexture* t);                                          // NOLINT
    bool operator==(const RenderTargetIdentifier&) const = default;
};

struct PropertyOverrides {
    bool present = false;
    render::PropertySheet values;
    bool operator==(const PropertyOverrides&) const = default;
};

namespace cmd {

struct SetRenderTarget {
    RenderTargetIdentifier color;
    RenderTargetIdentifier depth;  // None: the colour target's own depth buffer
    int mip = 0;
    int depthSlice = -1;
    bool operator==(const SetRenderTarget&) const;
};
struct ClearRenderTarget {
    bool clearDepth = true;
    bool clearColor = true;
    Color color{0.0f};
    float depth = 1.0f;
    bool operator==(const ClearRenderTarget&) const;
};
struct SetViewProjectionMatrices {
    Matrix4x4 view{1.0f};
    Matrix4x4 projection{1.0f};
    bool operator==(const SetViewProjectionMatrices&) const;
};
struct DrawMesh {
    Ref<Mesh> mesh;
    Matrix4x4 matrix{1.0f};
    Ref<Material> material;
    int subMesh = 0;
    int pass = -1;  // -1: every pass
    PropertyOverrides properties;
    bool operator==(const DrawMesh&) const;
};
struct DrawProcedural {
    Matrix4x4 matrix{1.0f};
    Ref<Material> material;
    int pass = 0;
    render::Topology topology = render::Topology::Triangles;
    int vertexCount = 0;
    PropertyOverrides properties;
    bool operator==(const DrawProcedural&) const;
};
struct Blit {
    RenderTargetIdentifier source;  // None: no source (the material draws on its own)
    RenderTargetIdentifier destination;
    Ref<Material> material;  // empty: a plain copy
    int pass = -1;
    bool operator==(const Blit&) const;
};
struct CopyTexture {
    RenderTargetIdentifier source;
    RenderTargetIdentifier destination;
    bool operator==(const CopyTexture&) const;
};
struct SetGlobalFloat {
    int id;
    float value;
    bool operator==(const SetGlobalFloat&) const;
};
struct SetGlobalVector {
    int id;
    Vector4 value;
    bool operator==(const SetGlobalVector&) const;
};
struct SetGlobalMatrix {
    int id;
    Matrix4x4 value;
    bool operator==(const SetGlobalMatrix&) const;
};
struct SetGlobalFloatArray {
    int id;
    std::vector<float> values;
    bool operator==(const SetGlobalFloatArray&) const;
};
struct SetGlobalTexture {
    int id;
    RenderTargetIdentifier texture;
    bool operator==(const SetGlobalTexture&) const;
};
struct SetGlobalBuffer {
    int id;
    Ref<ComputeBuffer> buffer;
    bool operator==(const SetGlobalBuffer&) const;
};
struct EnableShaderKeyword {
    std::string keyword;
    bool operator==(const EnableShaderKeyword&) const;
};
struct DisableShaderKeyword {
    std::string keyword;
    bool operator==(const DisableShaderKeyword&) const;
};
struct GetTemporaryRT {
    int id;
    RenderTextureDescriptor descriptor;
    FilterMode filter = FilterMode::Point;
    bool operator==(const GetTemporaryRT&) const;
};
struct ReleaseTemporaryRT {
    int id;
    bool operator==(const ReleaseTemporaryRT&) const;
};
struct SetShadowSamplingMode {
    RenderTargetIdentifier target;
    ShadowSamplingMode mode;
    bool operator==(const SetShadowSamplingMode&) const;
};
struct SetComputeFloatParam {
    Ref<ComputeShader> shader;
    int id;
    float value;
    bool operator==(const SetComputeFloatParam&) const;
};
struct SetComputeVectorParam {
    Ref<ComputeShader> shader;
    int id;
    Vector4 value;
    bool operator==(const SetComputeVectorParam&) const;
};
struct SetComputeFloatParams {
    Ref<ComputeShader> shader;
    int id;
    std::vector<float> values;
    bool operator==(const SetComputeFloatParams&) const;
};
struct SetComputeTextureParam {
    Ref<ComputeShader> shader;
    int kernel;
    int id;
    RenderTargetIdentifier texture;
    bool operator==(const SetComputeTextureParam&) const;
};
struct SetComputeBufferParam {
    Ref<ComputeShader> shader;
    int kernel;
    int id;
    Ref<ComputeBuffer> buffer;
    bool operator==(const SetComputeBufferParam&) const;
};
struct DispatchCompute {
    Ref<ComputeShader> shader;
    int kernel;
    glm::ivec3 groups;
    bool operator==(const DispatchCompute&) const;
};

}  // namespace cmd

#define YINGLING_RENDER_COMMANDS(X) \
    X(SetRenderTarget)              \
    X(ClearRenderTarget)            \
    X(SetViewProjectionMatrices)    \
    X(DrawMesh)                     \
    X(DrawProcedural)               \
    X(Blit)                         \
    X(CopyTexture)                  \
    X(SetGlobalFloat)               \
    X(SetGlobalVector)              \
    X(SetGlobalMatrix)              \
    X(SetGlobalFloatArray)          \
    X(SetGlobalTexture)             \
    X(SetGlobalBuffer)              \
    X(EnableShaderKeyword)          \
    X(DisableShaderKeyword)         \
    X(GetTemporaryRT)               \
    X(ReleaseTemporaryRT)           \
    X(SetShadowSamplingMode)        \
    X(SetComputeFloatParam)         \
    X(SetComputeVectorParam)        \
    X(SetComputeFloatParams)        \
    X(SetComputeTextureParam)       \
    X(SetComputeBufferParam)        \
    X(DispatchCompute)

#define YINGLING_COMMAND_ALTERNATIVE(Name) , cmd::Name
// The leading monostate keeps the list macro free of a first-element special case; it is never recorded.
using Command = std::variant<std::monostate YINGLING_RENDER_COMMANDS(YINGLING_COMMAND_ALTERNATIVE)>;
#undef YINGLING_COMMAND_ALTERNATIVE

// The command's name as the list spells it ("DrawMesh"), for logs and tests.
const char* commandName(const Command& command);

}  // namespace engine
