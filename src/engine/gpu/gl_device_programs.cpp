// The OpenGL device's programs: compiling, reflecting what they declare, and binding their inputs.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/gpu/gl_device_impl.h"
#include "engine/gpu/gl_tables.h"
#include "engine/render/property_id.h"

namespace engine::gpu {

using namespace engine::render;

namespace {

// The length the driver reports counts the terminating NUL, so the returned string ends in '\0';
// firstErrorLine strips it. An object without a log reports 0, and the string still gets one
// character.
std::string infoLog(GLuint object, bool program) {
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

// Finds the first "error" in the log, then widens to the line around it. In "a\nb error\nc" the
// word is at 4, the newline before it at 1 and the one after at 9, so characters 2 to 8, "b
// error", come back.
std::string firstErrorLine(const std::string& log) {
    std::size_t start = log.find("error");
    start = start == std::string::npos ? 0 : log.rfind('\n', start);
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t end = log.find('\n', start);
    std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The NUL from infoLog would otherwise end up inside the message. The result is never empty,
    // which createProgram relies on when it tests `error` to see whether a stage has already
    // failed.
    while (!line.empty() && (line.back() == '\0' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line.empty() ? "unknown driver error" : line;
}

// GL lists an array uniform as "name[0]", while properties are looked up by the bare name, so
// "_Weights[0]" has to become "_Weights" before it is turned into an id.
std::string baseName(std::string name) {
    if (const auto bracket = name.find('['); bracket != std::string::npos) name.resize(bracket);
    return name;
}

}  // namespace

// Compiles the stages, links them and hands the linked program to reflect, whose result is what
// the handle stands for. A non-empty compute source takes precedence over the vertex and fragment
// sources. On failure `program` stays unset and `error` holds one line of the driver's log.
ProgramResult GlDevice::createProgram(const ProgramSource& source) {
    ProgramResult result;
    std::vector<GLuint> shaders;
    auto compile = [&](GLenum stage, const std::string& text) {
        GLuint shader = glCreateShader(stage);
        const char* str = text.c_str();
        glShaderSource(shader, 1, &str, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        // Only the first failing stage is reported; a later one does not overwrite its message.
        if (!ok && result.error.empty()) result.error = firstErrorLine(infoLog(shader, false));
        // Failed shaders are recorded too, so that the loop after linking deletes them.
        shaders.push_back(shader);
        return ok != 0;
    };
    bool ok = true;
    if (!source.compute.empty()) {
        ok = compile(GL_COMPUTE_SHADER, source.compute);
    } else {
        ok = compile(GL_VERTEX_SHADER, source.vertex);
        // The call stands left of `&&` so that the fragment shader is compiled even when the
        // vertex shader has failed.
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
    // A shader still attached to a program is only marked for deletion here and goes with the
    // program, so this is right after a successful link as well as after a failure.
    for (GLuint s : shaders) glDeleteShader(s);
    if (!program) return result;
    result.program = m_programs.add(reflect(program, !source.compute.empty()));
    return result;
}

void GlDevice::destroyProgram(ProgramHandle program) {
    if (GlProgram* p = m_programs.get(program)) {
        glDeleteProgram(p->name);
        m_programs.remove(program);
    }
}

// Zero for an unknown handle and also for a draw program, since reflect fills the size only for
// compute; check before dividing by it.
glm::ivec3 GlDevice::threadGroupSize(ProgramHandle program) {
    GlProgram* p = m_programs.get(program);
    return p ? p->groupSize : glm::ivec3(0);
}

// Counts storage blocks only; uniform blocks are kept in a list of their own.
int GlDevice::storageBlockCount(ProgramHandle program) {
    GlProgram* p = m_programs.get(program);
    return p ? static_cast<int>(p->blocks.size()) : 0;
}

// Asks the linked program which uniforms and blocks are active and stores each under its property
// id, so that bindInputs can resolve them without querying GL by name. Sampler units and uniform
// block bindings are program state: they are set here once and hold for the program's life.
GlProgram GlDevice::reflect(GLuint name, bool compute) {
    GlProgram p;
    p.name = name;
    GLint count = 0;
    glGetProgramInterfaceiv(name, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    int nextUnit = 0;
    for (GLint i = 0; i < count; ++i) {
        // The order here fixes the order of `values`: 0 name length, 1 type, 2 location, 3 array
        // size, 4 block index.
        const GLenum props[] = {GL_NAME_LENGTH, GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE, GL_BLOCK_INDEX};
        GLint values[5] = {};
        glGetProgramResourceiv(name, GL_UNIFORM, GLuint(i), 5, props, 5, nullptr, values);
        if (values[4] != -1 || values[2] < 0) continue;  // block members and built-ins
        std::string text(static_cast<std::size_t>(values[0]), '\0');
        glGetProgramResourceName(name, GL_UNIFORM, GLuint(i), values[0], nullptr, text.data());
        // The reported length includes the terminator; left in the string, it would give a
        // different property id.
        text.resize(std::strlen(text.c_str()));
        GlUniform u;
        u.property = propertyId(baseName(text));
        u.type = GLenum(values[1]);
        u.location = values[2];
        u.arraySize = std::max(1, values[3]);
        if (isSamplerType(u.type)) {
            // Samplers are numbered from 0 in the order the driver lists them: the first gets unit
            // 0, the next unit 1. Images do not use up a number, as image units are counted
            // separately.
            u.unit = nextUnit++;
            glProgramUniform1i(name, u.location, u.unit);
        } else if (isImageType(u.type)) {
            // An image keeps the unit its shader declares, because ES does not let the application
            // change it; the unit is only read back.
            glGetUniformiv(name, u.location, &u.unit);
        } else if (floatsOfType(u.type) == 0) {
            // Neither sampler, image nor a type floatsOfType knows: uploadUniform could not size
            // its data, so the uniform is left out and never set.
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
        glGetProgramResourceName(name, GL_SHADER_STORAGE_BLOCK, GLuint(i), values[0], nullptr, text.data());
        text.resize(std::strlen(text.c_str()));
        // Storage blocks keep the binding written in the shader. bindInputs looks up random-write
        // targets by that same number, so shader and caller must agree on it.
        p.blocks.push_back({propertyId(baseName(text)), GLuint(values[1])});
    }
    // Uniform blocks take binding points in the order the program lists them.
    glGetProgramInterfaceiv(name, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLenum props[] = {GL_NAME_LENGTH};
        GLint length = 0;
        glGetProgramResourceiv(name, GL_UNIFORM_BLOCK, GLuint(i), 1, props, 1, nullptr, &length);
        std::string text(static_cast<std::size_t>(length), '\0');
        glGetProgramResourceName(name, GL_UNIFORM_BLOCK, GLuint(i), length, nullptr, text.data());
        text.resize(std::strlen(text.c_str()));
        // Uniform and storage buffers have separate sets of binding points, so uniform block 0 and
        // a storage block at binding 0 do not collide.
        glUniformBlockBinding(name, GLuint(i), GLuint(i));
        p.uniformBlocks.push_back({propertyId(baseName(text)), GLuint(i)});
    }
    // Asking a program without a compute stage for its group size is a GL error.
    if (compute) {
        GLint size[3] = {};
        glGetProgramiv(name, GL_COMPUTE_WORK_GROUP_SIZE, size);
        p.groupSize = {size[0], size[1], size[2]};
    }
    return p;
}

// Programs of the device's own (readbacks), in the profile's language.
ProgramHandle GlDevice::compileInternal(const char* vertexBody, const char* fragmentBody) {
    // `#version` has to come first in a shader, so the bodies passed in must not carry their own.
    // ES fragment shaders have no default float precision, hence the precision lines.
    const std::string header =
        m_es ? "#version 310 es\nprecision highp float;\nprecision highp int;\n" : "#version 450 core\n";
    // The empty third source makes createProgram take the vertex and fragment path. On failure the
    // returned handle is empty, and the caller has to test it.
    const ProgramResult result = createProgram({header + vertexBody, header + fragmentBody, {}});
    if (!result.program) Log::error("the device's readback program does not compile: " + result.error);
    return result.program;
}

// Binds what `program` reads and writes, issues the one barrier that makes earlier shader writes to any of
// it visible, and notes its images and storage blocks as what the work may write. Draws take the
// random-write targets at their storage bindings.
void GlDevice::bindInputs(const GlProgram& program, const PropertyResolver& properties, bool draw) {
    // Collects the barrier bits owed by all inputs, so that the loops below end in a single call.
    GLbitfield needed = 0;
    m_writing.textures.clear();
    m_writing.buffers.clear();
    for (const GlUniform& u : program.uniforms) {
        const ResolvedValue value = properties.resolve(u.property);
        if (isSamplerType(u.type)) {
            const GLenum target = samplerTarget(u.type);
            // Starts from the default and replaces it only when a live texture of the sampler's
            // own target is found. A 2D texture given to a 3D sampler therefore leaves the white
            // 3D one bound.
            GLuint texture = defaultTextureFor(u.type);
            if (value.kind == ResolvedValue::Kind::Texture)
                if (GlTexture* t = m_textures.get(value.texture.texture); t && t->target == target) {
                    applySampler(*t, value.texture.sampler);
                    texture = t->name;
                    needed |= pendingFor(m_writtenTextures, value.texture.texture.slot,
                                         GL_TEXTURE_FETCH_BARRIER_BIT);
                }
            // Must follow applySampler, which may switch the active unit to the edit unit;
            // selected any earlier, the bind below could land there.
            glActiveTexture(GLenum(GL_TEXTURE0 + u.unit));
            glBindTexture(target, texture);
        } else if (isImageType(u.type)) {
            if (value.kind != ResolvedValue::Kind::Texture) continue;
            GlTexture* t = m_textures.get(value.texture.texture);
            if (!t) continue;
            // A 3D texture is bound layered so that the shader reaches all its slices. The linear
            // format is asked for even if the texture is sRGB, because image units accept no sRGB
            // formats.
            glBindImageTexture(GLuint(u.unit), t->name, 0, t->target == GL_TEXTURE_3D ? GL_TRUE : GL_FALSE, 0,
                               GL_READ_WRITE, glFormat(t->desc.format, false).internal);
            needed |=
                pendingFor(m_writtenTextures, value.texture.texture.slot, GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
            // Counted as written even if the shader only reads it, since the binding is
            // read-write; at worst that costs a barrier.
            m_writing.textures.push_back(value.texture.texture.slot);
        } else {
            uploadUniform(program.name, u, value);
        }
    }
    for (const GlBufferBlock& block : program.uniformBlocks) {
        BufferHandle handle;
        if (const ResolvedValue value = properties.resolve(block.property);
            value.kind == ResolvedValue::Kind::Buffer)
            handle = value.buffer;
        // The handle is replaced by the one really bound, so the barrier lookup uses the zero
        // buffer's slot when the property named no buffer.
        handle = bindBufferBlock(GL_UNIFORM_BUFFER, block.binding, handle);
        needed |= pendingFor(m_writtenBuffers, handle.slot, GL_UNIFORM_BARRIER_BIT);
    }
    for (const GlBufferBlock& block : program.blocks) {
        BufferHandle handle;
        // In a draw, a random-write target at this binding wins over the block's property. A
        // dispatch ignores the targets and goes by the property alone.
        if (const auto target = m_randomWriteTargets.find(int(block.binding));
            draw && target != m_randomWriteTargets.end())
            handle = target->second;
        else if (const ResolvedValue value = properties.resolve(block.property);
                 value.kind == ResolvedValue::Kind::Buffer)
            handle = value.buffer;
        handle = bindBufferBlock(GL_SHADER_STORAGE_BUFFER, block.binding, handle);
        needed |= pendingFor(m_writtenBuffers, handle.slot, GL_SHADER_STORAGE_BARRIER_BIT);
        m_writing.buffers.push_back(handle.slot);
    }
    issueBarrier(needed);
}

BufferHandle GlDevice::bindBufferBlock(GLenum target, GLuint binding, BufferHandle handle) {
    // A block with no buffer of its own reads zeros rather than whatever the binding held last.
    GlBuffer* b = m_buffers.get(handle);
    if (!b) {
        // Relies on the zero buffer, which the constructor creates, staying alive as long as
        // programs are bound.
        handle = m_zeroBuffer;
        b = m_buffers.get(handle);
    }
    glBindBufferBase(target, binding, b->name);
    return handle;
}

// Sets the whole uniform, array included, on each call, so nothing is left over from an earlier
// draw. Missing values become 0 and surplus ones are dropped: a vec3[4] takes 12 floats, and if 6
// are given, elements 2 and 3 are zero.
void GlDevice::uploadUniform(GLuint program, const GlUniform& u, const ResolvedValue& value) {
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
            // GL_FALSE means the floats are taken column by column, for the 4x4 case below as
            // well.
            glProgramUniformMatrix3fv(program, u.location, n, GL_FALSE, f);
            break;
        case GL_FLOAT_MAT4:
            glProgramUniformMatrix4fv(program, u.location, n, GL_FALSE, f);
            break;
        default: {
            // Integer values travel as floats and are cut towards zero here: 2.9 becomes 2 and
            // -1.7 becomes -1. A float holds whole numbers exactly only up to 16777216, so larger
            // ones may arrive rounded.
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

GLuint GlDevice::defaultTextureFor(GLenum samplerType) {
    if (samplerType == GL_SAMPLER_CUBE) return 0;
    const TextureHandle h = samplerType == GL_SAMPLER_3D          ? m_white3D
                            : samplerType == GL_SAMPLER_2D_SHADOW ? m_whiteShadow
                                                                  : m_white2D;
    // Not checked for null: the three defaults are made in the constructor and must not be
    // destroyed while the device is in use.
    return m_textures.get(h)->name;
}

}  // namespace engine::gpu
