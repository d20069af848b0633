/*
 * Records rendering work as a list of command values and later replays that list in order. The
 * recording methods pack their arguments into a command and push it, with objects held by Ref and
 * names already turned into property ids. execute() hands each command to a CommandExecutor, which
 * resolves targets at that moment from the textures it has taken, the current camera's frame and
 * the bound targets. A command that cannot be resolved is logged and the rest still run. Revisions
 * tie recordings together: clear() sets the old list aside, push() compares against it, and
 * revision() reports the old number when the two are equal.
 */
#include "engine/render/command_buffer.h"

#include "engine/core/log.h"
#include "engine/render/compute.h"
#include "engine/render/frame_state.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

// A null pointer still gives Kind::Texture, so it resolves to no texture at replay and is not
// taken for a builtin target.
RenderTargetIdentifier::RenderTargetIdentifier(Texture* t) : kind(Kind::Texture), texture(t) {}
RenderTargetIdentifier::RenderTargetIdentifier(RenderTexture* t) : kind(Kind::Texture), texture(t) {}

// Commands compare member by member; defined here, where every type they hold is complete.
bool cmd::SetRenderTarget::operator==(const SetRenderTarget&) const = default;
bool cmd::ClearRenderTarget::operator==(const ClearRenderTarget&) const = default;
bool cmd::SetViewProjectionMatrices::operator==(const SetViewProjectionMatrices&) const = default;
bool cmd::DrawMesh::operator==(const DrawMesh&) const = default;
bool cmd::DrawProcedural::operator==(const DrawProcedural&) const = default;
bool cmd::Blit::operator==(const Blit&) const = default;
bool cmd::CopyTexture::operator==(const CopyTexture&) const = default;
// Equality of floats decides here, so a NaN value never equals itself and a recording that holds
// one never counts as a repeat.
bool cmd::SetGlobalFloat::operator==(const SetGlobalFloat&) const = default;
bool cmd::SetGlobalVector::operator==(const SetGlobalVector&) const = default;
bool cmd::SetGlobalMatrix::operator==(const SetGlobalMatrix&) const = default;
bool cmd::SetGlobalFloatArray::operator==(const SetGlobalFloatArray&) const = default;
bool cmd::SetGlobalTexture::operator==(const SetGlobalTexture&) const = default;
bool cmd::SetGlobalBuffer::operator==(const SetGlobalBuffer&) const = default;
bool cmd::EnableShaderKeyword::operator==(const EnableShaderKeyword&) const = default;
bool cmd::DisableShaderKeyword::operator==(const DisableShaderKeyword&) const = default;
bool cmd::GetTemporaryRT::operator==(const GetTemporaryRT&) const = default;
bool cmd::ReleaseTemporaryRT::operator==(const ReleaseTemporaryRT&) const = default;
bool cmd::SetShadowSamplingMode::operator==(const SetShadowSamplingMode&) const = default;
bool cmd::SetComputeFloatParam::operator==(const SetComputeFloatParam&) const = default;
bool cmd::SetComputeVectorParam::operator==(const SetComputeVectorParam&) const = default;
bool cmd::SetComputeFloatParams::operator==(const SetComputeFloatParams&) const = default;
bool cmd::SetComputeTextureParam::operator==(const SetComputeTextureParam&) const = default;
bool cmd::SetComputeBufferParam::operator==(const SetComputeBufferParam&) const = default;
bool cmd::DispatchCompute::operator==(const DispatchCompute&) const = default;

// The variant's index picks the name. "None" takes slot 0 for std::monostate, so the macro has to
// list the commands in the order of the variant's alternatives.
const char* commandName(const Command& command) {
    static const char* const names[] = {"None",
#define YINGLING_COMMAND_NAME(Name) #Name,
                                        YINGLING_RENDER_COMMANDS(YINGLING_COMMAND_NAME)
#undef YINGLING_COMMAND_NAME
    };
    return names[command.index()];
}

// ---------------------------------------------------------------------------------------------------------
// Recording

namespace {
// One counter serves all buffers, which keeps their numbers distinct. The first value is 1, so 0
// stays free for a buffer that has no previous recording.
std::uint64_t nextRevision() {
    static std::uint64_t last = 0;  // main thread only, like all recording
    return ++last;
}
}  // namespace

