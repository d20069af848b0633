// The OpenGL device: construction, what the context offers, the driver's messages, factories.
#include "engine/gpu/gl_device.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/gpu/gl_device_impl.h"

namespace engine::gpu {
namespace {

// `seen` is the device's own set of messages logged: a fault one device hit is logged again on the next.
void APIENTRY onDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei,
                             const GLchar* message, const void* seen) {
    if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH) return;
    // Compile errors reach the log once, with their file and line, from the shader that failed.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    // The same fault repeats every frame; one line per distinct message is enough to find it.
    auto& logged = *static_cast<std::unordered_set<GLuint>*>(const_cast<void*>(seen));
    if (logged.size() >= 64 || !logged.insert(id).second) return;
    engine::Log::error(std::string("OpenGL: ") + message);
}

bool hasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))), name) == 0)
            return true;
    return false;
}

glm::ivec2 contextVersion() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return {major, minor};
}

bool isEsContext() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

}  // namespace

GlDevice::GlDevice(std::unique_ptr<Context> context, bool es) : m_context(std::move(context)), m_es(es) {
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    m_info.deviceType = m_es ? "OpenGLES3" : "OpenGLCore";
    // An ES driver's string already starts with "OpenGL ES"; a desktop one is the bare version.
    m_info.deviceVersion = m_es ? version : "OpenGL " + version;
    m_info.renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_info.shaderProfile = m_es ? render::GlslProfile::Es310 : render::GlslProfile::Desktop450;
    const glm::ivec2 v = contextVersion();
    m_info.supportsCompute = m_es ? (v.x > 3 || (v.x == 3 && v.y >= 1)) : (v.x > 4 || (v.x == 4 && v.y >= 3));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_info.maxTextureSize);
    glGetIntegerv(GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS, &m_info.maxComputeStorageBlocks);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &m_editUnit);
    m_editUnit = std::max(1, m_editUnit) - 1;

    // Debug output is core in desktop 4.3; ES 3.1 has it where the driver offers KHR_debug.
    m_debugOutput = !m_es || hasExtension("GL_KHR_debug");
    if (m_debugOutput) {
        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageCallback(onDebugMessage, &m_loggedMessages);
    }
    m_timestamps = !m_es || hasExtension("GL_EXT_disjoint_timer_query");
    if (!m_es) {
        // ES always filters cube maps across faces and takes gl_PointSize from the vertex shader.
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
        glEnable(GL_PROGRAM_POINT_SIZE);
    }
    // Front faces wind clockwise on screen, the convention of the engine's left-handed world.
    glFrontFace(GL_CW);
    glGenVertexArrays(1, &m_emptyVao);
    glGenVertexArrays(1, &m_streamVao);
    glGenBuffers(1, &m_streamVbo);
    glGenBuffers(1, &m_streamIbo);
    describeVertexLayout(m_streamVao, m_streamVbo, m_streamIbo);
    glGenFramebuffers(1, &m_readFbo);
    glGenFramebuffers(1, &m_copyFbo);

    const float white[4] = {1, 1, 1, 1};
    m_white2D = makeDefault({render::TextureDimension::Tex2D, render::TextureFormat::RGBA8}, white);
    m_white3D = makeDefault({render::TextureDimension::Tex3D, render::TextureFormat::RGBA8}, white);
    m_whiteShadow = makeDefault({render::TextureDimension::Tex2D, render::TextureFormat::Shadowmap}, white);
    m_zeroBuffer = createBuffer(256);
    const std::vector<std::byte> zeros(256);
    uploadBuffer(m_zeroBuffer, 0, zeros);
    setBackbufferSize(64, 64);
}

GlDevice::~GlDevice() {
    // The driver may still talk while the context goes, after the set it logs into is gone.
    if (m_debugOutput) glDebugMessageCallback(nullptr, nullptr);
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
    glDeleteFramebuffers(1, &m_readFbo);
    glDeleteFramebuffers(1, &m_copyFbo);
    glDeleteVertexArrays(1, &m_emptyVao);
    glDeleteVertexArrays(1, &m_streamVao);
    glDeleteBuffers(1, &m_streamVbo);
    glDeleteBuffers(1, &m_streamIbo);
}

const render::DeviceInfo& GlDevice::info() const {
    return m_info;
}
bool GlDevice::isNull() const {
    return false;
}
const render::DeviceStats& GlDevice::stats() const {
    return m_stats;
}

std::unique_ptr<render::Device> createGlDevice(std::unique_ptr<Context> context, std::string& error) {
    if (!context || !context->makeCurrent()) {
        error = "no OpenGL context to draw with";
        return nullptr;
    }
    const bool es = isEsContext();
    const glm::ivec2 v = contextVersion();
    const glm::ivec2 needed = es ? glm::ivec2(3, 1) : glm::ivec2(4, 5);
    if (v.x < needed.x || (v.x == needed.x && v.y < needed.y)) {
        error = std::string(es ? "OpenGL ES" : "OpenGL") + " " + std::to_string(needed.x) + "." +
                std::to_string(needed.y) + " needed, the driver offers " + std::to_string(v.x) + "." +
                std::to_string(v.y);
        return nullptr;
    }
    return std::make_unique<GlDevice>(std::move(context), es);
}

std::unique_ptr<render::Device> createHeadlessDevice(GlApi api, std::string& error) {
    auto context = createHeadlessContext(api, error);
    if (!context) return nullptr;
    return createGlDevice(std::move(context), error);
}

}  // namespace engine::gpu
