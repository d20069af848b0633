#pragma once
// The seam between the render API and a graphics backend. engine::render decides what to draw and keeps all
// CPU-side state; a Device only executes: it owns GPU objects behind typed handles and runs draws, blits and
// dispatches. Two devices exist: the OpenGL one (engine/gpu) and the null device, which accepts everything
// and draws nothing, so logic and scene tests run without a context.
//
// Ownership: the render object that created a handle destroys it (textures, buffers, meshes); programs
// belong to the Shader that compiled them. All calls happen on the main thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

// ---------------------------------------------------------------------------------------------------------
// Handles

// A slot of the device's table and the generation the slot was in when the object was made: once the object
// is destroyed the slot's generation moves on, so a handle kept past the destroy names nothing (and is
// refused) even when a new object takes the slot.
template <class Tag>
struct Handle {
    std::uint32_t slot = 0;  // 1-based; 0 is no object
    std::uint32_t generation = 0;
    explicit operator bool() const { return slot != 0; }
    bool operator==(const Handle&) const = default;
};
using TextureHandle = Handle<struct TextureTag>;
using BufferHandle = Handle<struct BufferTag>;
using MeshHandle = Handle<struct MeshTag>;
using ProgramHandle = Handle<struct ProgramTag>;

// ---------------------------------------------------------------------------------------------------------
// Textures

enum class TextureFormat : std::uint8_t {
    RGBA8,  // 8-bit unorm; sRGB or linear by the texture's flag
    R8,
    A8,  // one 8-bit channel read as alpha
    R16F,
    RG16F,  // two 16-bit float channels (red, green)
    RGBA16F,
    R32F,
    RG32F,
    RGBA32F,
    RGBA32UI,  // four 32-bit unsigned integers, read with texelFetch: bits a shader packs itself
    Depth,     // 24-bit depth (+8 stencil), sampled as plain depth
    Shadowmap  // 24-bit depth sampled with depth comparison unless switched to raw depth
};

int channelCount(TextureFormat format);
bool isDepthFormat(TextureFormat format);
const char* formatName(TextureFormat format);

enum class TextureDimension : std::uint8_t { Tex2D, Tex3D };
enum class FilterMode : std::uint8_t { Point, Bilinear, Trilinear };
enum class WrapMode : std::uint8_t { Repeat, Clamp, Mirror };

struct TextureDesc {
    TextureDimension dimension = TextureDimension::Tex2D;
    TextureFormat format = TextureFormat::RGBA8;
    bool srgb = false;  // only meaningful for RGBA8
    int width = 1;
    int height = 1;
    int depth = 1;  // slices of a 3D texture
    int mipCount = 1;
    bool renderTarget = false;
    bool randomWrite = false;  // writable as an image from compute or fragment shaders
};

struct SamplerDesc {
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Repeat;
    bool compareDepth = true;  // Shadowmap format only: comparison sampling (else raw depth)
    bool operator==(const SamplerDesc&) const = default;
};

// ---------------------------------------------------------------------------------------------------------
// Meshes: one interleaved vertex layout serves every mesh (position, normal, tangent, uv, colour).

enum class Topology : std::uint8_t { Triangles, Lines, Points };

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 0.0f, 1.0f};
    glm::vec4 tangent{1.0f, 0.0f, 0.0f, 1.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
};

struct MeshData {
    std::span<const Vertex> vertices;
    std::span<const std::uint32_t> indices;
};

// ---------------------------------------------------------------------------------------------------------
// Programs. The shading language a device compiles: GLSL 4.50 (desktop OpenGL) or GLSL ES 3.10.

enum class GlslProfile { Desktop450, Es310 };

// Sources come assembled (version line, defines, #line markers) from shader_source.h.

struct ProgramSource {
    std::string vertex;
    std::string fragment;
    std::string compute;  // non-empty: a compute program (vertex/fragment unused)
};