CommandBuffer::CommandBuffer(std::string name) : m_name(std::move(name)), m_revision(nextRevision()) {}

// With 1 as the first number: record A and revision() is 1. Clear (the buffer's own number becomes
// 2) and record A again: revision() is 1 once more. Clear (3) and record B: revision() is 3.
void CommandBuffer::clear() {
    // Clearing an empty buffer leaves the older recording in place, so two clears in a row do not
    // lose what the next one is compared with.
    if (!m_commands.empty()) {
        // This has to come before the move, because revision() compares the two lists. Calling it,
        // rather than reading m_revision, carries the first number through any run of equal
        // recordings.
        m_previousRevision = revision();
        m_previous = std::move(m_commands);
        // A moved-from vector may hold anything valid; this makes it empty for certain.
        m_commands.clear();
    }
    // An empty list agrees with any recording so far; push() drops the flag at the first command
    // that differs, and it stays down until the next clear.
    m_matchesPrevious = true;
    m_revision = nextRevision();
}

std::uint64_t CommandBuffer::revision() const {
    // The flag alone only says that the commands so far agree, so the sizes must match too: two
    // commands equal to the first two of three are not a repeat. The result therefore settles only
    // once recording is finished. The test for emptiness covers a buffer cleared before anything
    // was recorded, where both lists are empty and the answer would otherwise be 0.
    const bool repeats = m_matchesPrevious && m_commands.size() == m_previous.size() && !m_commands.empty();
    return repeats ? m_previousRevision : m_revision;
}

namespace {
// The values are taken while recording and the block's address is not kept. `present` tells a
// block without values from no block at all, which replay passes on as null.
PropertyOverrides overridesOf(const MaterialPropertyBlock* block) {
    PropertyOverrides o;
    if (block) {
        o.present = true;
        o.values = block->properties();
    }
    return o;
}
}  // namespace

void CommandBuffer::setRenderTarget(const RenderTargetIdentifier& color, int mip, int depthSlice) {
    push(cmd::SetRenderTarget{color, {}, mip, depthSlice});
}

void CommandBuffer::setRenderTarget(const RenderTargetIdentifier& color,
                                    const RenderTargetIdentifier& depth) {
    // Mip 0 and slice -1 are what the other overload uses by default.
    push(cmd::SetRenderTarget{color, depth, 0, -1});
}

void CommandBuffer::clearRenderTarget(bool clearDepth, bool clearColor, const Color& color, float depth) {
    push(cmd::ClearRenderTarget{clearDepth, clearColor, color, depth});
}

void CommandBuffer::setViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection) {
    push(cmd::SetViewProjectionMatrices{view, projection});
}

// The material is looked up again at replay, so changes made to it after recording show in the
// draw, while the property values are those taken here.
void CommandBuffer::drawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int subMesh, int pass,
                             const MaterialPropertyBlock* properties) {
    push(cmd::DrawMesh{Ref<Mesh>(mesh), matrix, Ref<Material>(material), subMesh, pass,
                       overridesOf(properties)});
}

void CommandBuffer::drawProcedural(const Matrix4x4& matrix, Material* material, int pass,
                                   render::Topology topology, int vertexCount,
                                   const MaterialPropertyBlock* properties) {
    push(cmd::DrawProcedural{matrix, Ref<Material>(material), pass, topology, vertexCount,
                             overridesOf(properties)});
}

void CommandBuffer::blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                         Material* material, int pass) {
    push(cmd::Blit{source, destination, Ref<Material>(material), pass});
}

void CommandBuffer::copyTexture(const RenderTargetIdentifier& source,
                                const RenderTargetIdentifier& destination) {
    push(cmd::CopyTexture{source, destination});
}

void CommandBuffer::setGlobalBuffer(int id, ComputeBuffer* buffer) {
    push(cmd::SetGlobalBuffer{id, Ref<ComputeBuffer>(buffer)});
}

