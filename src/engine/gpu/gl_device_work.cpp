// The OpenGL device's work: targets, draws, dispatches, copies, the barriers between them, the frame.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/gpu/gl_device_impl.h"
#include "engine/gpu/gl_tables.h"

namespace engine::gpu {

using namespace engine::render;

namespace {

// Kinds of later access that may need a barrier after a shader write. markWrites gives a written
// slot this whole set, pendingFor picks out the bits one particular use needs, and issueBarrier
// strips those already covered. A kind of access left out of this mask would get no barrier from
// pendingFor.
constexpr GLbitfield kReadBarriers = GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT |
                                     GL_SHADER_STORAGE_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT |
                                     GL_TEXTURE_UPDATE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT |
                                     GL_FRAMEBUFFER_BARRIER_BIT;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Targets

void GlDevice::setBackbufferSize(int width, int height) {
    // A minimised or empty window can report 0, which texture storage rejects, so both sides are
    // held to at least 1.
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == m_backSize.x && height == m_backSize.y) return;
    // Recorded before the window check, because setRenderTarget and readBackbuffer take their size
    // from here even when no offscreen target is made.
    m_backSize = {width, height};
    // A window's own framebuffer (name 0) takes the frame directly: drawing it offscreen first would cost
    // a full-size copy every frame before the swap.
    if (m_context->hasWindow()) return;
    // glTexStorage2D gives a texture immutable storage, so a resize cannot reuse the old colour
    // texture and has to create a new one.
    if (m_backFbo) glDeleteFramebuffers(1, &m_backFbo);
    if (m_backColor) glDeleteTextures(1, &m_backColor);
    if (m_backDepth) glDeleteRenderbuffers(1, &m_backDepth);
    glGenTextures(1, &m_backColor);
    // Binding happens on the m_editUnit unit, so the textures bound on other units for drawing are
    // left as they were.
    glActiveTexture(GLenum(GL_TEXTURE0 + m_editUnit));
    glBindTexture(GL_TEXTURE_2D, m_backColor);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &m_backDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_backDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &m_backFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_backFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_backColor, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
}

glm::ivec2 GlDevice::backbufferSize() const {
    return m_backSize;
}

// m_drawFbo mirrors the draw binding. Code that binds another framebuffer for a moment, such as
// framebufferFor and copyTexture, reads it to restore the target, so a lasting change of target
// has to go through here.
void GlDevice::bindDrawFramebuffer(GLuint fbo) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    m_drawFbo = fbo;
}

// Selects the target for the following clears and draws: binds its framebuffer, settles image
// writes still pending on its textures, records which colour attachments hold integers, and sets
// the viewport. m_integerColors and m_colorCount are what clear later relies on, so they are reset
// even for the backbuffer, which counts as one non-integer colour.
void GlDevice::setRenderTarget(const RenderTargetSetup& setup) {
    m_integerColors = 0;
    m_colorCount = setup.backbuffer ? 1 : setup.colorCount;
    if (setup.backbuffer) {
        bindDrawFramebuffer(m_backFbo);
        // The final pass encodes sRGB itself (the frame's colour is linear RGBA8, which ES never encodes).
        if (!m_es) glDisable(GL_FRAMEBUFFER_SRGB);
        glViewport(0, 0, m_backSize.x, m_backSize.y);
        return;
    }
    bindDrawFramebuffer(framebufferFor(setup));
    // A target written as an image before is now written (and blended over) by the rasteriser.
    GLbitfield needed = pendingFor(m_writtenTextures, setup.depth.texture.slot, GL_FRAMEBUFFER_BARRIER_BIT);
    // Needs are gathered over the depth and colour attachments first, so one barrier at most
    // serves the whole target.
    for (int i = 0; i < setup.colorCount; ++i) {
        needed |= pendingFor(m_writtenTextures, setup.colors[i].texture.slot, GL_FRAMEBUFFER_BARRIER_BIT);
        if (const GlTexture* t = m_textures.get(setup.colors[i].texture);
            t && glFormat(t->desc.format, false).external == GL_RGBA_INTEGER)
            m_integerColors |= 1u << i;
    }
    issueBarrier(needed);
    // sRGB targets encode what is written to them; ES always does.
    if (!m_es) glEnable(GL_FRAMEBUFFER_SRGB);
    glm::ivec2 size{setup.width, setup.height};
    const TargetAttachment& first = setup.colorCount > 0 ? setup.colors[0] : setup.depth;
    // If either requested side is zero or less, both come from the first colour attachment, or
    // from depth when there is no colour, at its mip level. A 1024x512 texture at mip 3 gives
    // 128x64; a 4 wide one at mip 5 shifts to 0 and is raised to 1.
    if (GlTexture* t = m_textures.get(first.texture); t && (size.x <= 0 || size.y <= 0))
        size = {std::max(1, t->desc.width >> first.mip), std::max(1, t->desc.height >> first.mip)};
    glViewport(0, 0, std::max(1, size.x), std::max(1, size.y));
}