struct ProgramResult {
    ProgramHandle program;
    std::string error;  // the driver's first message when compilation or linking failed
};

// ---------------------------------------------------------------------------------------------------------
// Render state of a pass

enum class CullMode : std::uint8_t { Off, Front, Back };
enum class CompareFunc : std::uint8_t { Never, Less, Equal, LEqual, Greater, NotEqual, GEqual, Always };
enum class StencilOp : std::uint8_t { Keep, Zero, Replace, IncrSat, DecrSat, Invert, IncrWrap, DecrWrap };
enum class BlendFactor : std::uint8_t {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstColor,
    OneMinusDstColor,
    DstAlpha,
    OneMinusDstAlpha
};

// What the stencil test does on the faces of one side: its comparison of the reference with the stored value
// (both under the read mask), and what is written (under the write mask) when the stencil test fails, when
// it passes and the depth test fails, and when both pass.
struct StencilFace {
    CompareFunc test = CompareFunc::Always;
    StencilOp fail = StencilOp::Keep;
    StencilOp depthFail = StencilOp::Keep;
    StencilOp pass = StencilOp::Keep;
    bool operator==(const StencilFace&) const = default;
};

// Off unless a pass sets it; then it applies to targets whose depth has stencil bits.
struct StencilState {
    bool enabled = false;
    std::uint8_t reference = 0;
    std::uint8_t readMask = 0xFF;
    std::uint8_t writeMask = 0xFF;
    StencilFace front;
    StencilFace back;
    bool operator==(const StencilState&) const = default;
};

struct RenderState {
    CullMode cull = CullMode::Back;
    CompareFunc depthTest = CompareFunc::LEqual;
    bool depthWrite = true;
    bool blend = false;
    BlendFactor srcColor = BlendFactor::One;
    BlendFactor dstColor = BlendFactor::Zero;
    BlendFactor srcAlpha = BlendFactor::One;
    BlendFactor dstAlpha = BlendFactor::Zero;
    bool colorWrite = true;
    StencilState stencil;
    bool operator==(const RenderState&) const = default;
};

// ---------------------------------------------------------------------------------------------------------
// Shader inputs. The device asks a resolver, by property id (property_id.h), for the value of every uniform,
// texture, image and buffer the program declares; what is not found gets a neutral default (zero values,
// a white texture, no buffer).

struct BoundTexture {
    TextureHandle texture;
    SamplerDesc sampler;
    TextureDimension dimension = TextureDimension::Tex2D;
    TextureFormat format = TextureFormat::RGBA8;
};

struct ResolvedValue {
    enum class Kind : std::uint8_t { None, Floats, Texture, Buffer };
    Kind kind = Kind::None;
    // Floats: a float, vector or matrix (column-major) or float array, as many floats as it holds.
    const float* floats = nullptr;
    int floatCount = 0;
    BoundTexture texture;
    BufferHandle buffer;
};

