// The OpenGL device.
//
// [SECTION] Tables: formats, states
// [SECTION] Slot storage
// [SECTION] Device: textures, buffers, meshes
// [SECTION] Device: programs and their reflection
// [SECTION] Device: targets, draws, dispatches
// [SECTION] Factories
#include "engine/gpu/gl_device.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/log.h"
#include "engine/gpu/gl.h"
#include "engine/render/property_id.h"

namespace engine::gpu {
namespace {

using namespace engine::render;

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Tables: formats, states

struct GlFormat {
    GLenum internal;
    GLenum external;
    GLenum type;
};

GlFormat glFormat(TextureFormat format, bool srgb) {
    switch (format) {
        case TextureFormat::RGBA8:
            return {GLenum(srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8), GL_RGBA, GL_FLOAT};
        case TextureFormat::R8:
            return {GL_R8, GL_RED, GL_FLOAT};
        case TextureFormat::A8:
            return {GL_R8, GL_RED, GL_FLOAT};
        case TextureFormat::R16F:
            return {GL_R16F, GL_RED, GL_FLOAT};
        case TextureFormat::RG16F:
            return {GL_RG16F, GL_RG, GL_FLOAT};
        case TextureFormat::RGBA16F:
            return {GL_RGBA16F, GL_RGBA, GL_FLOAT};
        case TextureFormat::R32F:
            return {GL_R32F, GL_RED, GL_FLOAT};
        case TextureFormat::RG32F:
            return {GL_RG32F, GL_RG, GL_FLOAT};
        case TextureFormat::RGBA32F:
            return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
        case TextureFormat::Depth:
            return {GL_DEPTH24_STENCIL8, GL_DEPTH_COMPONENT, GL_FLOAT};
        case TextureFormat::Shadowmap:
            return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT};
    }
    return {GL_RGBA8, GL_RGBA, GL_FLOAT};
}

GLenum glCompare(CompareFunc f) {
    switch (f) {
        case CompareFunc::Never:
            return GL_NEVER;
        case CompareFunc::Less:
            return GL_LESS;
        case CompareFunc::Equal:
            return GL_EQUAL;
        case CompareFunc::LEqual:
            return GL_LEQUAL;
        case CompareFunc::Greater:
            return GL_GREATER;
        case CompareFunc::NotEqual:
            return GL_NOTEQUAL;
        case CompareFunc::GEqual:
            return GL_GEQUAL;
        case CompareFunc::Always:
            return GL_ALWAYS;
    }
    return GL_LEQUAL;
}

GLenum glBlend(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstColor:
            return GL_DST_COLOR;
        case BlendFactor::OneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::DstAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

GLenum glTopology(Topology t) {
    switch (t) {
        case Topology::Triangles:
            return GL_TRIANGLES;
        case Topology::Lines:
            return GL_LINES;
        case Topology::Points:
            return GL_POINTS;
    }
    return GL_TRIANGLES;
}

GLint glWrap(WrapMode w) {
    switch (w) {
        case WrapMode::Repeat:
            return GL_REPEAT;
        case WrapMode::Clamp:
            return GL_CLAMP_TO_EDGE;
        case WrapMode::Mirror:
            return GL_MIRRORED_REPEAT;
    }
    return GL_REPEAT;
}

int floatsOfType(GLenum type) {
    switch (type) {
        case GL_FLOAT:
        case GL_INT:
        case GL_UNSIGNED_INT:
        case GL_BOOL:
            return 1;
        case GL_FLOAT_VEC2:
        case GL_INT_VEC2:
            return 2;
        case GL_FLOAT_VEC3:
        case GL_INT_VEC3:
            return 3;
        case GL_FLOAT_VEC4:
        case GL_INT_VEC4:
            return 4;
        case GL_FLOAT_MAT3:
            return 9;
        case GL_FLOAT_MAT4:
            return 16;
        default:
            return 0;
    }
}

bool isSamplerType(GLenum type) {
    return type == GL_SAMPLER_2D || type == GL_SAMPLER_3D || type == GL_SAMPLER_2D_SHADOW ||
           type == GL_SAMPLER_CUBE;
}

bool isImageType(GLenum type) {
    return type == GL_IMAGE_2D || type == GL_IMAGE_3D;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Slot storage: handles are 1-based indices; freed slots are reused.

template <class T>
class Slots {
public:
    std::uint32_t add(T value) {
        if (!m_free.empty()) {
            const std::uint32_t id = m_free.back();
            m_free.pop_back();
            m_items[id - 1] = std::move(value);
            m_live[id - 1] = true;
            return id;
        }
        m_items.push_back(std::move(value));
        m_live.push_back(true);
        return static_cast<std::uint32_t>(m_items.size());
    }
    T* get(std::uint32_t id) {
        if (id == 0 || id > m_items.size() || !m_live[id - 1]) return nullptr;
        return &m_items[id - 1];
    }
    void remove(std::uint32_t id) {
        if (!get(id)) return;
        m_live[id - 1] = false;
        m_items[id - 1] = T{};
        m_free.push_back(id);
    }
    template <class F>
    void forEach(F&& f) {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_live[i]) f(m_items[i]);
    }

private:
    std::vector<T> m_items;
    std::vector<bool> m_live;
    std::vector<std::uint32_t> m_free;
};

struct GlTexture {
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    TextureDesc desc;
    SamplerDesc sampler;
    bool samplerApplied = false;
};

struct GlBuffer {
    GLuint name = 0;
    std::size_t bytes = 0;
};

struct GlMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    int indexCount = 0;
    int vertexCount = 0;
};

struct GlUniform {
    int property = -1;
    GLenum type = 0;
    GLint location = -1;
    int arraySize = 1;
    int unit = 0;  // samplers and images
};

struct GlStorageBlock {
    int property = -1;
    GLuint binding = 0;
};

struct GlProgram {
    GLuint name = 0;
    std::vector<GlUniform> uniforms;
    std::vector<GlStorageBlock> blocks;
    glm::ivec3 groupSize{0};
};

void APIENTRY onDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei,
                             const GLchar* message, const void*) {
    if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH) return;
    // Compile errors reach the log once, with their file and line, from the shader that failed.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    // The same fault repeats every frame; one line per distinct message is enough to find it.
    static std::unordered_set<GLuint> seen;
    if (!seen.insert(id).second || seen.size() > 64) return;
    engine::Log::error(std::string("OpenGL: ") + message);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Device: textures, buffers, meshes