void GlDevice::setViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void GlDevice::setScissor(int x, int y, int width, int height) {
    // Kept because clears and copies switch the scissor test off and then use the stored width (z)
    // to decide whether to turn it back on. A width of zero or less means no clipping.
    m_scissor = {x, y, width, height};
    if (width <= 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, std::max(0, height));
}

// Clears the current target's colour, depth or both; stencil is cleared to 0 along with depth.
// Write masks apply to clears too, so they are opened first, whatever the last draw left in them.
void GlDevice::clear(bool color, const glm::vec4& value, bool depth, float depthValue) {
    // A clear covers the whole target, whatever the draws are clipped to.
    glDisable(GL_SCISSOR_TEST);
    GLbitfield mask = 0;
    if (color) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (color && m_integerColors == 0) {
        glClearColor(value.r, value.g, value.b, value.a);
        mask |= GL_COLOR_BUFFER_BIT;
    } else if (color) {
        // One integer attachment is enough to rule out a single glClear for colour, so the
        // attachments are cleared one by one and clearAttachment picks the call for each. Depth
        // still goes through the mask below.
        for (int i = 0; i < m_colorCount; ++i) clearAttachment(i, value);
    }
    if (depth) {
        glDepthMask(GL_TRUE);
        glClearDepthf(depthValue);
        glStencilMask(0xFF);
        glClearStencil(0);
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    if (mask) glClear(mask);
    if (m_scissor.z > 0) glEnable(GL_SCISSOR_TEST);
    // The masks no longer match m_state, so the next applyState must send everything again.
    // Without this, a draw with the same state as the one before the clear would return early and
    // run with the clear's masks.
    m_stateKnown = false;
}

// Clears one colour attachment of the current target and leaves the others alone. Like clear, it
// opens the colour mask, lifts the scissor and then marks the cached state as unknown.
void GlDevice::clearColorTarget(int index, const glm::vec4& value) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    clearAttachment(index, value);
    if (m_scissor.z > 0) glEnable(GL_SCISSOR_TEST);
    m_stateKnown = false;
}

// The index is a draw buffer number, which equals the attachment number because framebufferFor
// maps them one to one. The caller must already have opened the colour mask and lifted the
// scissor.
void GlDevice::clearAttachment(int index, const glm::vec4& value) {
    if (!(m_integerColors & (1u << index))) {
        glClearBufferfv(GL_COLOR, index, &value.r);
        return;
    }
    // What a float clear does to an integer attachment is undefined: those get the value's integers.
    const GLuint integers[4] = {GLuint(std::max(0.0f, value.r)), GLuint(std::max(0.0f, value.g)),
                                GLuint(std::max(0.0f, value.b)), GLuint(std::max(0.0f, value.a))};
    glClearBufferuiv(GL_COLOR, index, integers);
}