// Nothing is allocated yet: the request is stored as a descriptor, and a negative size stays
// negative until replay knows the camera's image.
void CommandBuffer::getTemporaryRT(int id, int width, int height, int depthBufferBits, FilterMode filter,
                                   TextureFormat format, bool sRGB, bool randomWrite) {
    RenderTextureDescriptor d;
    d.width = width;
    d.height = height;
    d.depthBufferBits = depthBufferBits;
    d.colorFormat = format;
    d.sRGB = sRGB;
    d.enableRandomWrite = randomWrite;
    push(cmd::GetTemporaryRT{id, d, filter});
}

void CommandBuffer::getTemporaryRT(int id, const RenderTextureDescriptor& descriptor, FilterMode filter) {
    push(cmd::GetTemporaryRT{id, descriptor, filter});
}

// The name becomes an id now, so replay and the comparison of recordings work on numbers and the
// caller's string need not outlive the call.
void CommandBuffer::setComputeFloatParam(ComputeShader* shader, std::string_view name, float value) {
    push(cmd::SetComputeFloatParam{Ref<ComputeShader>(shader), render::propertyId(name), value});
}

void CommandBuffer::setComputeVectorParam(ComputeShader* shader, std::string_view name,
                                          const Vector4& value) {
    push(cmd::SetComputeVectorParam{Ref<ComputeShader>(shader), render::propertyId(name), value});
}

void CommandBuffer::setComputeFloatParams(ComputeShader* shader, std::string_view name,
                                          std::span<const float> values) {
    // A span owns nothing, so the floats are copied into the command and the caller may reuse its
    // array at once.
    push(cmd::SetComputeFloatParams{
        Ref<ComputeShader>(shader), render::propertyId(name), {values.begin(), values.end()}});
}

void CommandBuffer::setComputeTextureParam(ComputeShader* shader, int kernel, std::string_view name,
                                           const RenderTargetIdentifier& texture) {
    push(cmd::SetComputeTextureParam{Ref<ComputeShader>(shader), kernel, render::propertyId(name), texture});
}

void CommandBuffer::setComputeBufferParam(ComputeShader* shader, int kernel, std::string_view name,
                                          ComputeBuffer* buffer) {
    push(cmd::SetComputeBufferParam{Ref<ComputeShader>(shader), kernel, render::propertyId(name),
                                    Ref<ComputeBuffer>(buffer)});
}

// x, y and z count thread groups, not threads. Parameters the kernel needs must be recorded before
// this, since replay keeps the order.
void CommandBuffer::dispatchCompute(ComputeShader* shader, int kernel, int x, int y, int z) {
    push(cmd::DispatchCompute{Ref<ComputeShader>(shader), kernel, {x, y, z}});
}

// ---------------------------------------------------------------------------------------------------------
// Replay: one run() per command of the list; std::visit refuses to compile if one is missing.

namespace render {
namespace {

// Lives for one replay and holds what that replay has taken. Each run() handles one command type,
// and the private helpers turn identifiers into textures, with null meaning not found.
class CommandExecutor {
public:
    explicit CommandExecutor(const std::string& buffer) : m_buffer(buffer) {}
    // Gives back the temporaries the buffer did not release itself, then removes their ids from
    // the camera's frame so that no later lookup finds a texture already returned.
    ~CommandExecutor() {
        for (auto& [id, texture] : m_temporaries) RenderTexture::releaseTemporary(texture);
        if (CameraFrame* frame = currentFrame())
            for (auto& [id, texture] : m_temporaries) frame->temporaries.erase(id);
    }

    // The variant's empty alternative: there is nothing to do, but std::visit needs an overload
    // for it.
    void run(const std::monostate&) {}

