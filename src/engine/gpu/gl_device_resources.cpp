// The OpenGL device's textures, buffers and meshes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/gpu/gl_device_impl.h"
#include "engine/gpu/gl_tables.h"
#include "engine/render/property_id.h"

namespace engine::gpu {

using namespace engine::render;

namespace {

// Each level halves the one before and stops at 1: a 20x5 texture has a level 3 of 2x1. Only 3D
// textures have depth; for the rest it is 1 whatever the description says.
glm::ivec3 levelSize(const GlTexture& t, int mip) {
    return {std::max(1, t.desc.width >> mip), std::max(1, t.desc.height >> mip),
            t.target == GL_TEXTURE_3D ? std::max(1, t.desc.depth >> mip) : 1};
}

// Clamping first keeps values outside 0..1 from wrapping round in the byte. Halves round up, so
// 0.5 gives 127.5 and then 128.
std::uint8_t unorm8(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Texels in the client format and type of glFormat (both APIs accept exactly these pairs), from 4 floats
// per texel. Single- and two-channel formats take their channels from the front of each texel, except A8,
// whose only channel is the alpha.
std::vector<std::byte> packTexels(TextureFormat format, std::span<const float> rgba, std::size_t texels) {
    std::vector<std::byte> out;
    // Appends the value's bytes in the machine's own order, which is how GL reads client data by
    // default.
    auto put = [&out](const auto& value) {
        const auto* bytes = reinterpret_cast<const std::byte*>(&value);
        out.insert(out.end(), bytes, bytes + sizeof(value));
    };
    const int channels = channelCount(format);
    // Index of the first float taken from each texel: 3, the alpha, for A8 and 0 for the others.
    const int first = format == TextureFormat::A8 ? 3 : 0;
    for (std::size_t i = 0; i < texels; ++i) {
        const float* texel = &rgba[i * 4];
        switch (format) {
            case TextureFormat::RGBA8:
            case TextureFormat::R8:
            case TextureFormat::A8:
                for (int c = 0; c < channels; ++c) put(unorm8(texel[first + c]));
                break;
            case TextureFormat::Depth:
                // Depth fills the upper 24 bits and leaves the low 8 at zero: 0.5 becomes 8388608,
                // shifted to 0x80000000. The constant is a double because a float product could
                // not keep all 24 bits after rounding.
                put(static_cast<std::uint32_t>(std::lround(std::clamp(texel[0], 0.0f, 1.0f) * 16777215.0))
                    << 8);
                break;
            case TextureFormat::Shadowmap:
                // The full 32-bit range is used, so 1.0 becomes 4294967295. That needs llround, as
                // `long` has only 32 bits on some platforms.
                put(static_cast<std::uint32_t>(
                    std::llround(std::clamp(texel[0], 0.0f, 1.0f) * 4294967295.0)));
                break;
            case TextureFormat::RGBA32UI:
                // 4294967040 is the largest float below 2^32; converting anything greater to 32
                // bits would be undefined. Negative values become 0 and fractions are cut off.
                for (int c = 0; c < channels; ++c)
                    put(static_cast<std::uint32_t>(std::clamp(texel[c], 0.0f, 4294967040.0f)));
                break;
            default:
                // The remaining formats take the floats as they are, without clamping.
                for (int c = 0; c < channels; ++c) put(texel[c]);
        }
    }
    return out;
}

}  // namespace

void GlDevice::bindForEdit(const GlTexture& t) {
    // The last unit is one no program samples from: editing through it leaves every binding of the draw
    // being set up in place.
    glActiveTexture(GLenum(GL_TEXTURE0 + m_editUnit));
    // The edit unit stays active afterwards, so code that binds a texture for sampling has to
    // select its own unit first.
    glBindTexture(t.target, t.name);
}

// Allocates immutable storage: size, format and level count are fixed for the texture's life, and
// its contents are undefined until something is uploaded or drawn.
TextureHandle GlDevice::createTexture(const TextureDesc& desc) {
    GlTexture t;
    t.desc = desc;
    t.target = desc.dimension == TextureDimension::Tex3D ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    glGenTextures(1, &t.name);
    bindForEdit(t);
    const GlFormat f = glFormat(desc.format, desc.srgb);
    const int mips = std::max(1, desc.mipCount);
    if (t.target == GL_TEXTURE_3D)
        glTexStorage3D(t.target, mips, f.internal, desc.width, desc.height, desc.depth);
    else
        glTexStorage2D(t.target, mips, f.internal, desc.width, desc.height);
    // The single channel is stored as red. The swizzle makes shaders see (0, 0, 0, a); it affects
    // sampling only, so readColor has to move the channel itself.
    if (desc.format == TextureFormat::A8) {
        glTexParameteri(t.target, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
        glTexParameteri(t.target, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
        glTexParameteri(t.target, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
        glTexParameteri(t.target, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    glTexParameteri(t.target, GL_TEXTURE_MAX_LEVEL, mips - 1);
    const TextureHandle handle = m_textures.add(t);
    // Applied to the record in the table, not to the local `t`, so that the stored sampler and its
    // applied flag match what GL holds.
    applySampler(*m_textures.get(handle), SamplerDesc{});
    return handle;
}

void GlDevice::destroyTexture(TextureHandle texture) {
    GlTexture* t = m_textures.get(texture);
    if (!t) return;
    // Cached framebuffers and owed barriers are filed by slot number. They have to go before the
    // slot is released, or a later texture given the same slot would inherit them.
    forgetFramebuffersUsing(texture.slot);
    m_writtenTextures.erase(texture.slot);
    glDeleteTextures(1, &t->name);
    m_textures.remove(texture);
}

// Replaces one whole level. The input is four floats per texel whatever the format, row by row and
// slice by slice, so a 4x4 level needs 64 floats. Too few are logged and nothing is uploaded;
// extra ones are ignored.
void GlDevice::uploadTexture(TextureHandle texture, int mip, std::span<const float> rgba) {
    GlTexture* t = m_textures.get(texture);
    if (!t) return;
    const glm::ivec3 size = levelSize(*t, mip);
    const std::size_t texels = static_cast<std::size_t>(size.x) * size.y * size.z;
    if (rgba.size() < texels * 4) {
        Log::error("texture upload: " + std::to_string(rgba.size() / 4) + " texels given for a level of " +
                   std::to_string(texels));
        return;
    }
    // An earlier image store by a shader must be ordered before this write, or it could land on
    // top of the new texels.
    barrierBeforeTextureUpdate(texture.slot);
    const GlFormat f = glFormat(t->desc.format, t->desc.srgb);
    const std::vector<std::byte> packed = packTexels(t->desc.format, rgba, texels);
    bindForEdit(*t);
    // Packed rows have no padding. With GL's default alignment of 4, an R8 row 5 texels wide would
    // be read as 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t->target == GL_TEXTURE_3D)
        glTexSubImage3D(t->target, mip, 0, 0, 0, size.x, size.y, size.z, f.external, f.type, packed.data());
    else
        glTexSubImage2D(t->target, mip, 0, 0, size.x, size.y, f.external, f.type, packed.data());
}

// Holds until a program samples the texture through a property, when bindInputs applies the
// sampler that came with that property.
void GlDevice::setSampler(TextureHandle texture, const SamplerDesc& sampler) {
    if (GlTexture* t = m_textures.get(texture)) applySampler(*t, sampler);
}

// Rebuilds the levels above 0 from level 0 and overwrites what they held. The barrier comes first
// because level 0 may have just been written by a shader.
void GlDevice::generateMips(TextureHandle texture) {
    GlTexture* t = m_textures.get(texture);
    if (!t || t->desc.mipCount <= 1) return;
    barrierBeforeTextureUpdate(texture.slot);
    bindForEdit(*t);
    glGenerateMipmap(t->target);
}

// Returns four floats per texel in the layout uploadTexture takes, or nothing for an unknown
// handle. The values are those stored: 0.5 uploaded to an 8-bit format comes back as 128/255,
// about 0.502. The call waits for the GPU to finish the work it depends on.
std::vector<float> GlDevice::readTexture(TextureHandle texture, int mip) {
    GlTexture* t = m_textures.get(texture);
    if (!t) return {};
    barrierBeforeTextureUpdate(texture.slot);
    const glm::ivec3 size = levelSize(*t, mip);
    return isDepthFormat(t->desc.format) ? readDepth(texture, mip, {size.x, size.y})
                                         : readColor(*t, mip, size);
}

// Colour levels are read through a framebuffer (ES has no texture readback), slice by slice; 8-bit formats
// as bytes, integer formats as unsigned integers and float formats as floats, the pairs both APIs read.
// Channels a format lacks read as 0 (alpha 1); A8, stored as red, is moved to alpha here. An integer
// channel comes back as the nearest float to its value.
std::vector<float> GlDevice::readColor(const GlTexture& t, int mip, glm::ivec3 size) {
    const std::size_t sliceTexels = static_cast<std::size_t>(size.x) * size.y;
    std::vector<float> out(sliceTexels * size.z * 4);
    const GLenum type = glFormat(t.desc.format, false).type;
    const bool bytes = type == GL_UNSIGNED_BYTE, integers = type == GL_UNSIGNED_INT;
    // Only the buffer the format needs gets a size; float formats are read straight into `out`.
    std::vector<std::uint8_t> slice(bytes ? sliceTexels * 4 : 0);
    std::vector<std::uint32_t> words(integers ? sliceTexels * 4 : 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int z = 0; z < size.z; ++z) {
        attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t, mip, z);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Each slice starts where the last one ended: for 4x4 slices, slice 2 begins at float 16 *
        // 4 * 2 = 128.
        float* dst = out.data() + sliceTexels * 4 * z;
        if (bytes) {
            glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, slice.data());
            for (std::size_t i = 0; i < slice.size(); ++i) dst[i] = slice[i] / 255.0f;
        } else if (integers) {
            // Integer attachments can be read only with the _INTEGER client format; plain GL_RGBA
            // would be an error.
            glReadPixels(0, 0, size.x, size.y, GL_RGBA_INTEGER, GL_UNSIGNED_INT, words.data());
            for (std::size_t i = 0; i < words.size(); ++i) dst[i] = static_cast<float>(words[i]);
        } else {
            glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_FLOAT, dst);
        }
    }
    // Detached so that the shared read framebuffer does not hold on to a texture that may be
    // destroyed next.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    if (t.desc.format == TextureFormat::A8)
        for (std::size_t i = 0; i < out.size(); i += 4) {
            out[i + 3] = out[i];
            out[i] = 0.0f;
        }
    return out;
}

// Depth cannot be read back on ES; both APIs draw it as colour into a float image and read that.
std::vector<float> GlDevice::readDepth(TextureHandle texture, int mip, glm::ivec2 size) {
    // Compiled on first use and kept. The three vertices, (-1,-1), (3,-1) and (-1,3), form one
    // triangle that covers the whole target, so no vertex buffer is needed.
    if (!m_depthReader)
        m_depthReader = compileInternal(
            "void main() {\n"
            "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
            "    gl_Position = vec4(p, 0.0, 1.0);\n"
            "}\n",
            "uniform highp sampler2D _Depth;\n"
            "uniform int _Mip;\n"
            "layout(location = 0) out highp vec4 o_Color;\n"
            "void main() { o_Color = vec4(texelFetch(_Depth, ivec2(gl_FragCoord.xy), _Mip).r); }\n");
    // Zeros of the expected size, so a caller that indexes the result stays in range.
    if (!m_depthReader) return std::vector<float>(static_cast<std::size_t>(size.x) * size.y * 4, 0.0f);

    // Answers for the two uniforms of the program above and leaves any other id unresolved.
    // `floats` points into this object, so it has to outlive the draw.
    struct Inputs final : PropertyResolver {
        BoundTexture depth;
        float mip;
        ResolvedValue resolve(int id) const override {
            ResolvedValue v;
            if (id == propertyId("_Depth")) {
                v.kind = ResolvedValue::Kind::Texture;
                v.texture = depth;
            } else if (id == propertyId("_Mip")) {
                v.kind = ResolvedValue::Kind::Floats;
                v.floats = &mip;
                v.floatCount = 1;
            }
            return v;
        }
    } inputs;
    GlTexture& t = *m_textures.get(texture);
    // The draw below changes the texture's own sampler state, so the old one is copied here and
    // put back at the end.
    const SamplerDesc kept = t.sampler;
    // Comparison must be off: reading a depth texture through an ordinary sampler2D while it is on
    // gives undefined values.
    inputs.depth = {
        texture, {FilterMode::Point, WrapMode::Clamp, false}, TextureDimension::Tex2D, t.desc.format};
    inputs.mip = float(mip);

    // As large as the level being read, so each pixel's gl_FragCoord is also the texel to fetch.
    const TextureHandle color =
        createTexture({TextureDimension::Tex2D, TextureFormat::RGBA32F, false, size.x, size.y, 1, 1, true});
    // A readback can come in the middle of a frame, so the current framebuffer and viewport are
    // noted and restored below.
    const GLuint previousTarget = m_drawFbo;
    GLint previousViewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    RenderTargetSetup setup;
    setup.backbuffer = false;
    setup.colors[0] = {color};
    setup.colorCount = 1;
    setRenderTarget(setup);
    DrawCall call;
    call.program = m_depthReader;
    call.state = {CullMode::Off, CompareFunc::Always, false};
    call.vertexCount = 3;
    call.properties = &inputs;
    draw(call);
    // The shader writes the depth to all four channels, so each texel comes back as the same value
    // four times.
    std::vector<float> out = readColor(*m_textures.get(color), 0, {size, 1});
    destroyTexture(color);
    applySampler(*m_textures.get(texture), kept);
    // Follows the destruction of the temporary image, so that drawing does not stay bound to a
    // framebuffer made for it.
    bindDrawFramebuffer(previousTarget);
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    return out;
}

// At least 4 bytes, so that a request for 0 still gives a buffer with storage to bind and map. The
// contents are undefined until uploaded.
BufferHandle GlDevice::createBuffer(std::size_t bytes) {
    GlBuffer b;
    b.bytes = std::max<std::size_t>(bytes, 4);
    glGenBuffers(1, &b.name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, b.name);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(b.bytes), nullptr, GL_DYNAMIC_DRAW);
    return m_buffers.add(b);
}

void GlDevice::destroyBuffer(BufferHandle buffer) {
    GlBuffer* b = m_buffers.get(buffer);
    if (!b) return;
    glDeleteBuffers(1, &b->name);
    m_buffers.remove(buffer);
    m_writtenBuffers.erase(buffer.slot);
    // With its entry gone, a storage block at that binding goes back to its own property in the
    // next draw.
    std::erase_if(m_randomWriteTargets, [&](const auto& entry) { return entry.second == buffer; });
}

void GlDevice::uploadBuffer(BufferHandle buffer, std::size_t offset, std::span<const std::byte> bytes) {
    GlBuffer* b = m_buffers.get(buffer);
    // The offset check also protects the subtraction below, which is unsigned and would wrap to a
    // huge size.
    if (!b || bytes.empty() || offset >= b->bytes) return;
    barrierBeforeBufferUpdate(buffer.slot);
    // Data past the end is dropped: 16 bytes at offset 250 of a 256-byte buffer write only 6.
    const std::size_t size = std::min(bytes.size(), b->bytes - offset);
    glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
    glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), bytes.data());
}

// Copies what the buffer has from `offset` on and leaves the rest of `out` as it was, as it does
// when the mapping fails. Mapping waits until the GPU is done with the buffer.
void GlDevice::readBuffer(BufferHandle buffer, std::size_t offset, std::span<std::byte> out) {
    GlBuffer* b = m_buffers.get(buffer);
    if (!b || out.empty() || offset >= b->bytes) return;
    barrierBeforeBufferUpdate(buffer.slot);
    const std::size_t size = std::min(out.size(), b->bytes - offset);
    glBindBuffer(GL_COPY_READ_BUFFER, b->name);
    // Mapping is the readback both APIs have.
    if (const void* mapped =
            glMapBufferRange(GL_COPY_READ_BUFFER, GLintptr(offset), GLsizeiptr(size), GL_MAP_READ_BIT)) {
        std::memcpy(out.data(), mapped, size);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
    } else {
        Log::error("buffer readback: the driver would not map " + std::to_string(size) + " bytes");
    }
}

// The vertex array records which buffers it uses, not their contents, so createMesh may fill them
// afterwards. It must be bound first, because the index buffer binding is stored in whichever
// vertex array is bound.
void GlDevice::describeVertexLayout(GLuint vao, GLuint vbo, GLuint ibo) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    auto attribute = [](GLuint index, int count, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offset));
    };
    // Locations 0 to 4 are a contract with the vertex shaders, which must declare their inputs at
    // the same numbers.
    attribute(0, 3, offsetof(Vertex, position));
    attribute(1, 3, offsetof(Vertex, normal));
    attribute(2, 4, offsetof(Vertex, tangent));
    attribute(3, 2, offsetof(Vertex, uv));
    attribute(4, 4, offsetof(Vertex, color));
    // Unbound so that a later index buffer bind cannot alter this layout.
    glBindVertexArray(0);
}

