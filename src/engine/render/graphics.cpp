// Drawing state shared by the pipeline, Graphics, Immediate and command-buffer replay.
//
// [SECTION] Frames and targets
// [SECTION] Draws and blits
// [SECTION] Graphics
// [SECTION] Immediate
#include "engine/render/graphics.h"

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/render/command_buffer.h"
#include "engine/render/compute.h"
#include "engine/render/frame_state.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"

namespace engine::render {

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Frames and targets

namespace {

// Drawing state that later calls rely on. The frames are bare pointers into their callers'
// storage, while the targets and the material are held through Ref. The pass number means
// something only while passMaterial is set.
struct State {
    std::vector<CameraFrame*> frames;
    Ref<RenderTexture> frameTarget;
    Ref<RenderTexture> boundColor;
    Ref<RenderTexture> boundDepth;
    Ref<Material> passMaterial;
    int pass = -1;
    bool invertCulling = false;
};

// Per context: a renderer's frames, targets and pass never leak into another's.
State& state() {
    return RenderContext::current().local<State>();
}

}  // namespace

// Keeps the pointer, not a copy, so the frame has to stay alive and in place until the matching
// popFrame.
void pushFrame(CameraFrame* frame) {
    state().frames.push_back(frame);
}
void popFrame() {
    // An unmatched pop on an empty stack does nothing.
    if (!state().frames.empty()) state().frames.pop_back();
}
CameraFrame* currentFrame() {
    return state().frames.empty() ? nullptr : state().frames.back();
}

void setFrameTarget(RenderTexture* target) {
    state().frameTarget = Ref<RenderTexture>(target);
}
RenderTexture* frameTarget() {
    return state().frameTarget.get();
}

// Settles which textures to draw into, records them, then tells the device. The camera or frame
// target stands in only when both arguments are null; a depth given alone makes a depth-only
// target. The bound pair is stored after that choice, so boundColor returns the texture really in
// use, not the null that was passed.
void bindTarget(RenderTexture* color, RenderTexture* depth, int mip, int depthSlice) {
    if (!color && !depth) {
        if (CameraFrame* frame = currentFrame()) {
            color = frame->color;
            depth = frame->depth;
        } else {
            color = frameTarget();
        }
    }
    State& s = state();
    s.boundColor = Ref<RenderTexture>(color);
    s.boundDepth = Ref<RenderTexture>(depth);
    Device& device = activeDevice();
    // Still nothing after the fallbacks: no camera is rendering and no frame target is set, so an
    // empty setup selects the device's default target.
    if (!color && !depth) {
        device.setRenderTarget({});
        return;
    }
    RenderTargetSetup setup;
    setup.backbuffer = false;
    // For a depth format the texture itself goes in the depth slot, and depthSlice is not used.
    if (color && isDepthFormat(color->format())) {
        setup.depth = {color->colorHandle(), mip, -1};
    } else if (color) {
        setup.colors[0] = {color->colorHandle(), mip, depthSlice};
        setup.colorCount = 1;
        // The colour texture's own depth buffer serves only when the caller named no other. It is
        // attached at mip 0 whatever colour mip was chosen.
        if (!depth && color->depthBufferBits() > 0) setup.depth = {color->depthHandle(), 0, -1};
    }
    // Comes last so that an explicit depth texture replaces whatever the branches above put in the
    // depth slot.
    if (depth) setup.depth = {depth->depthHandle(), 0, -1};
    device.setRenderTarget(setup);
}

RenderTexture* boundColor() {
    return state().boundColor.get();
}
RenderTexture* boundDepth() {
    return state().boundDepth.get();
}

// Everything goes into the global sheet, which draw puts last in its chain, so a draw can replace
// any of these values for itself, as Immediate::end does with the matrices. The values stay until
// the next call. farClip must not be zero, since it is divided by.
void setCameraGlobals(const Matrix4x4& view, const Matrix4x4& projection, const Vector3& cameraPosition,
                      float nearClip, float farClip, int width, int height) {
    static const int kV = propertyId("_MatrixV"), kP = propertyId("_MatrixP"), kVP = propertyId("_MatrixVP"),
                     kInvV = propertyId("_MatrixInvV"), kInvP = propertyId("_MatrixInvP"),
                     kInvVP = propertyId("_MatrixInvVP"), kCamPos = propertyId("_WorldSpaceCameraPos"),
                     kProj = propertyId("_ProjectionParams"), kScreen = propertyId("_ScreenParams"),
                     kZ = propertyId("_ZBufferParams"), kTime = propertyId("_Time");
    PropertySheet& g = globalProperties();
    const Matrix4x4 vp = projection * view;
    g.setMatrix(kV, view);
    g.setMatrix(kP, projection);
    g.setMatrix(kVP, vp);
    g.setMatrix(kInvV, glm::inverse(view));
    g.setMatrix(kInvP, glm::inverse(projection));
    g.setMatrix(kInvVP, glm::inverse(vp));
    g.setVector(kCamPos, Vector4(cameraPosition, 1.0f));
    g.setVector(kProj, {1.0f, nearClip, farClip, 1.0f / farClip});
    // A size of zero counts as one pixel, which keeps the divisions below finite.
    const float w = float(std::max(1, width)), h = float(std::max(1, height));
    g.setVector(kScreen, {w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h});
    // Depth from a near plane at 0 (the orthographic shadow passes) has no perspective to undo: no values.
    const float x = nearClip > 0.0f ? 1.0f - farClip / nearClip : 0.0f;
    const float y = nearClip > 0.0f ? farClip / nearClip : 0.0f;
    // With near 0.5 and far 100, x is -199 and y is 200, giving (-199, 200, -1.99, 2). Then 1 / (x
    // * d + y) turns a stored depth d of 0 into 0.005, which is near / far, and a depth of 1 into
    // 1.
    g.setVector(kZ, {x, y, x / farClip, y / farClip});
    // Without a running engine there is no clock to ask, so time stays at zero.
    const float t = Engine::exists() ? Time::time() : 0.0f;
    g.setVector(kTime, {t / 20.0f, t, t * 2.0f, t * 3.0f});
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Draws and blits

namespace {

// True as soon as one sheet holds a real texture under this id. A null sheet, a value of another
// type or an empty texture reference does not end the search; the next sheet is still tried.
bool textureSet(int id, std::initializer_list<const PropertySheet*> sheets) {
    for (const PropertySheet* sheet : sheets)
        if (const PropertyValue* v = sheet ? sheet->find(id) : nullptr)
            if (const auto* t = std::get_if<Ref<Texture>>(v); t && t->get()) return true;
    return false;
}

}  // namespace

// The path shared by meshes, blits and immediate primitives. It draws into whatever target is
// bound already, so bind first. A missing shader, pass or program ends the draw without a message.
void draw(const DrawItem& item) {
    if (!item.shader) return;
    const ShaderPassSource* pass = item.shader->pass(item.subShader, item.pass);
    if (!pass) return;
    static const KeywordSet none;
    const KeywordSet* keywords = item.keywords ? item.keywords : &none;
    // Declared textures never come from globals: what the draw itself sets decides.
    KeywordSet withTextures;
    // The caller's keyword set is shared and const, so it is copied before texture keywords are
    // added, and only for passes that declare some. Keywords are only added here: one the caller
    // already set stays on even without its texture.
    if (!pass->textureKeywords.empty()) {
        withTextures = *keywords;
        for (const auto& [keyword, texture] : pass->textureKeywords)
            if (textureSet(texture, {item.overrides, item.block, item.material}))
                withTextures.insert(keyword);
        keywords = &withTextures;
    }
    const ProgramHandle program = item.shader->program(item.subShader, item.pass, *keywords);
    if (!program) return;

    static const int kObjectToWorld = propertyId("_ObjectToWorld"),
                     kWorldToObject = propertyId("_WorldToObject");
    PropertySheet perDraw;
    perDraw.setMatrix(kObjectToWorld, item.model);
    perDraw.setMatrix(kWorldToObject, glm::inverse(item.model));
    // Order is precedence: the overrides come ahead of the object matrices, then block, material,
    // shader defaults and globals. The chain and perDraw are locals, so the pointers in the draw
    // call are good only until this function returns.
    const SheetChain chain{item.overrides,           &perDraw,           item.block, item.material,
                           &item.shader->defaults(), &globalProperties()};

    DrawCall call;
    call.program = program;
    call.state = pass->state;
    // Swaps Back and Front in the call's own copy of the state, leaving the shader's pass as it
    // was. Two-sided passes have nothing to swap.
    if (state().invertCulling && call.state.cull != CullMode::Off)
        call.state.cull = call.state.cull == CullMode::Back ? CullMode::Front : CullMode::Back;
    call.topology = item.topology;
    call.properties = &chain;
    call.transient = item.transient;
    call.vertexCount = item.vertexCount;
    // Without a mesh, the transient data or the bare vertex count set above describes the
    // geometry.
    if (item.mesh) {
        call.mesh = item.mesh->deviceHandle();
        const IndexRange range = item.mesh->indexRange(item.subMesh, item.firstCluster, item.clusterCount);
        call.firstIndex = range.first;
        call.indexCount = range.count;
        // An empty submesh or cluster run never reaches the device.
        if (call.indexCount == 0) return;
    }
    activeDevice().draw(call);
}

void drawMaterial(Mesh& mesh, int subMesh, const Matrix4x4& model, Material& material, int pass,
                  const PropertySheet* block) {
    Shader* shader = material.shader();
    if (!shader) return;
    // A negative pass means the whole shader: with three passes the loop runs 0, 1, 2, while pass
    // 1 runs just 1. If the shader has no passes, last is -1 and nothing is drawn.
    const int first = pass < 0 ? 0 : pass;
    const int last = pass < 0 ? shader->passCount() - 1 : pass;
    for (int p = first; p <= last; ++p) {
        DrawItem item;
        item.mesh = &mesh;
        item.subMesh = subMesh;
        item.model = model;
        item.shader = shader;
        item.pass = p;
        item.keywords = &material.keywords();
        item.material = &material.properties();
        item.block = block;
        draw(item);
    }
}

namespace {

// A quad covering clip space, clockwise on screen (front-facing), uv 0..1 from the bottom-left.
Mesh& fullScreenQuad() {
    // Built on first use and shared by every render context, unlike the state and engine
    // materials, which are kept per context.
    static Mesh* mesh = [] {
        auto* m = new Mesh();  // process lifetime
        m->setName("full-screen quad");
        // Corners run bottom-left, top-left, top-right, bottom-right. That order makes both
        // triangles below clockwise, so changing it would turn the quad's face away.
        const Vector3 positions[] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
        const Vector2 uv[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const std::uint32_t tris[] = {0, 1, 2, 0, 2, 3};
        m->setVertices(positions);
        m->setUV(uv);
        m->setTriangles(tris);
        m->recalculateBounds();
        return m;
    }();
    return *mesh;
}

Material* copyMaterial() {
    return engineMaterial("Hidden/BlitCopy", "blits without a material draw nothing");
}

// The engine's fixed materials of one context, by shader name; a missing shader is kept as null, so it is
// reported once.
struct EngineMaterials {
    std::vector<std::pair<std::string, std::unique_ptr<Material>>> byShader;
};

}  // namespace

// Looks the name up by its text and makes the material on the first request in this context. The
// list holds owning pointers, so a material already handed out does not move when the list grows.
Material* engineMaterial(const char* shaderName, const char* consequence) {
    auto& materials = RenderContext::current().local<EngineMaterials>().byShader;
    for (const auto& [name, material] : materials)
        if (name == shaderName) return material.get();
    Shader* shader = Shader::find(shaderName);
    if (!shader) Log::error(std::string("Missing shader ") + shaderName + ": " + consequence);
    materials.emplace_back(shaderName, shader ? std::make_unique<Material>(shader) : nullptr);
    return materials.back().second.get();
}

// Does nothing at all when no usable material is found, not even changing the target. Otherwise
// the destination stays bound afterwards, and later draws land in it until something else is
// bound.
void blit(Texture* source, RenderTexture* destination, Material* material, int pass, RenderTexture* depth) {
    if (!material) material = copyMaterial();
    if (!material || !material->shader()) return;
    bindTarget(destination, depth);
    static const int kMainTex = propertyId("_MainTex"), kTexel = propertyId("_MainTex_TexelSize");
    PropertySheet overrides;
    // With no source, _MainTex is left to the later sheets of the chain, such as the material's
    // own texture.
    if (source) {
        overrides.setTexture(kMainTex, source);
        overrides.setVector(kTexel, source->texelSize());
    }
    Shader* shader = material->shader();
    const int first = pass < 0 ? 0 : pass;
    const int last = pass < 0 ? shader->passCount() - 1 : pass;
    for (int p = first; p <= last; ++p) {
        DrawItem item;
        item.mesh = &fullScreenQuad();
        item.shader = shader;
        item.pass = p;
        item.keywords = &material->keywords();
        item.material = &material->properties();
        item.overrides = &overrides;
        draw(item);
    }
}

void blitToDefaultTarget(Texture* source, Material& material) {
    if (!material.shader()) return;
    // The target is set by hand because bindTarget would swap two nulls for the camera's image or
    // the frame target. Clearing the records keeps boundColor and boundDepth in step with the
    // device.
    state().boundColor = Ref<RenderTexture>();
    state().boundDepth = Ref<RenderTexture>();
    activeDevice().setRenderTarget({});
    PropertySheet overrides;
    if (source) {
        overrides.setTexture(propertyId("_MainTex"), source);
        overrides.setVector(propertyId("_MainTex_TexelSize"), source->texelSize());
    }
    // The pass number is left at its default, so only pass 0 of the material is drawn.
    DrawItem item;
    item.mesh = &fullScreenQuad();
    item.shader = material.shader();
    item.keywords = &material.keywords();
    item.material = &material.properties();
    item.overrides = &overrides;
    draw(item);
}

// Remembers the material and pass for Graphics::drawMeshNow and Immediate::end, in this context,
// until the next selection. The result also tells whether the pass has a program for the
// material's current keywords; if it has none, the selection still stands but its draws produce
// nothing.
bool selectPass(Material& material, int pass) {
    Shader* shader = material.shader();
    if (!shader || pass < 0 || pass >= shader->passCount()) {
        Log::error("Material '" + material.name() + "': no pass " + std::to_string(pass) + " to draw with");
        // Dropping the earlier choice makes later draws report an error instead of going on with
        // the wrong pass.
        state().passMaterial = Ref<Material>();
        return false;
    }
    state().passMaterial = Ref<Material>(&material);
    state().pass = pass;
    return static_cast<bool>(shader->program(0, pass, material.keywords()));
}

}  // namespace engine::render

namespace engine {

using namespace render;

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Graphics

void Graphics::blit(Texture* source, RenderTexture* destination, Material* material, int pass) {
    render::blit(source, destination, material, pass);
}

void Graphics::blit(Texture* source, Material* material, int pass) {
    // Draws into the colour target bound last. Only the texture is carried over: blit binds it
    // again at mip 0, without a depth texture that was bound separately. If none is recorded, the
    // fallbacks of bindTarget apply.
    render::blit(source, boundColor(), material, pass);
}

// While the sky is still to be painted over uncovered pixels, the camera's depth is bound so that
// a depth-testing pass can skip them. At other times those pixels have to be written, so no depth
// is passed.
void Graphics::blitOverSurfaces(Texture* source, RenderTexture* destination, Material* material, int pass) {
    const CameraFrame* frame = currentFrame();
    render::blit(source, destination, material, pass,
                 frame && frame->skyPaintsBackground ? frame->depth : nullptr);
}

void Graphics::setRenderTarget(RenderTexture* target, int mip, int depthSlice) {
    bindTarget(target, nullptr, mip, depthSlice);
}

RenderTexture* Graphics::activeRenderTarget() {
    return RenderTexture::active();
}

void Graphics::clear(bool clearDepth, bool clearColor, const Color& color, float depth) {
    // The device takes the colour pair before the depth pair, the reverse of this signature. It
    // clears the target bound at the moment.
    activeDevice().clear(clearColor, color, clearDepth, depth);
}

void Graphics::setScissor(int x, int y, int width, int height) {
    activeDevice().setScissor(x, y, width, height);
}

// Needs a pass selected beforehand. Keywords and properties are read now, not at selection, and
// the camera matrices come from the globals.
void Graphics::drawMeshNow(Mesh& mesh, const Matrix4x4& matrix, int subMesh) {
    Material* material = state().passMaterial.get();
    if (!material) {
        Log::error("Graphics::drawMeshNow without a pass chosen by Material::setPass");
        return;
    }
    DrawItem item;
    item.mesh = &mesh;
    item.subMesh = subMesh;
    item.model = matrix;
    item.shader = material->shader();
    item.pass = state().pass;
    item.keywords = &material->keywords();
    item.material = &material->properties();
    draw(item);
}

void Graphics::setRandomWriteTarget(int index, ComputeBuffer& buffer) {
    activeDevice().setRandomWriteTarget(index, buffer.deviceHandle());
}

void Graphics::clearRandomWriteTargets() {
    activeDevice().clearRandomWriteTargets();
}

void Graphics::executeCommandBuffer(CommandBuffer& buffer) {
    render::execute(buffer);
}

void Graphics::copyTexture(Texture& source, Texture& destination) {
    const BoundTexture s = source.bind(), d = destination.bind();
    activeDevice().copyTexture(s.texture, d.texture);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Immediate

namespace {

// The matrix stack starts with one identity and popMatrix keeps the last entry, so back() always
// has something to return.
struct ImmediateState {
    std::vector<Matrix4x4> stack{Matrix4x4(1.0f)};
    Matrix4x4 projection{1.0f};
    bool open = false;
    Immediate::Mode mode = Immediate::Mode::Triangles;
    // The vertex being put together. Its uv and colour carry over from one vertex to the next, and
    // from one begin to the next.
    Vertex current;
    std::vector<Vertex> vertices;
};

ImmediateState& immediate() {
    // One instance for the whole process, while the pass it draws with belongs to the current
    // render context.
    static ImmediateState s;
    return s;
}

}  // namespace

// Starts a new list of vertices. Matrices and the current uv and colour are left alone, so they
// may be set before begin.
void Immediate::begin(Mode mode) {
    ImmediateState& s = immediate();
    if (s.open) Log::error("Immediate::begin inside another begin; the earlier primitives are dropped");
    s.open = true;
    s.mode = mode;
    s.vertices.clear();
}

void Immediate::texCoord2(float u, float v) {
    immediate().current.uv = {u, v};
}
void Immediate::texCoord(const Vector3& uvw) {
    // The third coordinate is dropped, since only two are stored.
    immediate().current.uv = {uvw.x, uvw.y};
}
void Immediate::color(const Color& c) {
    immediate().current.color = c;
}

// Stores a copy of the current vertex, so uv and colour have to be set before the call they are
// meant for.
void Immediate::vertex3(float x, float y, float z) {
    ImmediateState& s = immediate();
    s.current.position = {x, y, z};
    s.vertices.push_back(s.current);
}

// Turns the collected vertices into an indexed mesh and draws it at once with the selected pass.
// Leftover vertices that do not complete a primitive are ignored.
void Immediate::end() {
    ImmediateState& s = immediate();
    if (!s.open) {
        Log::error("Immediate::end without begin");
        return;
    }
    // Closed before the material check, so a failed draw does not make the next begin complain.
    s.open = false;
    Material* material = state().passMaterial.get();
    if (!material) {
        Log::error("Immediate drawing without a pass chosen by Material::setPass");
        return;
    }
    std::vector<std::uint32_t> indices;
    const std::uint32_t n = static_cast<std::uint32_t>(s.vertices.size());
    Topology topology = Topology::Triangles;
    if (s.mode == Mode::Quads) {
        // Each quad becomes two triangles sharing the diagonal from its first to its third corner.
        // Six vertices give one quad, 0 1 2 and 0 2 3, and drop the last two. Writing q + 3 < n
        // avoids n - 3, which would wrap around for fewer than three vertices.
        for (std::uint32_t q = 0; q + 3 < n; q += 4)
            indices.insert(indices.end(), {q, q + 1, q + 2, q, q + 2, q + 3});
    } else if (s.mode == Mode::Triangles) {
        for (std::uint32_t t = 0; t + 2 < n; t += 3) indices.insert(indices.end(), {t, t + 1, t + 2});
    } else {
        topology = Topology::Lines;
        for (std::uint32_t l = 0; l + 1 < n; l += 2) indices.insert(indices.end(), {l, l + 1});
    }
    if (indices.empty()) return;
    const MeshData data{s.vertices, indices};
    PropertySheet overrides;
    // The stack's top already combines model and view, so it goes in as the view matrix while the
    // item's model matrix stays identity. As overrides these apply to this draw alone and leave
    // the camera's globals untouched.
    const Matrix4x4 mv = s.stack.back();
    overrides.setMatrix(propertyId("_MatrixV"), mv);
    overrides.setMatrix(propertyId("_MatrixP"), s.projection);
    overrides.setMatrix(propertyId("_MatrixVP"), s.projection * mv);
    overrides.setMatrix(propertyId("_MatrixInvVP"), glm::inverse(s.projection * mv));
    DrawItem item;
    item.transient = &data;
    item.topology = topology;
    item.shader = material->shader();
    item.pass = state().pass;
    item.keywords = &material->keywords();
    item.material = &material->properties();
    item.overrides = &overrides;
    draw(item);
}

void Immediate::pushMatrix() {
    immediate().stack.push_back(immediate().stack.back());
}
void Immediate::popMatrix() {
    // The bottom matrix is never removed; an extra pop is ignored.
    if (immediate().stack.size() > 1) immediate().stack.pop_back();
}
void Immediate::loadIdentity() {
    // Resets the projection as well as the top matrix. Entries further down the stack stay, so
    // popMatrix still brings back the earlier transform, but not the projection, which is not
    // stacked.
    immediate().stack.back() = Matrix4x4(1.0f);
    immediate().projection = Matrix4x4(1.0f);
}
void Immediate::loadOrtho() {
    immediate().stack.back() = Matrix4x4(1.0f);
    // Maps x and y from 0 to 1 onto the full target, with (0, 0) at the bottom left. Points with z
    // from 1 down to -100 are within the clip range.
    immediate().projection = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
}
void Immediate::loadProjectionMatrix(const Matrix4x4& projection) {
    immediate().projection = projection;
}
void Immediate::multMatrix(const Matrix4x4& m) {
    // Multiplied on the right, so m acts on the vertices before the transforms already on the
    // stack.
    immediate().stack.back() = immediate().stack.back() * m;
}
Matrix4x4 Immediate::modelView() {
    return immediate().stack.back();
}

bool Immediate::invertCulling() {
    return state().invertCulling;
}
void Immediate::setInvertCulling(bool invert) {
    // Affects every later draw in this context, blits included, until it is set back; callers
    // restore the earlier value themselves.
    state().invertCulling = invert;
}

}  // namespace engine