    void run(const cmd::SetRenderTarget& c) {
        RenderTexture* color = renderTexture(c.color);
        RenderTexture* depth = c.depth.builtin == BuiltinRenderTextureType::None &&
                                       c.depth.kind == RenderTargetIdentifier::Kind::Builtin
                                   ? nullptr
                                   : renderTexture(c.depth);
        // With CurrentActive as colour the whole command is dropped, even if it names a depth
        // target.
        if (c.color.kind == RenderTargetIdentifier::Kind::Builtin &&
            c.color.builtin == BuiltinRenderTextureType::CurrentActive)
            return;  // stays where it is
        // Drawing into the camera's image without naming a depth target uses the camera's own
        // depth, so later draws can test against the scene.
        if (c.color.kind == RenderTargetIdentifier::Kind::Builtin &&
            c.color.builtin == BuiltinRenderTextureType::CameraTarget && !depth)
            if (CameraFrame* frame = currentFrame()) depth = frame->depth;
        // One resolved texture is enough, which lets depth-only targets through. If both are null,
        // only CameraTarget goes on to bindTarget(); for other identifiers the previous target
        // stays bound.
        if (!color && !depth &&
            !(c.color.kind == RenderTargetIdentifier::Kind::Builtin &&
              c.color.builtin == BuiltinRenderTextureType::CameraTarget)) {
            fail("SetRenderTarget names no texture");
            return;
        }
        bindTarget(color, depth, c.mip, c.depthSlice);
    }

    // No target is named, so this clears whatever is bound when it runs and belongs after the
    // SetRenderTarget it is meant for.
    void run(const cmd::ClearRenderTarget& c) {
        activeDevice().clear(c.clearColor, c.color, c.clearDepth, c.depth);
    }

    // The inverses are derived here to keep all six globals in step, so both matrices must be
    // invertible. The values stay set after the replay, as the destructor restores nothing but
    // temporaries.
    void run(const cmd::SetViewProjectionMatrices& c) {
        PropertySheet& g = globalProperties();
        g.setMatrix(propertyId("_MatrixV"), c.view);
        g.setMatrix(propertyId("_MatrixP"), c.projection);
        // Vectors multiply from the right, so the view is applied first and the projection second.
        g.setMatrix(propertyId("_MatrixVP"), c.projection * c.view);
        g.setMatrix(propertyId("_MatrixInvV"), glm::inverse(c.view));
        g.setMatrix(propertyId("_MatrixInvP"), glm::inverse(c.projection));
        g.setMatrix(propertyId("_MatrixInvVP"), glm::inverse(c.projection * c.view));
    }

    void run(const cmd::DrawMesh& c) {
        Mesh* mesh = c.mesh.get();
        Material* material = c.material.get();
        if (!mesh || !material) return fail("DrawMesh with a mesh or material that is gone");
        drawMaterial(*mesh, c.subMesh, c.matrix, *material, c.pass,
                     c.properties.present ? &c.properties.values : nullptr);
    }

    void run(const cmd::DrawProcedural& c) {
        Material* material = c.material.get();
        // The shader is checked as well because the draw item below is filled in by hand and takes
        // it from the material.
        if (!material || !material->shader()) return fail("DrawProcedural with a material that is gone");
        DrawItem item;
        item.vertexCount = c.vertexCount;
        item.topology = c.topology;
        item.model = c.matrix;
        item.shader = material->shader();
        item.pass = c.pass;
        // The item points into the material and the command instead of copying them; both outlast
        // the draw() call.
        item.keywords = &material->keywords();
        item.material = &material->properties();
        item.block = c.properties.present ? &c.properties.values : nullptr;
        draw(item);
    }

    void run(const cmd::Blit& c) {
        Texture* source = texture(c.source);
        RenderTexture* destination = renderTexture(c.destination);
        // A null material with a handle was given once and has since been destroyed, which is an
        // error. Without a handle none was ever given, and the blit goes ahead with no material.
        if (c.material.get() == nullptr && c.material.handle())
            return fail("Blit with a material that is gone");
        // Blitting onto the camera's image keeps its depth out of the way: the blit binds colour only.
        if (!destination && !(c.destination.kind == RenderTargetIdentifier::Kind::Builtin &&
                              (c.destination.builtin == BuiltinRenderTextureType::CameraTarget ||
                               c.destination.builtin == BuiltinRenderTextureType::CurrentActive)))
            return fail("Blit into a target that is not there");
        // Past the check above, a null destination is certain to be a builtin, so its kind need
        // not be tested again.
        if (!destination && c.destination.builtin == BuiltinRenderTextureType::CurrentActive)
            destination = boundColor();
        // Outside a camera there is no frame, and blit() receives a null destination.
        if (!destination)
            if (CameraFrame* frame = currentFrame()) destination = frame->color;
        blit(source, destination, c.material.get(), c.pass);
    }