class GlDevice final : public Device {
public:
    explicit GlDevice(std::unique_ptr<Context> context) : m_context(std::move(context)) {
        m_info.deviceType = "OpenGLCore";
        m_info.deviceVersion =
            std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION));
        m_info.renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        m_info.supportsCompute = major > 4 || (major == 4 && minor >= 3);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_info.maxTextureSize);

        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageCallback(onDebugMessage, nullptr);
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
        glEnable(GL_PROGRAM_POINT_SIZE);
        // Front faces wind clockwise on screen, the convention of the engine's left-handed world.
        glFrontFace(GL_CW);
        glCreateVertexArrays(1, &m_emptyVao);
        glCreateVertexArrays(1, &m_streamVao);
        glCreateBuffers(1, &m_streamVbo);
        glCreateBuffers(1, &m_streamIbo);
        describeVertexLayout(m_streamVao, m_streamVbo, m_streamIbo);

        const float white[4] = {1, 1, 1, 1};
        m_white2D = makeDefault({TextureDimension::Tex2D, TextureFormat::RGBA8}, white);
        m_white3D = makeDefault({TextureDimension::Tex3D, TextureFormat::RGBA8}, white);
        m_whiteShadow = makeDefault({TextureDimension::Tex2D, TextureFormat::Shadowmap}, white);
        m_zeroBuffer = createBuffer(256);
        const std::vector<std::byte> zeros(256);
        uploadBuffer(m_zeroBuffer, 0, zeros);
        setBackbufferSize(64, 64);
    }

    ~GlDevice() override {
        m_textures.forEach([](GlTexture& t) { glDeleteTextures(1, &t.name); });
        m_buffers.forEach([](GlBuffer& b) { glDeleteBuffers(1, &b.name); });
        m_meshes.forEach([](GlMesh& m) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        });
        m_programs.forEach([](GlProgram& p) { glDeleteProgram(p.name); });
        if (!m_queries.empty()) glDeleteQueries(GLsizei(m_queries.size()), m_queries.data());
        for (auto& [key, fbo] : m_framebuffers) glDeleteFramebuffers(1, &fbo.name);
        if (m_backFbo) glDeleteFramebuffers(1, &m_backFbo);
        if (m_backColor) glDeleteTextures(1, &m_backColor);
        if (m_backDepth) glDeleteRenderbuffers(1, &m_backDepth);
        glDeleteVertexArrays(1, &m_emptyVao);
        glDeleteVertexArrays(1, &m_streamVao);
        glDeleteBuffers(1, &m_streamVbo);
        glDeleteBuffers(1, &m_streamIbo);
    }

    const DeviceInfo& info() const override { return m_info; }
    bool isNull() const override { return false; }

    TextureHandle createTexture(const TextureDesc& desc) override {
        GlTexture t;
        t.desc = desc;
        t.target = desc.dimension == TextureDimension::Tex3D ? GL_TEXTURE_3D : GL_TEXTURE_2D;
        glCreateTextures(t.target, 1, &t.name);
        const GlFormat f = glFormat(desc.format, desc.srgb);
        const int mips = std::max(1, desc.mipCount);
        if (t.target == GL_TEXTURE_3D)
            glTextureStorage3D(t.name, mips, f.internal, desc.width, desc.height, desc.depth);
        else
            glTextureStorage2D(t.name, mips, f.internal, desc.width, desc.height);
        if (desc.format == TextureFormat::A8) {
            const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
            glTextureParameteriv(t.name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        }
        glTextureParameteri(t.name, GL_TEXTURE_MAX_LEVEL, mips - 1);
        TextureHandle handle{m_textures.add(t)};
        applySampler(*m_textures.get(handle.id), SamplerDesc{});
        return handle;
    }

    void destroyTexture(TextureHandle texture) override {
        GlTexture* t = m_textures.get(texture.id);
        if (!t) return;
        forgetFramebuffersUsing(texture.id);
        m_writtenTextures.erase(texture.id);
        glDeleteTextures(1, &t->name);
        m_textures.remove(texture.id);
    }

    void uploadTexture(TextureHandle texture, int mip, std::span<const float> rgba) override {
        GlTexture* t = m_textures.get(texture.id);
        if (!t) return;
        const int w = std::max(1, t->desc.width >> mip);
        const int h = std::max(1, t->desc.height >> mip);
        const int d = t->target == GL_TEXTURE_3D ? std::max(1, t->desc.depth >> mip) : 1;
        const std::size_t texels = static_cast<std::size_t>(w) * h * d;
        if (rgba.size() < texels * 4) {
            Log::error("texture upload: " + std::to_string(rgba.size() / 4) +
                       " texels given for a level of " + std::to_string(texels));
            return;
        }
        barrierBeforeTextureUpdate(texture.id);
        GlFormat f = glFormat(t->desc.format, t->desc.srgb);
        const float* data = rgba.data();
        GLenum external = GL_RGBA;
        std::vector<float> packed;
        if (isDepthFormat(t->desc.format) || channelCount(t->desc.format) != 4) {
            // Single- and two-channel formats take their channels from the front of each texel, except A8,
            // whose only channel is the alpha.
            const int channels = channelCount(t->desc.format);
            const int first = t->desc.format == TextureFormat::A8 ? 3 : 0;
            packed.resize(texels * channels);
            for (std::size_t i = 0; i < texels; ++i)
                for (int c = 0; c < channels; ++c) packed[i * channels + c] = rgba[i * 4 + first + c];
            data = packed.data();
            external = f.external;
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (t->target == GL_TEXTURE_3D)
            glTextureSubImage3D(t->name, mip, 0, 0, 0, w, h, d, external, GL_FLOAT, data);
        else
            glTextureSubImage2D(t->name, mip, 0, 0, w, h, external, GL_FLOAT, data);
    }

    void setSampler(TextureHandle texture, const SamplerDesc& sampler) override {
        if (GlTexture* t = m_textures.get(texture.id)) applySampler(*t, sampler);
    }

    void generateMips(TextureHandle texture) override {
        if (GlTexture* t = m_textures.get(texture.id); t && t->desc.mipCount > 1) {
            barrierBeforeTextureUpdate(texture.id);
            glGenerateTextureMipmap(t->name);
        }
    }

    std::vector<float> readTexture(TextureHandle texture, int mip) override {
        GlTexture* t = m_textures.get(texture.id);
        if (!t) return {};
        const int w = std::max(1, t->desc.width >> mip);
        const int h = std::max(1, t->desc.height >> mip);
        const int d = t->target == GL_TEXTURE_3D ? std::max(1, t->desc.depth >> mip) : 1;
        const std::size_t texels = static_cast<std::size_t>(w) * h * d;
        std::vector<float> out(texels * 4);
        barrierBeforeTextureUpdate(texture.id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (isDepthFormat(t->desc.format)) {
            std::vector<float> depth(texels);
            glGetTextureImage(t->name, mip, GL_DEPTH_COMPONENT, GL_FLOAT,
                              GLsizei(depth.size() * sizeof(float)), depth.data());
            for (std::size_t i = 0; i < texels; ++i)
                out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = out[i * 4 + 3] = depth[i];
        } else {
            // Reading RGBA lets GL fill missing channels (0 for g/b, 1 for alpha) and applies the A8 swizzle
            // nowhere, so A8 is read as red and moved to alpha here.
            glGetTextureImage(t->name, mip, GL_RGBA, GL_FLOAT, GLsizei(out.size() * sizeof(float)),
                              out.data());
            if (t->desc.format == TextureFormat::A8)
                for (std::size_t i = 0; i < texels; ++i) {
                    out[i * 4 + 3] = out[i * 4];
                    out[i * 4] = 0.0f;
                }
        }
        return out;
    }

    BufferHandle createBuffer(std::size_t bytes) override {
        GlBuffer b;
        b.bytes = std::max<std::size_t>(bytes, 4);
        glCreateBuffers(1, &b.name);
        glNamedBufferStorage(b.name, GLsizeiptr(b.bytes), nullptr, GL_DYNAMIC_STORAGE_BIT);
        return BufferHandle{m_buffers.add(b)};
    }

    void destroyBuffer(BufferHandle buffer) override {
        if (GlBuffer* b = m_buffers.get(buffer.id)) {
            glDeleteBuffers(1, &b->name);
            m_buffers.remove(buffer.id);
        }
        m_writtenBuffers.erase(buffer.id);
        std::erase_if(m_randomWriteTargets, [&](const auto& entry) { return entry.second == buffer; });
    }

    void uploadBuffer(BufferHandle buffer, std::size_t offset, std::span<const std::byte> bytes) override {
        GlBuffer* b = m_buffers.get(buffer.id);
        if (!b || bytes.empty()) return;
        barrierBeforeBufferUpdate(buffer.id);
        const std::size_t size = std::min(bytes.size(), b->bytes - std::min(offset, b->bytes));
        glNamedBufferSubData(b->name, GLintptr(offset), GLsizeiptr(size), bytes.data());
    }

    void readBuffer(BufferHandle buffer, std::size_t offset, std::span<std::byte> out) override {
        GlBuffer* b = m_buffers.get(buffer.id);
        if (!b || out.empty()) return;
        barrierBeforeBufferUpdate(buffer.id);
        const std::size_t size = std::min(out.size(), b->bytes - std::min(offset, b->bytes));
        glGetNamedBufferSubData(b->name, GLintptr(offset), GLsizeiptr(size), out.data());
    }

    MeshHandle createMesh(const MeshData& data) override {
        GlMesh m;
        glCreateVertexArrays(1, &m.vao);
        glCreateBuffers(1, &m.vbo);
        glCreateBuffers(1, &m.ibo);
        glNamedBufferData(m.vbo, GLsizeiptr(data.vertices.size_bytes()), data.vertices.data(),
                          GL_STATIC_DRAW);
        glNamedBufferData(m.ibo, GLsizeiptr(data.indices.size_bytes()), data.indices.data(), GL_STATIC_DRAW);
        describeVertexLayout(m.vao, m.vbo, m.ibo);
        m.indexCount = static_cast<int>(data.indices.size());
        m.vertexCount = static_cast<int>(data.vertices.size());
        return MeshHandle{m_meshes.add(m)};
    }

    void destroyMesh(MeshHandle mesh) override {
        if (GlMesh* m = m_meshes.get(mesh.id)) {
            glDeleteVertexArrays(1, &m->vao);
            glDeleteBuffers(1, &m->vbo);
            glDeleteBuffers(1, &m->ibo);
            m_meshes.remove(mesh.id);
        }
    }

    // -----------------------------------------------------------------------------------------------------
    // [SECTION] Device: programs and their reflection

    ProgramResult createProgram(const ProgramSource& source) override {
        ProgramResult result;
        std::vector<GLuint> shaders;
        auto compile = [&](GLenum stage, const std::string& text) {
            GLuint shader = glCreateShader(stage);
            const char* str = text.c_str();
            glShaderSource(shader, 1, &str, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok && result.error.empty()) result.error = firstErrorLine(infoLog(shader, false));
            shaders.push_back(shader);
            return ok != 0;
        };
        bool ok = true;
        if (!source.compute.empty()) {
            ok = compile(GL_COMPUTE_SHADER, source.compute);
        } else {
            ok = compile(GL_VERTEX_SHADER, source.vertex);
            ok = compile(GL_FRAGMENT_SHADER, source.fragment) && ok;
        }
        GLuint program = 0;
        if (ok) {
            program = glCreateProgram();
            for (GLuint s : shaders) glAttachShader(program, s);
            glLinkProgram(program);
            GLint linked = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            if (!linked) {
                result.error = "link: " + firstErrorLine(infoLog(program, true));
                glDeleteProgram(program);
                program = 0;
            }
        }
        for (GLuint s : shaders) glDeleteShader(s);
        if (!program) return result;
        result.program = ProgramHandle{m_programs.add(reflect(program, !source.compute.empty()))};
        return result;
    }

    void destroyProgram(ProgramHandle program) override {
        if (GlProgram* p = m_programs.get(program.id)) {
            glDeleteProgram(p->name);
            m_programs.remove(program.id);
        }
    }

    glm::ivec3 threadGroupSize(ProgramHandle program) override {
        GlProgram* p = m_programs.get(program.id);
        return p ? p->groupSize : glm::ivec3(0);
    }

    // -----------------------------------------------------------------------------------------------------
    // [SECTION] Device: targets, draws, dispatches

    void setBackbufferSize(int width, int height) override {
        width = std::max(1, width);
        height = std::max(1, height);
        if (width == m_backSize.x && height == m_backSize.y) return;
        m_backSize = {width, height};
        // The frame is drawn offscreen in both cases, so pictures can be read back after a window has
        // shown (and invalidated) its own back buffer.
        if (m_backFbo) glDeleteFramebuffers(1, &m_backFbo);
        if (m_backColor) glDeleteTextures(1, &m_backColor);
        if (m_backDepth) glDeleteRenderbuffers(1, &m_backDepth);
        glCreateTextures(GL_TEXTURE_2D, 1, &m_backColor);
        glTextureStorage2D(m_backColor, 1, GL_RGBA8, width, height);
        glCreateRenderbuffers(1, &m_backDepth);
        glNamedRenderbufferStorage(m_backDepth, GL_DEPTH24_STENCIL8, width, height);
        glCreateFramebuffers(1, &m_backFbo);
        glNamedFramebufferTexture(m_backFbo, GL_COLOR_ATTACHMENT0, m_backColor, 0);
        glNamedFramebufferRenderbuffer(m_backFbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
    }

    glm::ivec2 backbufferSize() const override { return m_backSize; }

    void setRenderTarget(const RenderTargetSetup& setup) override {
        if (setup.backbuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, m_backFbo);
            // The final pass encodes sRGB itself.
            glDisable(GL_FRAMEBUFFER_SRGB);
            glViewport(0, 0, m_backSize.x, m_backSize.y);
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebufferFor(setup));
        // A target written as an image before is now written (and blended over) by the rasteriser.
        GLbitfield needed = pendingFor(m_writtenTextures, setup.depth.texture.id, GL_FRAMEBUFFER_BARRIER_BIT);
        for (int i = 0; i < setup.colorCount; ++i)
            needed |= pendingFor(m_writtenTextures, setup.colors[i].texture.id, GL_FRAMEBUFFER_BARRIER_BIT);
        issueBarrier(needed);
        glEnable(GL_FRAMEBUFFER_SRGB);
        glm::ivec2 size{setup.width, setup.height};
        const TargetAttachment& first = setup.colorCount > 0 ? setup.colors[0] : setup.depth;
        if (GlTexture* t = m_textures.get(first.texture.id); t && (size.x <= 0 || size.y <= 0))
            size = {std::max(1, t->desc.width >> first.mip), std::max(1, t->desc.height >> first.mip)};
        glViewport(0, 0, std::max(1, size.x), std::max(1, size.y));
    }

    void setViewport(int x, int y, int width, int height) override { glViewport(x, y, width, height); }

    void clear(bool color, const glm::vec4& value, bool depth, float depthValue) override {
        GLbitfield mask = 0;
        if (color) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(value.r, value.g, value.b, value.a);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (depth) {
            glDepthMask(GL_TRUE);
            glClearDepth(depthValue);
            glStencilMask(0xFF);
            glClearStencil(0);
            mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        }
        glDisable(GL_SCISSOR_TEST);
        if (mask) glClear(mask);
        m_stateKnown = false;
    }

    void draw(const DrawCall& call) override {
        GlProgram* program = m_programs.get(call.program.id);
        if (!program) return;
        applyState(call.state);
        glUseProgram(program->name);
        static const struct NoProperties final : PropertyResolver {
            ResolvedValue resolve(int) const override { return {}; }
        } none;
        bindInputs(*program, call.properties ? *call.properties : none, true);
        const GLenum mode = glTopology(call.topology);
        if (call.transient) {
            glNamedBufferData(m_streamVbo, GLsizeiptr(call.transient->vertices.size_bytes()),
                              call.transient->vertices.data(), GL_STREAM_DRAW);
            glNamedBufferData(m_streamIbo, GLsizeiptr(call.transient->indices.size_bytes()),
                              call.transient->indices.data(), GL_STREAM_DRAW);
            glBindVertexArray(m_streamVao);
            glDrawElements(mode, GLsizei(call.transient->indices.size()), GL_UNSIGNED_INT, nullptr);
        } else if (GlMesh* mesh = m_meshes.get(call.mesh.id)) {
            glBindVertexArray(mesh->vao);
            const int count = call.indexCount > 0 ? call.indexCount : mesh->indexCount - call.firstIndex;
            glDrawElements(mode, count, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(call.firstIndex) * 4));
        } else {
            glBindVertexArray(m_emptyVao);
            glDrawArrays(mode, 0, call.vertexCount);
        }
        markWrites();
    }

    void dispatch(ProgramHandle programHandle, glm::ivec3 groups,
                  const PropertyResolver& properties) override {
        GlProgram* program = m_programs.get(programHandle.id);
        if (!program || groups.x <= 0 || groups.y <= 0 || groups.z <= 0) return;
        glUseProgram(program->name);
        bindInputs(*program, properties, false);
        glDispatchCompute(GLuint(groups.x), GLuint(groups.y), GLuint(groups.z));
        markWrites();
    }

    void setRandomWriteTarget(int index, BufferHandle buffer) override {
        m_randomWriteTargets[index] = buffer;
    }
    void clearRandomWriteTargets() override { m_randomWriteTargets.clear(); }

    void copyTexture(TextureHandle source, TextureHandle destination) override {
        GlTexture* s = m_textures.get(source.id);
        GlTexture* d = m_textures.get(destination.id);
        if (!s || !d) return;
        barrierBeforeTextureUpdate(source.id);
        barrierBeforeTextureUpdate(destination.id);
        const int depth = s->target == GL_TEXTURE_3D ? std::min(s->desc.depth, d->desc.depth) : 1;
        glCopyImageSubData(s->name, s->target, 0, 0, 0, 0, d->name, d->target, 0, 0, 0, 0,
                           std::min(s->desc.width, d->desc.width), std::min(s->desc.height, d->desc.height),
                           depth);
    }

    std::vector<std::uint8_t> readBackbuffer() override {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_backSize.x) * m_backSize.y * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_backSize.x, m_backSize.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    void present() override {
        if (!m_context->hasWindow()) return;
        // A window's own framebuffer may be sRGB-capable: the copy must not encode again.
        glDisable(GL_FRAMEBUFFER_SRGB);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, m_backSize.x, m_backSize.y, 0, 0, m_backSize.x, m_backSize.y,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, m_backFbo);
        m_context->swapBuffers();
    }
    void finish() override { glFinish(); }
    const DeviceStats& stats() const override { return m_stats; }

    std::uint32_t writeTimestamp() override {
        GLuint query = 0;
        if (!m_freeQueries.empty()) {
            query = m_freeQueries.back();
            m_freeQueries.pop_back();
        } else {
            glGenQueries(1, &query);
            m_queries.push_back(query);
        }
        glQueryCounter(query, GL_TIMESTAMP);
        return query;
    }

    std::optional<std::uint64_t> readTimestamp(std::uint32_t ticket, bool wait) override {
        if (std::find(m_queries.begin(), m_queries.end(), ticket) == m_queries.end()) return std::nullopt;
        if (!wait) {
            GLint ready = 0;
            glGetQueryObjectiv(ticket, GL_QUERY_RESULT_AVAILABLE, &ready);
            if (!ready) return std::nullopt;
        }
        GLuint64 time = 0;
        glGetQueryObjectui64v(ticket, GL_QUERY_RESULT, &time);
        m_freeQueries.push_back(ticket);
        return time;
    }

private:
    static void describeVertexLayout(GLuint vao, GLuint vbo, GLuint ibo) {
        glVertexArrayVertexBuffer(vao, 0, vbo, 0, sizeof(Vertex));
        glVertexArrayElementBuffer(vao, ibo);
        auto attribute = [vao](GLuint index, int count, std::size_t offset) {
            glEnableVertexArrayAttrib(vao, index);
            glVertexArrayAttribFormat(vao, index, count, GL_FLOAT, GL_FALSE, GLuint(offset));
            glVertexArrayAttribBinding(vao, index, 0);
        };
        attribute(0, 3, offsetof(Vertex, position));
        attribute(1, 3, offsetof(Vertex, normal));
        attribute(2, 4, offsetof(Vertex, tangent));
        attribute(3, 2, offsetof(Vertex, uv));
        attribute(4, 4, offsetof(Vertex, color));
    }

    TextureHandle makeDefault(TextureDesc desc, const float* rgba) {
        TextureHandle handle = createTexture(desc);
        uploadTexture(handle, 0, std::span<const float>(rgba, 4));
        return handle;
    }

    void applySampler(GlTexture& t, const SamplerDesc& s) {
        if (t.samplerApplied && t.sampler == s) return;
        const bool mips = t.desc.mipCount > 1;
        GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
        if (s.filter == FilterMode::Bilinear) {
            magFilter = GL_LINEAR;
            minFilter = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        } else if (s.filter == FilterMode::Trilinear) {
            magFilter = GL_LINEAR;
            minFilter = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        } else if (mips) {
            minFilter = GL_NEAREST_MIPMAP_NEAREST;
        }
        glTextureParameteri(t.name, GL_TEXTURE_MIN_FILTER, minFilter);
        glTextureParameteri(t.name, GL_TEXTURE_MAG_FILTER, magFilter);
        const GLint wrap = glWrap(s.wrap);
        glTextureParameteri(t.name, GL_TEXTURE_WRAP_S, wrap);
        glTextureParameteri(t.name, GL_TEXTURE_WRAP_T, wrap);
        glTextureParameteri(t.name, GL_TEXTURE_WRAP_R, wrap);
        if (t.desc.format == TextureFormat::Shadowmap) {
            glTextureParameteri(t.name, GL_TEXTURE_COMPARE_MODE,
                                s.compareDepth ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
            glTextureParameteri(t.name, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        t.sampler = s;
        t.samplerApplied = true;
    }

    static std::string infoLog(GLuint object, bool program) {
        GLint length = 0;
        if (program)
            glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
        else
            glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        if (program)
            glGetProgramInfoLog(object, length, nullptr, log.data());
        else
            glGetShaderInfoLog(object, length, nullptr, log.data());
        return log;
    }

    static std::string firstErrorLine(const std::string& log) {
        std::size_t start = log.find("error");
        start = start == std::string::npos ? 0 : log.rfind('\n', start);
        start = start == std::string::npos ? 0 : start + 1;
        std::size_t end = log.find('\n', start);
        std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!line.empty() && (line.back() == '\0' || line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        return line.empty() ? "unknown driver error" : line;
    }

    static std::string baseName(std::string name) {
        if (const auto bracket = name.find('['); bracket != std::string::npos) name.resize(bracket);
        return name;
    }

    GlProgram reflect(GLuint name, bool compute) {
        GlProgram p;
        p.name = name;
        GLint count = 0;
        glGetProgramInterfaceiv(name, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
        int nextUnit = 0;
        for (GLint i = 0; i < count; ++i) {
            const GLenum props[] = {GL_NAME_LENGTH, GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE, GL_BLOCK_INDEX};
            GLint values[5] = {};
            glGetProgramResourceiv(name, GL_UNIFORM, GLuint(i), 5, props, 5, nullptr, values);
            if (values[4] != -1 || values[2] < 0) continue;  // block members and built-ins
            std::string text(static_cast<std::size_t>(values[0]), '\0');
            glGetProgramResourceName(name, GL_UNIFORM, GLuint(i), values[0], nullptr, text.data());
            text.resize(std::strlen(text.c_str()));
            GlUniform u;
            u.property = propertyId(baseName(text));
            u.type = GLenum(values[1]);
            u.location = values[2];
            u.arraySize = std::max(1, values[3]);
            if (isSamplerType(u.type)) {
                u.unit = nextUnit++;
                glProgramUniform1i(name, u.location, u.unit);
            } else if (isImageType(u.type)) {
                glGetUniformiv(name, u.location, &u.unit);
            } else if (floatsOfType(u.type) == 0) {
                continue;
            }
            p.uniforms.push_back(u);
        }
        glGetProgramInterfaceiv(name, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i) {
            const GLenum props[] = {GL_NAME_LENGTH, GL_BUFFER_BINDING};
            GLint values[2] = {};
            glGetProgramResourceiv(name, GL_SHADER_STORAGE_BLOCK, GLuint(i), 2, props, 2, nullptr, values);
            std::string text(static_cast<std::size_t>(values[0]), '\0');
            glGetProgramResourceName(name, GL_SHADER_STORAGE_BLOCK, GLuint(i), values[0], nullptr,
                                     text.data());
            text.resize(std::strlen(text.c_str()));
            p.blocks.push_back({propertyId(baseName(text)), GLuint(values[1])});
        }
        if (compute) {
            GLint size[3] = {};
            glGetProgramiv(name, GL_COMPUTE_WORK_GROUP_SIZE, size);
            p.groupSize = {size[0], size[1], size[2]};
        }
        return p;
    }

    // Binds what `program` reads and writes, issues the one barrier that makes earlier shader writes to
    // any of it visible, and notes its images and storage blocks as written once the work is issued.
    // Draws take the random-write targets at their storage bindings.
    void bindInputs(const GlProgram& program, const PropertyResolver& properties, bool draw) {
        GLbitfield needed = 0;
        m_writing.textures.clear();
        m_writing.buffers.clear();
        for (const GlUniform& u : program.uniforms) {
            const ResolvedValue value = properties.resolve(u.property);
            if (isSamplerType(u.type)) {
                GLuint texture = defaultTextureFor(u.type);
                if (value.kind == ResolvedValue::Kind::Texture)
                    if (GlTexture* t = m_textures.get(value.texture.texture.id);
                        t && t->target == targetOf(u.type)) {
                        applySampler(*t, value.texture.sampler);
                        texture = t->name;
                        needed |= pendingFor(m_writtenTextures, value.texture.texture.id,
                                             GL_TEXTURE_FETCH_BARRIER_BIT);
                    }
                glBindTextureUnit(GLuint(u.unit), texture);
            } else if (isImageType(u.type)) {
                if (value.kind != ResolvedValue::Kind::Texture) continue;
                GlTexture* t = m_textures.get(value.texture.texture.id);
                if (!t) continue;
                glBindImageTexture(GLuint(u.unit), t->name, 0,
                                   t->target == GL_TEXTURE_3D ? GL_TRUE : GL_FALSE, 0, GL_READ_WRITE,
                                   glFormat(t->desc.format, false).internal);
                needed |= pendingFor(m_writtenTextures, value.texture.texture.id,
                                     GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
                m_writing.textures.push_back(value.texture.texture.id);
            } else {
                uploadUniform(program.name, u, value);
            }
        }
        for (const GlStorageBlock& block : program.blocks) {
            BufferHandle handle;
            if (const auto target = m_randomWriteTargets.find(int(block.binding));
                draw && target != m_randomWriteTargets.end())
                handle = target->second;
            else if (const ResolvedValue value = properties.resolve(block.property);
                     value.kind == ResolvedValue::Kind::Buffer)
                handle = value.buffer;
            if (!m_buffers.get(handle.id)) handle = m_zeroBuffer;
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, block.binding, m_buffers.get(handle.id)->name);
            needed |= pendingFor(m_writtenBuffers, handle.id, GL_SHADER_STORAGE_BARRIER_BIT);
            m_writing.buffers.push_back(handle.id);
        }
        issueBarrier(needed);
    }

    // -----------------------------------------------------------------------------------------------------
    // Barriers follow the data: a resource a shader wrote (image store, storage buffer) keeps the kinds of
    // barrier still owed to it; the first read of a kind that is owed issues that barrier, which covers
    // every write before it.

    static constexpr GLbitfield kReadBarriers =
        GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT |
        GL_TEXTURE_UPDATE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT | GL_FRAMEBUFFER_BARRIER_BIT;

    static GLbitfield pendingFor(const std::unordered_map<std::uint32_t, GLbitfield>& written,
                                 std::uint32_t id, GLbitfield kind) {
        const auto found = written.find(id);
        return found == written.end() ? 0 : found->second & kind;
    }

    void issueBarrier(GLbitfield bits) {
        if (!bits) return;
        glMemoryBarrier(bits);
        ++m_stats.memoryBarriers;
        auto settle = [bits](std::unordered_map<std::uint32_t, GLbitfield>& written) {
            for (auto it = written.begin(); it != written.end();) {
                it->second &= ~bits;
                it = it->second ? std::next(it) : written.erase(it);
            }
        };
        settle(m_writtenTextures);
        settle(m_writtenBuffers);
    }

    void markWrites() {
        for (std::uint32_t id : m_writing.textures) m_writtenTextures[id] = kReadBarriers;
        for (std::uint32_t id : m_writing.buffers) m_writtenBuffers[id] = kReadBarriers;
    }

    void barrierBeforeTextureUpdate(std::uint32_t texture) {
        issueBarrier(pendingFor(m_writtenTextures, texture, GL_TEXTURE_UPDATE_BARRIER_BIT));
    }
    void barrierBeforeBufferUpdate(std::uint32_t buffer) {
        issueBarrier(pendingFor(m_writtenBuffers, buffer, GL_BUFFER_UPDATE_BARRIER_BIT));
    }

    void uploadUniform(GLuint program, const GlUniform& u, const ResolvedValue& value) {
        const int per = floatsOfType(u.type);
        const int needed = per * u.arraySize;
        m_scratch.assign(static_cast<std::size_t>(needed), 0.0f);
        if (value.kind == ResolvedValue::Kind::Floats && value.floats)
            std::copy_n(value.floats, std::min(needed, value.floatCount), m_scratch.begin());
        const float* f = m_scratch.data();
        const GLsizei n = u.arraySize;
        switch (u.type) {
            case GL_FLOAT:
                glProgramUniform1fv(program, u.location, n, f);
                break;
            case GL_FLOAT_VEC2:
                glProgramUniform2fv(program, u.location, n, f);
                break;
            case GL_FLOAT_VEC3:
                glProgramUniform3fv(program, u.location, n, f);
                break;
            case GL_FLOAT_VEC4:
                glProgramUniform4fv(program, u.location, n, f);
                break;
            case GL_FLOAT_MAT3:
                glProgramUniformMatrix3fv(program, u.location, n, GL_FALSE, f);
                break;
            case GL_FLOAT_MAT4:
                glProgramUniformMatrix4fv(program, u.location, n, GL_FALSE, f);
                break;
            default: {
                m_intScratch.resize(m_scratch.size());
                for (std::size_t i = 0; i < m_scratch.size(); ++i)
                    m_intScratch[i] = static_cast<GLint>(m_scratch[i]);
                const GLint* v = m_intScratch.data();
                if (per == 1) glProgramUniform1iv(program, u.location, n, v);
                if (per == 2) glProgramUniform2iv(program, u.location, n, v);
                if (per == 3) glProgramUniform3iv(program, u.location, n, v);
                if (per == 4) glProgramUniform4iv(program, u.location, n, v);
            }
        }
    }

    static GLenum targetOf(GLenum samplerType) {
        return samplerType == GL_SAMPLER_3D ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    }

    GLuint defaultTextureFor(GLenum samplerType) {
        TextureHandle h = samplerType == GL_SAMPLER_3D          ? m_white3D
                          : samplerType == GL_SAMPLER_2D_SHADOW ? m_whiteShadow
                                                                : m_white2D;
        return m_textures.get(h.id)->name;
    }

    void applyState(const RenderState& s) {
        if (m_stateKnown && s == m_state) return;
        if (s.cull == CullMode::Off) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(s.cull == CullMode::Back ? GL_BACK : GL_FRONT);
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(glCompare(s.depthTest));
        glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
        if (s.blend) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(glBlend(s.srcColor), glBlend(s.dstColor), glBlend(s.srcAlpha),
                                glBlend(s.dstAlpha));
        } else {
            glDisable(GL_BLEND);
        }
        const GLboolean c = s.colorWrite ? GL_TRUE : GL_FALSE;
        glColorMask(c, c, c, c);
        m_state = s;
        m_stateKnown = true;
    }

    GLuint framebufferFor(const RenderTargetSetup& setup) {
        std::vector<std::uint32_t> key;
        for (int i = 0; i < setup.colorCount; ++i)
            key.insert(key.end(), {setup.colors[i].texture.id, std::uint32_t(setup.colors[i].mip),
                                   std::uint32_t(setup.colors[i].layer + 1)});
        key.push_back(0xFFFFFFFFu);
        key.insert(key.end(), {setup.depth.texture.id, std::uint32_t(setup.depth.mip)});
        if (auto found = m_framebuffers.find(key); found != m_framebuffers.end()) return found->second.name;
        GLuint fbo = 0;
        glCreateFramebuffers(1, &fbo);
        auto attach = [&](GLenum point, const TargetAttachment& a) {
            GlTexture* t = m_textures.get(a.texture.id);
            if (!t) return;
            if (t->target == GL_TEXTURE_3D && a.layer >= 0)
                glNamedFramebufferTextureLayer(fbo, point, t->name, a.mip, a.layer);
            else
                glNamedFramebufferTexture(fbo, point, t->name, a.mip);
        };
        std::vector<GLenum> drawBuffers;
        for (int i = 0; i < setup.colorCount; ++i) {
            attach(GLenum(GL_COLOR_ATTACHMENT0 + i), setup.colors[i]);
            drawBuffers.push_back(GLenum(GL_COLOR_ATTACHMENT0 + i));
        }
        if (GlTexture* d = m_textures.get(setup.depth.texture.id))
            attach(d->desc.format == TextureFormat::Depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                   setup.depth);
        if (drawBuffers.empty())
            glNamedFramebufferDrawBuffer(fbo, GL_NONE);
        else
            glNamedFramebufferDrawBuffers(fbo, GLsizei(drawBuffers.size()), drawBuffers.data());
        const GLenum status = glCheckNamedFramebufferStatus(fbo, GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            std::string what;
            auto describe = [&](const char* role, const TargetAttachment& a) {
                if (GlTexture* t = m_textures.get(a.texture.id))
                    what += std::string(" ") + role + " " + formatName(t->desc.format) + " " +
                            std::to_string(t->desc.width) + "x" + std::to_string(t->desc.height);
            };
            for (int i = 0; i < setup.colorCount; ++i) describe("colour", setup.colors[i]);
            describe("depth", setup.depth);
            Log::error("render target incomplete (GL status " + std::to_string(status) + "):" + what);
        }
        std::vector<std::uint32_t> textures{setup.depth.texture.id};
        for (int i = 0; i < setup.colorCount; ++i) textures.push_back(setup.colors[i].texture.id);
        m_framebuffers.emplace(std::move(key), Framebuffer{fbo, std::move(textures)});
        return fbo;
    }

    void forgetFramebuffersUsing(std::uint32_t textureId) {
        for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
            const auto& used = it->second.textures;
            if (std::find(used.begin(), used.end(), textureId) != used.end()) {
                glDeleteFramebuffers(1, &it->second.name);
                it = m_framebuffers.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::unique_ptr<Context> m_context;
    DeviceInfo m_info;
    Slots<GlTexture> m_textures;
    Slots<GlBuffer> m_buffers;
    Slots<GlMesh> m_meshes;
    Slots<GlProgram> m_programs;
    struct Framebuffer {
        GLuint name = 0;
        std::vector<std::uint32_t> textures;
    };
    std::map<std::vector<std::uint32_t>, Framebuffer> m_framebuffers;
    std::map<int, BufferHandle> m_randomWriteTargets;
    // Shader-written resources by handle id, with the barrier kinds still owed to each.
    std::unordered_map<std::uint32_t, GLbitfield> m_writtenTextures, m_writtenBuffers;
    // What the draw or dispatch being issued may write.
    struct {
        std::vector<std::uint32_t> textures, buffers;
    } m_writing;
    DeviceStats m_stats;
    GLuint m_emptyVao = 0, m_streamVao = 0, m_streamVbo = 0, m_streamIbo = 0;
    GLuint m_backFbo = 0, m_backColor = 0, m_backDepth = 0;
    glm::ivec2 m_backSize{0};
    TextureHandle m_white2D, m_white3D, m_whiteShadow;
    BufferHandle m_zeroBuffer;
    RenderState m_state;
    bool m_stateKnown = false;
    std::vector<float> m_scratch;
    std::vector<GLint> m_intScratch;
    std::vector<GLuint> m_queries, m_freeQueries;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Factories

std::unique_ptr<render::Device> createGlDevice(std::unique_ptr<Context> context, std::string& error) {
    if (!context || !context->makeCurrent()) {
        error = "no OpenGL context to draw with";
        return nullptr;
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 4 || (major == 4 && minor < 5)) {
        error = "OpenGL 4.5 core needed, the driver offers " + std::to_string(major) + "." +
                std::to_string(minor);
        return nullptr;
    }
    return std::make_unique<GlDevice>(std::move(context));
}

std::unique_ptr<render::Device> createHeadlessDevice(std::string& error) {
    auto context = createHeadlessContext(error);
    if (!context) return nullptr;
    return createGlDevice(std::move(context), error);
}

}  // namespace engine::gpu