// Attaches one mip of a texture to the framebuffer bound at framebufferTarget. For a 3D texture, a
// negative layer stands for the whole volume; for other targets the layer is ignored.
void GlDevice::attach(GLenum framebufferTarget, GLenum point, const GlTexture& t, int mip, int layer) {
    // A whole 3D texture attaches layered on desktop; ES 3.1 has no layered attachments, so its first slice.
    if (t.target == GL_TEXTURE_3D && (layer >= 0 || m_es))
        glFramebufferTextureLayer(framebufferTarget, point, t.name, mip, std::max(0, layer));
    else if (t.target == GL_TEXTURE_3D)
        glFramebufferTexture(framebufferTarget, point, t.name, mip);
    else
        glFramebufferTexture2D(framebufferTarget, point, t.target, t.name, mip);
}

// Returns the cached framebuffer for this set of attachments, building it on first use.
// Generations are part of the key beside the slots, so a slot reused for a new texture does not
// match an entry made for the old one.
GLuint GlDevice::framebufferFor(const RenderTargetSetup& setup) {
    std::vector<std::uint32_t> key;
    // Adding 1 to the layer turns the whole-volume value -1 into 0 and slice 0 into 1, so the two
    // get different keys.
    for (int i = 0; i < setup.colorCount; ++i)
        key.insert(key.end(), {setup.colors[i].texture.slot, setup.colors[i].texture.generation,
                               std::uint32_t(setup.colors[i].mip), std::uint32_t(setup.colors[i].layer + 1)});
    key.push_back(0xFFFFFFFFu);
    key.insert(key.end(),
               {setup.depth.texture.slot, setup.depth.texture.generation, std::uint32_t(setup.depth.mip)});
    if (auto found = m_framebuffers.find(key); found != m_framebuffers.end()) return found->second.name;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // Bound directly and not through bindDrawFramebuffer, so m_drawFbo still names the previous
    // target and can be restored at the end.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    std::vector<GLenum> drawBuffers;
    for (int i = 0; i < setup.colorCount; ++i) {
        if (const GlTexture* t = m_textures.get(setup.colors[i].texture))
            attach(GL_DRAW_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), *t, setup.colors[i].mip,
                   setup.colors[i].layer);
        // Listed even when the handle finds no texture, so that shader output i keeps going to
        // attachment i.
        drawBuffers.push_back(GLenum(GL_COLOR_ATTACHMENT0 + i));
    }
    if (const GlTexture* d = m_textures.get(setup.depth.texture))
        attach(GL_DRAW_FRAMEBUFFER,
               d->desc.format == TextureFormat::Depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, *d,
               setup.depth.mip, setup.depth.layer);
    // A depth-only target has no colour attachment to draw to, so its draw buffer is set to none.
    // This setting belongs to the framebuffer object and need not be repeated when it is bound
    // again.
    if (drawBuffers.empty()) {
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
    } else {
        glDrawBuffers(GLsizei(drawBuffers.size()), drawBuffers.data());
    }
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    // An incomplete framebuffer is reported but still cached and returned, so the message appears
    // when it is built and not on each use.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::string what;
        auto describe = [&](const char* role, const TargetAttachment& a) {
            if (!a.texture) return;
            if (GlTexture* t = m_textures.get(a.texture))
                what += std::string(" ") + role + " " + formatName(t->desc.format) + " " +
                        std::to_string(t->desc.width) + "x" + std::to_string(t->desc.height);
        };
        for (int i = 0; i < setup.colorCount; ++i) describe("colour", setup.colors[i]);
        describe("depth", setup.depth);
        Log::error("render target incomplete (GL status " + std::to_string(status) + "):" + what);
    }
    // The slots are stored beside the name so that forgetFramebuffersUsing can find the entries
    // that refer to a texture without taking keys apart.
    std::vector<std::uint32_t> textures{setup.depth.texture.slot};
    for (int i = 0; i < setup.colorCount; ++i) textures.push_back(setup.colors[i].texture.slot);
    m_framebuffers.emplace(std::move(key), Framebuffer{fbo, std::move(textures)});
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
    return fbo;
}