    // Both ends go through texture(), not renderTexture(), so plain textures can be copied from
    // and to.
    void run(const cmd::CopyTexture& c) {
        Texture* source = texture(c.source);
        Texture* destination = texture(c.destination);
        if (!source || !destination) return fail("CopyTexture between textures that are not there");
        activeDevice().copyTexture(source->bind().texture, destination->bind().texture);
    }

    void run(const cmd::SetGlobalFloat& c) { globalProperties().setFloat(c.id, c.value); }
    void run(const cmd::SetGlobalVector& c) { globalProperties().setVector(c.id, c.value); }
    void run(const cmd::SetGlobalMatrix& c) { globalProperties().setMatrix(c.id, c.value); }
    void run(const cmd::SetGlobalFloatArray& c) { globalProperties().setFloatArray(c.id, c.values); }
    // The identifier is resolved when the command runs: a temporary must have been taken by then,
    // or the global is set to null.
    void run(const cmd::SetGlobalTexture& c) { globalProperties().setTexture(c.id, texture(c.texture)); }
    void run(const cmd::SetGlobalBuffer& c) { globalProperties().setBuffer(c.id, c.buffer.get()); }
    // Keywords are switched for shaders globally and stay on after the replay until something
    // disables them.
    void run(const cmd::EnableShaderKeyword& c) { Shader::enableKeyword(c.keyword); }
    void run(const cmd::DisableShaderKeyword& c) { Shader::disableKeyword(c.keyword); }

    void run(const cmd::GetTemporaryRT& c) {
        RenderTextureDescriptor d = c.descriptor;
        // Sizes of -1 and below follow the camera's image divided by the magnitude (the usual convention).
        if (CameraFrame* frame = currentFrame(); frame && frame->color) {
            // On an image 1920 wide, -1 gives 1920 and -2 gives 960. On one 3 wide, -8 divides
            // down to 0 and is raised to 1. Without a camera image, negative sizes are passed on
            // unchanged.
            if (d.width < 0) d.width = std::max(1, frame->color->width() / -d.width);
            if (d.height < 0) d.height = std::max(1, frame->color->height() / -d.height);
        }
        if (auto it = m_temporaries.find(c.id); it != m_temporaries.end())
            RenderTexture::releaseTemporary(it->second);
        RenderTexture* t = RenderTexture::getTemporary(d);
        if (!t)
            return fail("GetTemporaryRT could not make a " + std::to_string(d.width) + "x" +
                        std::to_string(d.height) + " target");
        t->setFilterMode(c.filter);
        t->setName(propertyName(c.id));
        m_temporaries[c.id] = t;
        // The frame lists it too, so other code rendering for this camera can find the id while
        // this replay lasts.
        if (CameraFrame* frame = currentFrame()) frame->temporaries[c.id] = t;
    }

    // Only temporaries taken by this replay can be released; other ids are ignored without an
    // error, including those found only in the frame. The map entry goes last because the iterator
    // is still needed for the release.
    void run(const cmd::ReleaseTemporaryRT& c) {
        if (auto it = m_temporaries.find(c.id); it != m_temporaries.end()) {
            RenderTexture::releaseTemporary(it->second);
            if (CameraFrame* frame = currentFrame()) frame->temporaries.erase(c.id);
            m_temporaries.erase(it);
        }
    }

    void run(const cmd::SetShadowSamplingMode& c) {
        RenderTexture* t = renderTexture(c.target);
        // An identifier that resolves to nothing means the bound depth target, which suits a
        // buffer that runs while a shadow map is being drawn. CurrentActive prefers the bound
        // colour texture, so it gets here only if nothing is bound.
        if (!t) t = boundDepth();
        if (!t) return fail("SetShadowSamplingMode without a shadow map");
        t->setShadowSamplingMode(c.mode);
    }