MeshHandle GlDevice::createMesh(const MeshData& data) {
    GlMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    describeVertexLayout(m.vao, m.vbo, m.ibo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size_bytes()), data.vertices.data(),
                 GL_STATIC_DRAW);
    // No vertex array is bound now, and the index buffer target belongs to one, so the indices go
    // in through the copy target.
    glBindBuffer(GL_COPY_WRITE_BUFFER, m.ibo);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(data.indices.size_bytes()), data.indices.data(),
                 GL_STATIC_DRAW);
    m.indexCount = static_cast<int>(data.indices.size());
    m.vertexCount = static_cast<int>(data.vertices.size());
    return m_meshes.add(m);
}

void GlDevice::destroyMesh(MeshHandle mesh) {
    GlMesh* m = m_meshes.get(mesh);
    if (!m) return;
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vbo);
    glDeleteBuffers(1, &m->ibo);
    m_meshes.remove(mesh);
}

// `desc` has to describe a single texel: uploadTexture refuses the four floats given here for
// anything larger.
TextureHandle GlDevice::makeDefault(TextureDesc desc, const float* rgba) {
    const TextureHandle handle = createTexture(desc);
    uploadTexture(handle, 0, std::span<const float>(rgba, 4));
    return handle;
}

void GlDevice::applySampler(GlTexture& t, const SamplerDesc& s) {
    // Skips the GL calls when nothing changes, as this runs for each texture a program samples.
    // The flag forces the first call through, since a new texture holds GL's own defaults, not
    // SamplerDesc's.
    if (t.samplerApplied && t.sampler == s) return;
    const bool mips = t.desc.mipCount > 1;
    // Integers are never filtered: a filtering sampler would leave the texture incomplete (reading 0).
    const bool filtered = glFormat(t.desc.format, false).external != GL_RGBA_INTEGER;
    // Mipmap filters are picked only when there is more than one level. Bilinear then uses the
    // nearest level, while trilinear blends two.
    GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
    if (filtered && s.filter == FilterMode::Bilinear) {
        magFilter = GL_LINEAR;
        minFilter = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    } else if (filtered && s.filter == FilterMode::Trilinear) {
        magFilter = GL_LINEAR;
        minFilter = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    } else if (mips) {
        minFilter = GL_NEAREST_MIPMAP_NEAREST;
    }
    bindForEdit(t);
    glTexParameteri(t.target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(t.target, GL_TEXTURE_MAG_FILTER, magFilter);
    const GLint wrap = glWrap(s.wrap);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_R, wrap);
    // With comparison on, a lookup yields 1 where the reference is at most the stored depth: 0.4
    // against 0.5 passes, 0.6 does not. With it off, the shader reads the depth itself.
    if (t.desc.format == TextureFormat::Shadowmap) {
        glTexParameteri(t.target, GL_TEXTURE_COMPARE_MODE,
                        s.compareDepth ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
        glTexParameteri(t.target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    // The early return trusts this record, so code that sets these parameters elsewhere has to
    // update it too.
    t.sampler = s;
    t.samplerApplied = true;
}

}  // namespace engine::gpu