// Drops the cached framebuffers that have this texture slot among their attachments. If one of
// them is the current target, the backbuffer is bound first: deleting a bound framebuffer makes GL
// fall back to name 0, and m_drawFbo would be left holding a deleted name.
void GlDevice::forgetFramebuffersUsing(std::uint32_t textureSlot) {
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
        const auto& used = it->second.textures;
        if (std::find(used.begin(), used.end(), textureSlot) != used.end()) {
            if (m_drawFbo == it->second.name) bindDrawFramebuffer(m_backFbo);
            glDeleteFramebuffers(1, &it->second.name);
            it = m_framebuffers.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Draws and dispatches

void GlDevice::applyState(const RenderState& s) {
    // Skips the GL calls when the state is the one sent last. This holds only while m_state
    // matches the context, so code that changes these settings elsewhere must clear m_stateKnown.
    if (m_stateKnown && s == m_state) return;
    if (s.cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(s.cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    // Stays on even for draws that only write depth, since GL writes no depth while the test is
    // disabled. The compare function decides what passes.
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
    const StencilState& st = s.stencil;
    if (st.enabled) {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(st.writeMask);
        // Front and back faces have their own tests and operations but share the reference value
        // and both masks.
        for (const auto& [face, side] : {std::pair{GL_FRONT, &st.front}, std::pair{GL_BACK, &st.back}}) {
            glStencilFuncSeparate(face, glCompare(side->test), st.reference, st.readMask);
            glStencilOpSeparate(face, glStencilOp(side->fail), glStencilOp(side->depthFail),
                                glStencilOp(side->pass));
        }
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    m_state = s;
    m_stateKnown = true;
}

// Applies state, binds the program and its inputs, then draws from one of three sources: transient
// data streamed for this call, a stored mesh, or no buffers at all, where the vertex shader works
// from the vertex number. A program handle that finds nothing makes the call do nothing.
void GlDevice::draw(const DrawCall& call) {
    GlProgram* program = m_programs.get(call.program);
    if (!program) return;
    applyState(call.state);
    glUseProgram(program->name);
    // Stands in when the call brings no properties, resolving every one to an empty value, so
    // bindInputs can take a reference without a null case.
    static const struct NoProperties final : PropertyResolver {
        ResolvedValue resolve(int) const override { return {}; }
    } none;
    bindInputs(*program, call.properties ? *call.properties : none, true);
    const GLenum mode = glTopology(call.topology);
    if (call.transient) {
        // The index buffer binding belongs to the vertex array, so this comes before the upload.
        // Otherwise the indices would go into the buffer of whichever array was bound last, such
        // as a mesh's.
        glBindVertexArray(m_streamVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_streamVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(call.transient->vertices.size_bytes()),
                     call.transient->vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(call.transient->indices.size_bytes()),
                     call.transient->indices.data(), GL_STREAM_DRAW);
        glDrawElements(mode, GLsizei(call.transient->indices.size()), GL_UNSIGNED_INT, nullptr);
    } else if (GlMesh* mesh = m_meshes.get(call.mesh)) {
        glBindVertexArray(mesh->vao);
        // A count of zero or less means the rest of the mesh. With 36 indices and firstIndex 12,
        // that is 24 indices, starting at byte 48 because each index takes 4 bytes.
        const int count = call.indexCount > 0 ? call.indexCount : mesh->indexCount - call.firstIndex;
        glDrawElements(mode, count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(call.firstIndex) * 4));
    } else {
        glBindVertexArray(m_emptyVao);
        glDrawArrays(mode, 0, call.vertexCount);
    }
    // Recorded after the draw, so barriers issued while preparing it cannot settle its own writes.
    markWrites();
}

// Runs a compute program over the given number of groups. Counts of zero or less return early;
// cast to unsigned, -1 would become 4294967295 groups.
void GlDevice::dispatch(ProgramHandle programHandle, glm::ivec3 groups, const PropertyResolver& properties) {
    GlProgram* program = m_programs.get(programHandle);
    if (!program || groups.x <= 0 || groups.y <= 0 || groups.z <= 0) return;
    glUseProgram(program->name);
    bindInputs(*program, properties, false);
    glDispatchCompute(GLuint(groups.x), GLuint(groups.y), GLuint(groups.z));
    markWrites();
}

// The buffer stays registered under this index until it is replaced or clearRandomWriteTargets
// empties the table.
void GlDevice::setRandomWriteTarget(int index, BufferHandle buffer) {
    m_randomWriteTargets[index] = buffer;
}

void GlDevice::clearRandomWriteTargets() {
    m_randomWriteTargets.clear();
}

// Blits, the copy both APIs have: level 0 to level 0, slice by slice for 3D.
void GlDevice::copyTexture(TextureHandle source, TextureHandle destination) {
    GlTexture* s = m_textures.get(source);
    GlTexture* d = m_textures.get(destination);
    if (!s || !d) return;
    barrierBeforeTextureUpdate(source.slot);
    barrierBeforeTextureUpdate(destination.slot);
    const bool depth = isDepthFormat(s->desc.format);
    const GLenum point = !depth                                   ? GL_COLOR_ATTACHMENT0
                         : s->desc.format == TextureFormat::Depth ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                  : GL_DEPTH_ATTACHMENT;
    const GLbitfield mask = !depth ? GL_COLOR_BUFFER_BIT
                            : s->desc.format == TextureFormat::Depth
                                ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                                : GL_DEPTH_BUFFER_BIT;
    // Only the area both textures share is copied, from the same corner and without scaling:
    // 256x256 into 128x64 copies 128x64.
    const int w = std::min(s->desc.width, d->desc.width), h = std::min(s->desc.height, d->desc.height);
    const int slices = s->target == GL_TEXTURE_3D ? std::min(s->desc.depth, d->desc.depth) : 1;
    // Copies are exact: no sRGB conversion on the way.
    if (!m_es) glDisable(GL_FRAMEBUFFER_SRGB);
    // The scissor test clips blits as well as draws, so it is lifted for the copy and restored at
    // the end.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_copyFbo);
    for (int z = 0; z < slices; ++z) {
        attach(GL_READ_FRAMEBUFFER, point, *s, 0, z);
        attach(GL_DRAW_FRAMEBUFFER, point, *d, 0, z);
        if (!depth) {
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
            glDrawBuffers(1, &drawBuffer);
        }
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
    }
    // Detaching leaves both helper framebuffers empty. A colour texture left attached would
    // otherwise still be there when the next copy attaches depth at another point.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
    bindDrawFramebuffer(m_drawFbo);
    // Puts back what setRenderTarget chose: encoding on for textures, off for the backbuffer.
    if (!m_es && m_drawFbo != m_backFbo) glEnable(GL_FRAMEBUFFER_SRGB);
    if (m_scissor.z > 0) glEnable(GL_SCISSOR_TEST);
}

// ---------------------------------------------------------------------------------------------------------
// Barriers

GLbitfield GlDevice::pendingFor(const Written& written, std::uint32_t slot, GLbitfield kind) {
    const auto found = written.find(slot);
    return found == written.end() ? 0 : found->second & kind;
}

// glMemoryBarrier works on the whole context and not on one resource, so the bits issued are
// struck from every recorded texture and buffer. If two textures were written, a fetch barrier for
// the first also spares the second its own; an entry leaves the table once no bits remain.
void GlDevice::issueBarrier(GLbitfield bits) {
    if (!bits) return;
    glMemoryBarrier(bits);
    ++m_stats.memoryBarriers;
    auto settle = [bits](Written& written) {
        for (auto it = written.begin(); it != written.end();) {
            it->second &= ~bits;
            it = it->second ? std::next(it) : written.erase(it);
        }
    };
    settle(m_writtenTextures);
    settle(m_writtenBuffers);
}

// Assigns the full mask instead of adding to it: a new write makes earlier barriers for that slot
// worthless, so each kind of read is owed one again.
void GlDevice::markWrites() {
    for (std::uint32_t slot : m_writing.textures) m_writtenTextures[slot] = kReadBarriers;
    for (std::uint32_t slot : m_writing.buffers) m_writtenBuffers[slot] = kReadBarriers;
}

// Call before changing or copying a texture's contents, so that shader writes to it come first.
// Without a pending write it costs one lookup.
void GlDevice::barrierBeforeTextureUpdate(std::uint32_t textureSlot) {
    issueBarrier(pendingFor(m_writtenTextures, textureSlot, GL_TEXTURE_UPDATE_BARRIER_BIT));
}

void GlDevice::barrierBeforeBufferUpdate(std::uint32_t bufferSlot) {
    issueBarrier(pendingFor(m_writtenBuffers, bufferSlot, GL_BUFFER_UPDATE_BARRIER_BIT));
}

// ---------------------------------------------------------------------------------------------------------
// The frame

std::vector<std::uint8_t> GlDevice::readBackbuffer() {
    // The cast comes first so the product is computed in size_t and not in int. There are 4 bytes
    // per pixel, and GL returns the bottom row first.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_backSize.x) * m_backSize.y * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFbo);
    // In a window, its back buffer: after a swap that copies it out (software renderers do, Xvfb's among
    // them) it still holds the frame shown; a swap that flips leaves it undefined.
    glReadBuffer(m_backFbo != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_backSize.x, m_backSize.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Without a window there is nothing to swap, and the frame stays in the offscreen target for
// readBackbuffer.
void GlDevice::present() {
    if (m_context->hasWindow()) m_context->swapBuffers();
}

// Blocks until the GPU has completed all commands given so far, whereas flush only sends them on
// their way and returns.
void GlDevice::finish() {
    glFinish();
}

void GlDevice::flush() {
    glFlush();
}

void GlDevice::makeCurrent() {
    if (!m_context->makeCurrent()) Log::error("OpenGL: the device's context could not be made current");
}

// ---------------------------------------------------------------------------------------------------------
// GPU time

std::uint32_t GlDevice::writeTimestamp() {
    // ES has timestamps only through EXT_disjoint_timer_query, whose entry points share the desktop ones.
    if (!m_timestamps) return 0;
    GLuint query = 0;
    // Queries already read are reused before new ones are made, so m_queries grows only to the
    // largest number in flight at once.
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

// Gives the GPU time in nanoseconds, or nothing if the ticket is unknown. With wait false it also
// returns nothing while the result is pending, and the ticket stays valid for another try.
std::optional<std::uint64_t> GlDevice::readTimestamp(std::uint32_t ticket, bool wait) {
    if (std::find(m_queries.begin(), m_queries.end(), ticket) == m_queries.end()) return std::nullopt;
    if (!wait) {
        GLint ready = 0;
        glGetQueryObjectiv(ticket, GL_QUERY_RESULT_AVAILABLE, &ready);
        if (!ready) return std::nullopt;
    }
    GLuint64 time = 0;
    // Asking for the result blocks until it is there, which is how wait takes effect.
    glGetQueryObjectui64v(ticket, GL_QUERY_RESULT, &time);
    // From here the name may be handed out again by writeTimestamp, so a caller should drop its
    // ticket after a successful read.
    m_freeQueries.push_back(ticket);
    return time;
}

}  // namespace engine::gpu
