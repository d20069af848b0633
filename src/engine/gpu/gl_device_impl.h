#pragma once
// The OpenGL device's class, shared by its source files (private to engine/gpu):
//   gl_device.cpp            construction, limits, the debug log, factories
//   gl_device_resources.cpp  textures, buffers, meshes
//   gl_device_programs.cpp   programs, their reflection, binding a program's inputs
//   gl_device_work.cpp       targets, draws, dispatches, copies, barriers, the frame
//
// One code path serves OpenGL 4.5 core and OpenGL ES 3.1: objects are edited through binding points, not
// direct state access, and uploads use the format and type pairs both APIs accept. The few differences
// (sRGB write control, seamless cube maps, point size) ask `m_es`.
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/gpu/context.h"
#include "engine/gpu/gl.h"
#include "engine/render/handle_slots.h"

namespace engine::gpu {

// The device list names render's types unqualified; this header is private to the backend.
using namespace engine::render;

struct GlTexture {
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    render::TextureDesc desc;
    render::SamplerDesc sampler;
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

// A storage or uniform block: the property whose buffer it binds, at which binding point.
struct GlBufferBlock {
    int property = -1;
    GLuint binding = 0;
};

struct GlProgram {
    GLuint name = 0;
    std::vector<GlUniform> uniforms;
    std::vector<GlBufferBlock> blocks;         // storage blocks
    std::vector<GlBufferBlock> uniformBlocks;  // read-only records
    glm::ivec3 groupSize{0};
};

class GlDevice final : public render::Device {
public:
    GlDevice(std::unique_ptr<Context> context, bool es);
    ~GlDevice() override;

#define YINGLING_DEVICE_OVERRIDE(R, name, params, args, qualifier) R name params qualifier override;
    YINGLING_DEVICE_METHODS(YINGLING_DEVICE_OVERRIDE)
#undef YINGLING_DEVICE_OVERRIDE

private:
    // Resources
    static void describeVertexLayout(GLuint vao, GLuint vbo, GLuint ibo);
    render::TextureHandle makeDefault(render::TextureDesc desc, const float* rgba);
    void applySampler(GlTexture& t, const render::SamplerDesc& s);
    void bindForEdit(const GlTexture& t);
    std::vector<float> readColor(const GlTexture& t, int mip, glm::ivec3 size);
    std::vector<float> readDepth(render::TextureHandle texture, int mip, glm::ivec2 size);

    // Programs
    GlProgram reflect(GLuint name, bool compute);
    render::ProgramHandle compileInternal(const char* vertexBody, const char* fragmentBody);
    void bindInputs(const GlProgram& program, const render::PropertyResolver& properties, bool draw);
    // Binds `handle` (or the zero buffer when it names none) to a block; returns the buffer bound.
    render::BufferHandle bindBufferBlock(GLenum target, GLuint binding, render::BufferHandle handle);
    void uploadUniform(GLuint program, const GlUniform& u, const render::ResolvedValue& value);
    GLuint defaultTextureFor(GLenum samplerType);

    // Work
    void applyState(const render::RenderState& s);
    GLuint framebufferFor(const render::RenderTargetSetup& setup);
    void forgetFramebuffersUsing(std::uint32_t textureSlot);
    // Colour attachment `index` of the bound target to `value`, as integers where it holds integers.
    void clearAttachment(int index, const glm::vec4& value);
    void attach(GLenum framebufferTarget, GLenum point, const GlTexture& t, int mip, int layer);
    void bindDrawFramebuffer(GLuint fbo);

    // Barriers follow the data: a resource a shader wrote (image store, storage buffer) keeps the kinds of
    // barrier still owed to it; the first read of a kind that is owed issues that barrier, which covers
    // every write before it.
    using Written = std::unordered_map<std::uint32_t, GLbitfield>;
    static GLbitfield pendingFor(const Written& written, std::uint32_t slot, GLbitfield kind);
    void issueBarrier(GLbitfield bits);
    void markWrites();
    void barrierBeforeTextureUpdate(std::uint32_t textureSlot);
    void barrierBeforeBufferUpdate(std::uint32_t bufferSlot);

    std::unique_ptr<Context> m_context;
    bool m_es;
    bool m_timestamps;           // GPU time queries
    bool m_debugOutput = false;  // the driver's messages reach the log
    render::DeviceInfo m_info;
    render::DeviceStats m_stats;
    std::unordered_set<GLuint> m_loggedMessages;  // the driver's messages this device has logged
    render::HandleSlots<GlTexture, render::TextureTag> m_textures{"texture"};
    render::HandleSlots<GlBuffer, render::BufferTag> m_buffers{"buffer"};
    render::HandleSlots<GlMesh, render::MeshTag> m_meshes{"mesh"};
    render::HandleSlots<GlProgram, render::ProgramTag> m_programs{"program"};
    struct Framebuffer {
        GLuint name = 0;
        std::vector<std::uint32_t> textures;  // slots of the attached textures
    };
    std::map<std::vector<std::uint32_t>, Framebuffer> m_framebuffers;
    std::map<int, render::BufferHandle> m_randomWriteTargets;
    Written m_writtenTextures, m_writtenBuffers;  // by slot
    struct {
        std::vector<std::uint32_t> textures, buffers;
    } m_writing;  // what the draw or dispatch being issued may write
    GLuint m_emptyVao = 0, m_streamVao = 0, m_streamVbo = 0, m_streamIbo = 0;
    GLuint m_backFbo = 0, m_backColor = 0, m_backDepth = 0;
    GLuint m_drawFbo = 0;                 // the framebuffer draws go to now
    int m_colorCount = 1;                 // colour attachments of that framebuffer
    unsigned m_integerColors = 0;         // bit i: colour attachment i of it holds integers
    GLuint m_readFbo = 0;                 // for readbacks and copies
    GLuint m_copyFbo = 0;                 // the other end of copies
    render::ProgramHandle m_depthReader;  // draws a depth texture's values as colour, for readback
    glm::ivec2 m_backSize{0};
    GLint m_editUnit = 0;     // the texture unit textures are bound to while being made or changed
    glm::ivec4 m_scissor{0};  // x, y, width, height; width 0: no clip
    render::TextureHandle m_white2D, m_white3D, m_whiteShadow;
    render::BufferHandle m_zeroBuffer;
    render::RenderState m_state;
    bool m_stateKnown = false;
    std::vector<float> m_scratch;
    std::vector<GLint> m_intScratch;
    std::vector<GLuint> m_queries, m_freeQueries;  // timestamp queries: all made, and those handed back
};

}  // namespace engine::gpu