class PropertyResolver {
public:
    virtual ~PropertyResolver() = default;
    virtual ResolvedValue resolve(int propertyId) const = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Targets

struct TargetAttachment {
    TextureHandle texture;
    int mip = 0;
    int layer = -1;  // 3D: one slice; -1 attaches the whole texture
};

struct RenderTargetSetup {
    bool backbuffer = true;  // the default target (window or headless frame); colors/depth then unused
    std::array<TargetAttachment, 4> colors{};
    int colorCount = 0;
    TargetAttachment depth;
    int width = 0;
    int height = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Work

struct DrawCall {
    ProgramHandle program;
    RenderState state;
    Topology topology = Topology::Triangles;
    MeshHandle mesh;  // empty: procedural (vertexCount vertices, no attributes) or `transient`
    int firstIndex = 0;
    int indexCount = 0;  // 0: all indices of the mesh
    int vertexCount = 0;
    const MeshData* transient = nullptr;  // vertices streamed for this draw only (immediate mode)
    const PropertyResolver* properties = nullptr;
};

// Counts since the device was made, for tests and benchmarks.
struct DeviceStats {
    std::uint64_t memoryBarriers = 0;  // barriers issued between a shader's write and a read of it
};

struct DeviceInfo {
    std::string deviceType;     // e.g. "OpenGLCore", "OpenGLES3", "Null"
    std::string deviceVersion;  // the API and the driver's version string, e.g. "OpenGL ES 3.2 Mesa 22.3.6"
    std::string renderer;
    GlslProfile shaderProfile = GlslProfile::Desktop450;  // the language programs are assembled in
    bool supportsCompute = false;
    int maxTextureSize = 0;
    int maxComputeStorageBlocks = 0;  // storage blocks one kernel may bind
};

// ---------------------------------------------------------------------------------------------------------
// The device's methods, declared once: X(return type, name, (parameters), (arguments), qualifier). The
// interface, the null device's defaults and the forwarding device follow from this list, so a new method
// is one line here and its implementation in each backend (the null device answers it with a
// value-initialised result unless it needs more).
//
//   info, isNull, stats: what the device is and has done.
//   createTexture .. readTexture: `uploadTexture` takes 4 floats per texel for mip `mip`, covering the whole
//       level (all slices for 3D), converted to the texture's format; `readTexture` gives 4 floats per
//       texel of the whole level (depth formats: depth in every channel).
//   createBuffer .. readBuffer, createMesh, destroyMesh: plain storage.
//   createProgram .. storageBlockCount: programs, compute ones with their thread-group size, and how many
//       storage blocks a program binds (OpenGL ES 3.1 promises a compute program only 4).
//   setBackbufferSize, backbufferSize: the default target; the device keeps an offscreen frame this size.
//   setRenderTarget .. dispatch: work. `setScissor` clips later draws to a rectangle (width 0: no clip).
//       `clearColorTarget` clears only colour target `index` of the bound ones, so that targets drawn
//       together can each start from their own colour in one clear of them all.
//   setRandomWriteTarget: a buffer bound at storage binding `index` for every later draw whose program
//       declares a storage block there, until cleared or until the buffer is destroyed.
//   copyTexture: one whole level into another of the same size (formats must match in kind).
//   readBackbuffer: RGBA8 pixels of the default target, rows bottom to top.
//   present: shows the frame in the context's window, if any; finish waits for the GPU (benchmarks);
//       flush hands the work issued so far to the GPU without waiting for it (a software rasteriser starts
//       drawing only when handed work, and sets it up on the calling thread until then).
//   makeCurrent: the device's API context becomes the thread's, as its render context becomes current
//       (render_context.h), so devices side by side each get their own calls.
//   writeTimestamp, readTimestamp: GPU timing (the profiler). A ticket for the time, in nanoseconds, at
//       which the GPU reaches this point of the work issued so far; 0 when the device keeps no GPU time.
//       Reading hands the ticket back; without `wait` a time not taken yet reads as nothing and the ticket
//       stays.
#define YINGLING_DEVICE_METHODS(X)                                                                     \
    X(const DeviceInfo&, info, (), (), const)                                                          \
    X(bool, isNull, (), (), const)                                                                     \
    X(const DeviceStats&, stats, (), (), const)                                                        \
    X(TextureHandle, createTexture, (const TextureDesc& desc), (desc), )                               \
    X(void, destroyTexture, (TextureHandle texture), (texture), )                                      \
    X(void, uploadTexture, (TextureHandle texture, int mip, std::span<const float> rgba),              \
      (texture, mip, rgba), )                                                                          \
    X(void, setSampler, (TextureHandle texture, const SamplerDesc& sampler), (texture, sampler), )     \
    X(void, generateMips, (TextureHandle texture), (texture), )                                        \
    X(std::vector<float>, readTexture, (TextureHandle texture, int mip), (texture, mip), )             \
    X(BufferHandle, createBuffer, (std::size_t bytes), (bytes), )                                      \
    X(void, destroyBuffer, (BufferHandle buffer), (buffer), )                                          \
    X(void, uploadBuffer, (BufferHandle buffer, std::size_t offset, std::span<const std::byte> bytes), \
      (buffer, offset, bytes), )                                                                       \
    X(void, readBuffer, (BufferHandle buffer, std::size_t offset, std::span<std::byte> out),           \
      (buffer, offset, out), )                                                                         \
    X(MeshHandle, createMesh, (const MeshData& data), (data), )                                        \
    X(void, destroyMesh, (MeshHandle mesh), (mesh), )                                                  \
    X(ProgramResult, createProgram, (const ProgramSource& source), (source), )                         \
    X(void, destroyProgram, (ProgramHandle program), (program), )                                      \
    X(glm::ivec3, threadGroupSize, (ProgramHandle program), (program), )                               \
    X(int, storageBlockCount, (ProgramHandle program), (program), )                                    \
    X(void, setBackbufferSize, (int width, int height), (width, height), )                             \
    X(glm::ivec2, backbufferSize, (), (), const)                                                       \
    X(void, setRenderTarget, (const RenderTargetSetup& setup), (setup), )                              \
    X(void, setViewport, (int x, int y, int width, int height), (x, y, width, height), )               \
    X(void, setScissor, (int x, int y, int width, int height), (x, y, width, height), )                \
    X(void, clear, (bool color, const glm::vec4& value, bool depth, float depthValue),                 \
      (color, value, depth, depthValue), )                                                             \
    X(void, clearColorTarget, (int index, const glm::vec4& value), (index, value), )                   \
    X(void, draw, (const DrawCall& call), (call), )                                                    \
    X(void, dispatch, (ProgramHandle program, glm::ivec3 groups, const PropertyResolver& properties),  \
      (program, groups, properties), )                                                                 \
    X(void, setRandomWriteTarget, (int index, BufferHandle buffer), (index, buffer), )                 \
    X(void, clearRandomWriteTargets, (), (), )                                                         \
    X(void, copyTexture, (TextureHandle source, TextureHandle destination), (source, destination), )   \
    X(std::vector<std::uint8_t>, readBackbuffer, (), (), )                                             \
    X(void, present, (), (), )                                                                         \
    X(void, makeCurrent, (), (), )                                                                     \
    X(void, finish, (), (), )                                                                          \
    X(void, flush, (), (), )                                                                           \
    X(std::uint32_t, writeTimestamp, (), (), )                                                         \
    X(std::optional<std::uint64_t>, readTimestamp, (std::uint32_t ticket, bool wait), (ticket, wait), )

class Device {
public:
    virtual ~Device() = default;
#define YINGLING_DEVICE_DECLARE(R, name, params, args, qualifier) virtual R name params qualifier = 0;
    YINGLING_DEVICE_METHODS(YINGLING_DEVICE_DECLARE)
#undef YINGLING_DEVICE_DECLARE
};

// Passes every call to another device; a test derives from it to change one answer or watch one call.
class ForwardingDevice : public Device {
public:
    explicit ForwardingDevice(std::unique_ptr<Device> inner) : m_inner(std::move(inner)) {}
#define YINGLING_DEVICE_FORWARD(R, name, params, args, qualifier) \
    R name params qualifier override {                            \
        return m_inner->name args;                                \
    }
    YINGLING_DEVICE_METHODS(YINGLING_DEVICE_FORWARD)
#undef YINGLING_DEVICE_FORWARD

private:
    std::unique_ptr<Device> m_inner;
};

// A device that accepts everything and draws nothing, reporting `info` (type "Null", compute supported
// and a 16384 texture limit unless given otherwise). Textures and buffers keep their sizes and buffers their
// bytes, so readbacks answer with the right amount of data (zeros for textures).
DeviceInfo nullDeviceInfo();
std::unique_ptr<Device> makeNullDevice(DeviceInfo info = nullDeviceInfo());

}  // namespace engine::render