    // The compute commands share this form: compute() logs a destroyed shader and returns null,
    // and the command is skipped.
    void run(const cmd::SetComputeFloatParam& c) {
        if (ComputeShader* cs = compute(c.shader)) cs->setFloat(c.id, c.value);
    }
    void run(const cmd::SetComputeVectorParam& c) {
        if (ComputeShader* cs = compute(c.shader)) cs->setVector(c.id, c.value);
    }
    void run(const cmd::SetComputeFloatParams& c) {
        if (ComputeShader* cs = compute(c.shader)) cs->setFloats(c.id, c.values);
    }
    void run(const cmd::SetComputeTextureParam& c) {
        if (ComputeShader* cs = compute(c.shader)) cs->setTexture(c.kernel, c.id, texture(c.texture));
    }
    void run(const cmd::SetComputeBufferParam& c) {
        // Only the shader is checked; a destroyed buffer reaches setBuffer() as null.
        if (ComputeShader* cs = compute(c.shader)) cs->setBuffer(c.kernel, c.id, c.buffer.get());
    }
    void run(const cmd::DispatchCompute& c) {
        if (ComputeShader* cs = compute(c.shader)) cs->dispatch(c.kernel, c.groups.x, c.groups.y, c.groups.z);
    }

private:
    // Returns null without logging when nothing matches, since some callers have a fallback and
    // others treat null as an error.
    RenderTexture* renderTexture(const RenderTargetIdentifier& id) {
        switch (id.kind) {
            case RenderTargetIdentifier::Kind::Texture:
                // The cast yields null for a texture that is not a render texture, so such a
                // texture cannot be bound as a target.
                return dynamic_cast<RenderTexture*>(id.texture.get());
            case RenderTargetIdentifier::Kind::Temporary: {
                // This replay's own temporaries come first, so an id it has taken hides one the
                // frame holds under the same number.
                if (auto it = m_temporaries.find(id.id); it != m_temporaries.end()) return it->second;
                if (CameraFrame* frame = currentFrame())
                    if (auto it = frame->temporaries.find(id.id); it != frame->temporaries.end())
                        return it->second;
                return nullptr;
            }
            case RenderTargetIdentifier::Kind::Builtin:
                break;
        }
        CameraFrame* frame = currentFrame();
        switch (id.builtin) {
            case BuiltinRenderTextureType::CurrentActive:
                // In a depth-only pass no colour is bound, and the active target is then the depth
                // texture.
                return boundColor() ? boundColor() : boundDepth();
            case BuiltinRenderTextureType::CameraTarget:
                return frame ? frame->color : nullptr;
            case BuiltinRenderTextureType::Depth:
                return frame ? frame->depth : nullptr;
            case BuiltinRenderTextureType::GBuffer:
                return frame ? frame->gbuffer : nullptr;
            case BuiltinRenderTextureType::None:
                return nullptr;
        }
        return nullptr;
    }

    // Textures named directly skip renderTexture(), whose cast would lose the plain ones; the
    // other kinds resolve to render textures anyway.
    Texture* texture(const RenderTargetIdentifier& id) {
        if (id.kind == RenderTargetIdentifier::Kind::Texture) return id.texture.get();
        return renderTexture(id);
    }

    ComputeShader* compute(const Ref<ComputeShader>& shader) {
        ComputeShader* cs = shader.get();
        if (!cs) fail("a compute command whose shader is gone");
        return cs;
    }

    // Returns void so that a run() can log and leave in one statement. Replay then continues with
    // the next command.
    void fail(const std::string& what) { Log::error("CommandBuffer '" + m_buffer + "': " + what); }

    // Refers to the buffer's own name, so the buffer must outlive the executor.
    const std::string& m_buffer;
    // Textures taken and not yet released, by property id; each is handed back by
    // ReleaseTemporaryRT or the destructor.
    std::map<int, RenderTexture*> m_temporaries;
};

}  // namespace

// The executor is local, so leftover temporaries go back when this returns. The loop walks the
// buffer's own list, so nothing called during the replay may record into this buffer or clear it.
void execute(CommandBuffer& buffer) {
    CommandExecutor executor(buffer.name());
    for (const Command& command : buffer.commands())
        std::visit([&](const auto& c) { executor.run(c); }, command);
}

}  // namespace render
}  // namespace engine
