// The frame pipeline of one camera.
//
// [SECTION] Helpers: callbacks, events, culling, globals
// [SECTION] Drawing renderers
// [SECTION] Directional shadows
// [SECTION] Deferred lighting
// [SECTION] Camera passes: clear, G-buffer, transparent
// [SECTION] Replacement rendering
// [SECTION] renderCamera
#include "engine/render/pipeline.h"

#include <algorithm>
#include <array>
#include <bit>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/color.h"
#include "engine/render/command_buffer.h"
#include "engine/render/detail_view.h"
#include "engine/render/frame_state.h"
#include "engine/render/frustum.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/profiler.h"
#include "engine/render/render_callbacks.h"
#include "engine/render/render_context.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture.h"

namespace engine::render {

namespace {

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Helpers: callbacks, events, culling, globals

std::vector<Camera*> s_cameraStack;
RenderStats s_stats;

int id(const char* name) {
    return propertyId(name);
}

template <class F>
void forCallbacks(GameObject& object, const char* stage, F&& call) {
    // A copy: callbacks may add components to the object.
    std::vector<Component*> components;
    for (const auto& c : object.components()) components.push_back(c.get());
    for (Component* c : components) {
        if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
        if (auto* callbacks = dynamic_cast<RenderCallbacks*>(c))
            guarded(*c, stage, [&] { call(*callbacks); });
    }
}

void runCameraEvent(CameraFrame& frame, CameraEvent event) {
    for (CommandBuffer* buffer : frame.camera->commandBuffers(event)) {
        bindTarget(frame.color, frame.depth);
        execute(*buffer);
        ++s_stats.commandBuffers;
    }
}

void runLightEvent(Light& light, LightEvent event) {
    for (CommandBuffer* buffer : light.commandBuffers(event)) {
        execute(*buffer);
        ++s_stats.commandBuffers;
    }
}

// The globals a camera render writes; a nested render puts the outer camera's back when it is done.
const std::vector<int>& cameraGlobalIds() {
    static const std::vector<int> ids = [] {
        std::vector<int> out;
        for (const char* name : {"_MatrixV",
                                 "_MatrixP",
                                 "_MatrixVP",
                                 "_MatrixInvV",
                                 "_MatrixInvP",
                                 "_MatrixInvVP",
                                 "_WorldSpaceCameraPos",
                                 "_ProjectionParams",
                                 "_ScreenParams",
                                 "_ZBufferParams",
                                 "_Time",
                                 "_CameraDepthTexture",
                                 "_CameraGBuffer",
                                 "_MainLightDirection",
                                 "_MainLightColor",
                                 "_AmbientLight",
                                 "_DirectionalShadowMap",
                                 "_DirectionalShadowMatrix",
                                 "_DirectionalShadowParams",
                                 "_DirectionalShadowDepth",
                                 "_DirectionalLightDirection"})
            out.push_back(id(name));
        return out;
    }();
    return ids;
}

struct GlobalSnapshot {
    std::vector<std::pair<int, std::optional<PropertyValue>>> values;
    GlobalSnapshot() {
        const PropertySheet& g = globalProperties();
        for (int i : cameraGlobalIds()) {
            const PropertyValue* v = g.find(i);
            values.emplace_back(i, v ? std::optional<PropertyValue>(*v) : std::nullopt);
        }
    }
    void restore() const {
        PropertySheet& g = globalProperties();
        for (const auto& [i, v] : values) {
            if (v)
                g.set(i, *v);
            else
                g.remove(i);
        }
    }
};

RenderTexture* temporary(int w, int h, TextureFormat format, bool srgb = false) {
    RenderTextureDescriptor d;
    d.width = w;
    d.height = h;
    d.colorFormat = format;
    d.sRGB = srgb;
    RenderTexture* t = RenderTexture::getTemporary(d);
    if (t) {
        t->setFilterMode(FilterMode::Point);
        t->setWrapMode(WrapMode::Clamp);
    }
    return t;
}

// What the camera draws into: its target, or the frame.
glm::ivec2 imageSize(const Camera& camera) {
    const RenderTexture* target = camera.targetTexture();
    const glm::ivec2 size = target          ? glm::ivec2(target->width(), target->height())
                            : frameTarget() ? glm::ivec2(frameTarget()->width(), frameTarget()->height())
                                            : activeDevice().backbufferSize();
    return glm::max(size, glm::ivec2(1));
}

// What the log says goes without a missing engine shader of a step.
constexpr const char* kStepSkipped = "that step of the frame is skipped";

// The whole view in clip space, at the far plane; shaders may put it at another depth.
Mesh& clipSpaceQuad() {
    static Mesh* quad = [] {
        auto* m = new Mesh();  // process lifetime
        const Vector3 positions[] = {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}};
        const std::uint32_t tris[] = {0, 1, 2, 0, 2, 3};
        m->setVertices(positions);
        m->setTriangles(tris);
        m->recalculateBounds();
        return m;
    }();
    return *quad;
}

int passWithLightMode(const Shader& shader, const char* mode) {
    for (int p = 0; p < shader.passCount(); ++p)
        if (shader.pass(0, p)->tags.contains("LightMode") && shader.pass(0, p)->tags.at("LightMode") == mode)
            return p;
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Drawing renderers

// What a camera draws of one renderer: its whole mesh, or of a mesh in clusters a run of neighbouring
// clusters in view, at the level of detail their size on screen asks for (`mesh` is that level's).
struct Visible {
    Renderer* renderer;
    Mesh* mesh;
    float distance;  // from the eye to the nearest centre of what is drawn
    int firstCluster = 0;
    int clusterCount = 0;  // 0: the whole mesh
};

// How many metres of the world a metre of the mesh spans under `model`, along its longest axis: a mesh's
// levels of detail are judged by its own metres, so a tree scaled up is drawn finely farther off.
float meshScale(const Matrix4x4& model) {
    return std::max(
        {glm::length(Vector3(model[0])), glm::length(Vector3(model[1])), glm::length(Vector3(model[2]))});
}

// Adds what `frustum` sees of `r`: the whole mesh, or each run of consecutive clusters that meet the view
// and take the same level of detail (a forest in view from its middle draws only the trees in front, and
// its far trees coarser).
void cullClusters(Renderer& r, Mesh& mesh, const Frustum& frustum, const Vector3& eye,
                  const DetailView& detail, std::vector<Visible>& out) {
    const Matrix4x4 model = r.transform().localToWorldMatrix();
    const float scale = meshScale(model);
    const std::vector<MeshCluster>& clusters = mesh.clusters();
    const int count = static_cast<int>(clusters.size());
    Visible* run = nullptr;
    for (int c = 0; c < count; ++c) {
        const Bounds b = clusters[static_cast<std::size_t>(c)].bounds.transformed(model);
        if (!frustum.sees(b)) {
            run = nullptr;
            continue;
        }
        const float distance = glm::length(b.center - eye);
        Mesh* level = &mesh.levelOfDetail(detail.pixelsPerMetreAt(b) * scale);
        if (run && run->mesh == level) {
            ++run->clusterCount;
            run->distance = std::min(run->distance, distance);
        } else {
            run = &out.emplace_back(Visible{&r, level, distance, c, 1});
        }
    }
}

// What `frustum` sees of the renderers with something to draw whose layer is in `mask`, a renderer's
// pieces one after another; `detail` judges how large they look.
std::vector<Visible> cull(const Frustum& frustum, std::uint32_t mask, const Vector3& eye,
                          const DetailView& detail) {
    std::vector<Visible> out;
    Scene* scene = sceneInView();
    if (!scene) return out;
    for (Renderer* r : scene->findObjectsOfType<Renderer>()) {
        Mesh* mesh = r->meshToDraw();
        if (!mesh || r->materials.empty()) continue;
        if (r->layer < 0 || r->layer > 31 || !(mask & (1u << r->layer))) continue;
        const Bounds b = r->bounds();
        if (!frustum.sees(b)) continue;
        if (mesh->clusters().empty())
            out.push_back({r,
                           &mesh->levelOfDetail(detail.pixelsPerMetreAt(b) *
                                                meshScale(r->transform().localToWorldMatrix())),
                           glm::length(b.center - eye)});
        else
            cullClusters(*r, *mesh, frustum, eye, detail, out);
    }
    return out;
}

// What the camera sees from where it stands, at the detail an image `height` pixels high asks for.
std::vector<Visible> visibleTo(const Camera& camera, int height) {
    const Vector3 eye = camera.transform().position();
    return cull(Frustum(camera.projectionMatrix() * camera.worldToCameraMatrix()), camera.cullingMask, eye,
                DetailView::of(camera, eye, height));
}

Material* materialFor(Renderer& r, int subMesh) {
    if (r.materials.empty()) return nullptr;
    return r.materials[std::min<std::size_t>(static_cast<std::size_t>(subMesh), r.materials.size() - 1)]
        .get();
}

// Draws every sub-mesh of `v` whose material passes `accept` with the pass `pickPass` chooses (-1: skip).
template <class Accept, class PickPass>
void drawRenderer(const Visible& v, Accept&& accept, PickPass&& pickPass) {
    const Matrix4x4 model = v.renderer->transform().localToWorldMatrix();
    const PropertySheet* block =
        v.renderer->hasPropertyBlock() ? &v.renderer->propertyBlock().properties() : nullptr;
    for (int s = 0; s < v.mesh->subMeshCount(); ++s) {
        Material* material = materialFor(*v.renderer, s);
        if (!material || !material->shader() || !accept(*material)) continue;
        const int pass = pickPass(*material->shader());
        if (pass < 0) continue;
        DrawItem item;
        item.mesh = v.mesh;
        item.subMesh = s;
        item.firstCluster = v.firstCluster;
        item.clusterCount = v.clusterCount;
        item.model = model;
        item.shader = material->shader();
        item.pass = pass;
        item.keywords = &material->keywords();
        item.material = &material->properties();
        item.block = block;
        draw(item);
        ++s_stats.draws;
        s_stats.triangles += v.mesh->indexRange(s, v.firstCluster, v.clusterCount).count / 3;
    }
}

bool isOpaque(const Material& m) {
    return m.renderQueue() < 2500;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Directional shadows

// The map covers a sphere around the camera, whose centre moves on a grid of this fraction of the shadow
// distance: it is drawn again only when the camera leaves its cell (or the light or a caster moves), and
// turning the camera never redraws it.
constexpr float kShadowCellFraction = 1.0f / 16.0f;
// A map not asked for in this many frames (its light or camera gone) is freed.
constexpr int kShadowMapIdleFrames = 60;

// Where the light's map sits: the light's view and projection, the eye they are seen from and the world
// size of one texel.
struct ShadowFit {
    Matrix4x4 view{1.0f};
    Matrix4x4 projection{1.0f};
    Vector3 eye{0.0f};
    Vector3 centre{0.0f};  // of the camera's cell
    float depthRange = 0.0f;
    float texel = 0.0f;
};

ShadowFit fitShadowMap(const Camera& camera, const Vector3& dir, float distance, int size) {
    // Far enough for the farthest corner of the view up to `distance`, from anywhere in the camera's cell.
    const float cell = distance * kShadowCellFraction;
    // From the camera's own shape, not its world corners, so that turning it keeps the radius to the bit.
    const float halfHeight = camera.orthographic
                                 ? camera.orthographicSize
                                 : distance * std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const float halfWidth = halfHeight * camera.aspectRatio();
    const float radius = std::sqrt(distance * distance + halfHeight * halfHeight + halfWidth * halfWidth) +
                         cell * 0.5f * std::sqrt(3.0f);
    const Vector3 centre = glm::round(camera.transform().position() / cell) * cell;
    const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    const float behind = radius + 100.0f;  // casters between the sun and the view
    ShadowFit fit;
    fit.centre = centre;
    fit.eye = centre - dir * behind;
    fit.view = glm::lookAt(fit.eye, centre, up);
    // Whole texels only, so edges do not crawl when the map moves.
    fit.texel = 2.0f * radius / float(size);
    Vector4 origin = fit.view * Vector4(0, 0, 0, 1);
    origin.x = std::round(origin.x / fit.texel) * fit.texel - origin.x;
    origin.y = std::round(origin.y / fit.texel) * fit.texel - origin.y;
    fit.view = glm::translate(Matrix4x4(1.0f), Vector3(origin.x, origin.y, 0.0f)) * fit.view;
    fit.depthRange = behind + radius;
    fit.projection = glm::ortho(-radius, radius, -radius, radius, 0.0f, fit.depthRange);
    return fit;
}

// What a picture shows, as one number: the view and projection it is seen with, its size, and every renderer
// in it with its mesh, materials and place.
std::uint64_t contentsOf(const Matrix4x4& view, const Matrix4x4& projection, int size,
                         const std::vector<Visible>& visible) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the words
    auto mix = [&h](std::uint64_t word) {
        h ^= word;
        h *= 1099511628211ull;
    };
    auto mixMatrix = [&mix](const Matrix4x4& m) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) mix(std::bit_cast<std::uint32_t>(m[c][r]));
    };
    mix(static_cast<std::uint64_t>(size));
    mixMatrix(view);
    mixMatrix(projection);
    for (const Visible& v : visible) {
        mix(reinterpret_cast<std::uintptr_t>(v.renderer));
        mix(reinterpret_cast<std::uintptr_t>(v.mesh));
        mix(v.mesh->revision());
        mix(static_cast<std::uint64_t>(v.firstCluster));
        mix(static_cast<std::uint64_t>(v.clusterCount));
        for (const auto& material : v.renderer->materials) {
            mix(reinterpret_cast<std::uintptr_t>(material.get()));
            mix(reinterpret_cast<std::uintptr_t>(material ? material->shader() : nullptr));
        }
        mixMatrix(v.renderer->transform().localToWorldMatrix());
    }
    return h;
}

// Directional shadow maps kept from frame to frame, one for each light and camera.
struct KeptShadowMap {
    const Light* light = nullptr;
    const Camera* camera = nullptr;
    std::unique_ptr<RenderTexture> map;
    std::uint64_t contents = 0;
    std::uint64_t drawing = 0;  // which drawing of any kept map it holds; 0 before the first
    std::uint64_t lastUsed = 0;
};

std::uint64_t s_shadowDrawings = 0;

// What a buffer derived from a shadow map last ran on: that drawing of a kept map, with that recording.
struct DerivedRun {
    std::uint64_t drawing = 0;
    std::uint64_t revision = 0;
};

// Per render context: its maps live on its device, and age by its frames only.
struct KeptShadows {
    std::vector<KeptShadowMap> maps;
    std::uint64_t frame = 0;
    std::unordered_map<const CommandBuffer*, DerivedRun> derivedRuns;
};
KeptShadows& keptShadows() {
    return RenderContext::current().local<KeptShadows>();
}

// The buffers after the shadow map, but not those derived from it that already ran on this very drawing
// of it as they are recorded now: what they drew then is still in their targets.
void runAfterShadowMap(Light& light, const KeptShadowMap& kept) {
    for (CommandBuffer* buffer : light.commandBuffers(LightEvent::AfterShadowMap)) {
        if (buffer->derivedFromShadowmap()) {
            DerivedRun& last = keptShadows().derivedRuns[buffer];
            const DerivedRun now{kept.drawing, buffer->revision()};
            if (last.drawing == now.drawing && last.revision == now.revision) continue;
            last = now;
        }
        execute(*buffer);
        ++s_stats.commandBuffers;
    }
}

KeptShadowMap& keptShadowMap(const Light& light, const Camera& camera, int size) {
    KeptShadows& keeping = keptShadows();
    std::vector<KeptShadowMap>& maps = keeping.maps;
    const std::uint64_t frame = ++keeping.frame;
    std::erase_if(maps, [&](const KeptShadowMap& k) {
        return k.lastUsed + kShadowMapIdleFrames < frame || !k.map->isCreated();
    });
    // What ran on a map that is gone will never be left out again (and its buffer may be gone too).
    std::erase_if(keeping.derivedRuns, [&](const auto& run) {
        return std::none_of(maps.begin(), maps.end(),
                            [&](const KeptShadowMap& k) { return k.drawing == run.second.drawing; });
    });
    auto found = std::find_if(maps.begin(), maps.end(), [&](const KeptShadowMap& k) {
        return k.light == &light && k.camera == &camera && k.map->width() == size;
    });
    if (found == maps.end()) {
        KeptShadowMap kept;
        kept.light = &light;
        kept.camera = &camera;
        kept.map = std::make_unique<RenderTexture>(size, size, 24, TextureFormat::Shadowmap);
        kept.map->setName("Directional shadow map");
        kept.map->setFilterMode(FilterMode::Bilinear);
        if (!kept.map->create()) return maps.emplace_back(std::move(kept));
        maps.push_back(std::move(kept));
        found = maps.end() - 1;
    }
    found->lastUsed = frame;
    return *found;
}

// Renders the light's shadow map around the camera up to the shadow distance (or keeps last frame's when
// nothing in it changed), runs the light's events up to the screen-space shadow and sets the globals the
// shadowed directional pass reads; false when the light throws no shadow into this view.
bool renderDirectionalShadows(CameraFrame& frame, Light& light, float nearClip, float farClip) {
    const ProfileScope profile(stage::kShadowMaps);
    Camera& camera = *frame.camera;
    const float distance = std::min(light.shadowDistance, farClip);
    if (distance <= nearClip) return false;

    const Vector3 dir = glm::normalize(light.transform().forward());
    const int size = qualitySettings().shadowMapSize;
    const ShadowFit fit = fitShadowMap(camera, dir, distance, size);
    KeptShadowMap& kept = keptShadowMap(light, camera, size);
    if (!kept.map->isCreated()) return false;
    RenderTexture* map = kept.map.get();
    map->setShadowSamplingMode(ShadowSamplingMode::CompareDepths);
    ++s_stats.shadowMaps;

    // Casters out of the camera's view still throw shadows into it. Their detail is what the camera would
    // draw them with from the middle of its cell, so that it changes only where the map moves anyway.
    std::vector<Visible> casters = cull(Frustum(fit.projection * fit.view), 0xFFFFFFFFu, fit.eye,
                                        DetailView::of(camera, fit.centre, imageSize(camera).y));
    std::erase_if(casters, [](const Visible& v) { return !v.renderer->castShadows; });
    const std::uint64_t contents = contentsOf(fit.view, fit.projection, size, casters);
    const bool redraw = kept.drawing == 0 || kept.contents != contents;

    const GlobalSnapshot cameraGlobals;
    bindTarget(map);
    if (redraw) activeDevice().clear(false, {}, true, 1.0f);
    runLightEvent(light, LightEvent::BeforeShadowMap);
    if (redraw) {
        bindTarget(map);
        setCameraGlobals(fit.view, fit.projection, fit.eye, 0.0f, fit.depthRange, size, size);
        for (const Visible& v : casters)
            drawRenderer(v, isOpaque, [](const Shader& s) { return passWithLightMode(s, "ShadowCaster"); });
        cameraGlobals.restore();
        kept.contents = contents;
        kept.drawing = ++s_shadowDrawings;
        ++s_stats.shadowMapDraws;
    }
    bindTarget(map);
    runAfterShadowMap(light, kept);

    // From world space to the map: x, y its texture coordinates, z the depth it stores, all 0..1.
    const Matrix4x4 toTexture =
        glm::translate(Matrix4x4(1.0f), Vector3(0.5f)) * glm::scale(Matrix4x4(1.0f), Vector3(0.5f));
    // The depth-buffer value at the shadow distance (1 when that lies beyond the far plane).
    const Vector4 reach = camera.projectionMatrix() * Vector4(0.0f, 0.0f, -distance, 1.0f);
    PropertySheet& g = globalProperties();
    g.setTexture(id("_DirectionalShadowMap"), map);
    g.setMatrix(id("_DirectionalShadowMatrix"), toTexture * fit.projection * fit.view);
    g.setVector(id("_DirectionalShadowParams"), {light.shadowStrength, light.shadowBias / fit.depthRange,
                                                 light.shadowNormalBias * fit.texel, distance});
    g.setFloat(id("_DirectionalShadowDepth"), 0.5f * std::min(reach.z, reach.w) / reach.w + 0.5f);
    g.setVector(id("_DirectionalLightDirection"), Vector4(-dir, 0.0f));

    // The camera's image and depth, which the shadowed light is drawn into next: a software rasteriser
    // finishes all it was given whenever the target changes.
    bindTarget(frame.color, frame.depth);
    runLightEvent(light, LightEvent::BeforeScreenspaceMask);
    // The events may have switched the map to raw depth for their own reading; the light compares.
    map->setShadowSamplingMode(ShadowSamplingMode::CompareDepths);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Deferred lighting

Material* lightingMaterial() {
    return engineMaterial("Hidden/DeferredLighting", kStepSkipped);
}

// How far the mesh reaches from its origin.
float farthestVertex(const Mesh& mesh) {
    float farthest = 0.0f;
    for (const Vector3& v : mesh.vertices()) farthest = std::max(farthest, glm::length(v));
    return farthest;
}

// Shadowed: with the shadow map and globals renderDirectionalShadows left.
void drawDirectionalLight(Light& light, bool shadowed) {
    Material* material = lightingMaterial();
    if (!material) return;
    PropertySheet& g = globalProperties();
    g.setVector(id("_LightDirection"), Vector4(-glm::normalize(light.transform().forward()), 0.0f));
    g.setVector(id("_LightColor"), Vector4(light.linearColor(), 1.0f));
    // Into the camera's image, with its depth to keep the background out.
    blit(nullptr, nullptr, material, material->findPass(shadowed ? "DirectionalShadowed" : "Directional"));
    ++s_stats.lights;
}

void drawPointLight(CameraFrame& frame, Light& light) {
    Material* material = lightingMaterial();
    if (!material) return;
    PropertySheet& g = globalProperties();
    const Vector3 position = light.transform().position();
    g.setVector(id("_LightPosition"), Vector4(position, light.range));
    g.setVector(id("_LightColor"), Vector4(light.linearColor(), 1.0f));
    const bool spot = light.type == LightType::Spot;
    const float cosHalf = std::cos(glm::radians(std::clamp(light.spotAngle, 0.0f, 179.0f) * 0.5f));
    g.setVector(id("_LightSpot"),
                Vector4(glm::normalize(light.transform().forward()), spot ? cosHalf : -2.0f));
    // A sphere a little larger than the range, drawn from inside out so it covers the camera inside it.
    const float scale = light.range * 2.02f;
    const Matrix4x4 model = glm::scale(glm::translate(Matrix4x4(1.0f), position), Vector3(scale));
    Mesh& sphere = *Mesh::enclosingSphere();
    // The proxy mesh lives as long as the process and never changes: its reach is found once.
    static const float sphereReach = farthestVertex(sphere);
    bindTarget(frame.color, frame.depth);
    // Its front faces mark where it lies in front of the surface, and its back faces clear every mark,
    // unless the near or the far plane cuts either away.
    const Camera& camera = *frame.camera;
    const float ahead =
        glm::dot(position - camera.transform().position(), glm::normalize(camera.transform().forward()));
    const float reach = scale * sphereReach;
    if (ahead - reach > camera.nearClipPlane && ahead + reach < camera.farClipPlane) {
        drawMaterial(sphere, 0, model, *material, material->findPass("PointMark"), nullptr);
        drawMaterial(sphere, 0, model, *material, material->findPass("PointMarked"), nullptr);
    } else {
        drawMaterial(sphere, 0, model, *material, material->findPass("Point"), nullptr);
    }
    ++s_stats.lights;
}

void deferredLighting(CameraFrame& frame, float nearClip, float farClip) {
    const ProfileScope profile(stage::kLighting);
    Scene* scene = sceneInView();
    if (!scene) return;
    const Matrix4x4 vp = frame.camera->projectionMatrix() * frame.camera->worldToCameraMatrix();
    const Frustum frustum(vp);
    std::vector<Light*> lights = scene->findObjectsOfType<Light>();
    Light* shadowed = nullptr;
    for (Light* l : lights)
        if (l->type == LightType::Directional && l->shadows != LightShadows::None) {
            shadowed = l;
            break;
        }
    for (Light* light : lights) {
        if (light->type != LightType::Directional) continue;
        const bool shadows = light == shadowed && renderDirectionalShadows(frame, *light, nearClip, farClip);
        drawDirectionalLight(*light, shadows);
        if (shadows) runLightEvent(*light, LightEvent::AfterScreenspaceMask);
    }
    for (Light* light : lights) {
        if (light->type != LightType::Point && light->type != LightType::Spot) continue;
        if (light->range <= 0.0f) continue;
        if (!frustum.sees({light->transform().position(), Vector3(light->range)})) continue;
        drawPointLight(frame, *light);
    }
}

void setForwardLightGlobals() {
    PropertySheet& g = globalProperties();
    Vector4 direction(0, 1, 0, 0), color(0.0f);
    if (Scene* scene = sceneInView())
        for (Light* l : scene->findObjectsOfType<Light>())
            if (l->type == LightType::Directional) {
                direction = Vector4(-glm::normalize(l->transform().forward()), 0.0f);
                color = Vector4(l->linearColor(), 1.0f);
                break;
            }
    g.setVector(id("_MainLightDirection"), direction);
    g.setVector(id("_MainLightColor"), color);
    g.setVector(id("_AmbientLight"), Vector4(RenderSettings::ambient(), 1.0f));
}

// `skyFollows`: the sky is drawn right after these effects, with nothing between them that reads the image,
// so the last effect's result is what the sky paints its background over.
void runImageEffects(CameraFrame& frame, bool opaque, std::vector<RenderTexture*>& release, bool skyFollows) {
    std::vector<std::pair<Component*, ImageEffect*>> effects;
    for (const auto& c : frame.camera->gameObject().components())
        if (auto* e = dynamic_cast<ImageEffect*>(c.get()); e && !c->isDestroyed() && c->isActiveAndEnabled())
            if (e->imageEffectOpaque() == opaque) effects.emplace_back(c.get(), e);
    for (auto& [component, effect] : effects) {
        // An earlier effect's background is read by the next one.
        frame.skyPaintsBackground = skyFollows && component == effects.back().first;
        RenderTexture* source = frame.color;
        RenderTexture* destination = temporary(source->width(), source->height(), TextureFormat::RGBA16F);
        if (!destination) break;
        destination->setName("Image effect result");
        release.push_back(destination);
        bindTarget(destination);
        guarded(*component, "onRenderImage", [&] { effect->onRenderImage(*source, *destination); });
        frame.color = destination;
        ++s_stats.imageEffects;
    }
    frame.skyPaintsBackground = false;
}

// The sky's first pass paints, opaque, every pixel where nothing was drawn.
bool skyDrawn(const Camera& camera) {
    const Material* sky = RenderSettings::skybox();
    return camera.clearFlags == CameraClearFlags::Skybox && sky && sky->shader();
}

void drawSky(CameraFrame& frame) {
    const ProfileScope profile(stage::kSky);
    Material* sky = RenderSettings::skybox();
    bindTarget(frame.color, frame.depth);
    drawMaterial(clipSpaceQuad(), 0, Matrix4x4(1.0f), *sky, -1, nullptr);  // every pass, in order
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Camera passes: clear, G-buffer, transparent

// A texel-for-texel copy where the two images have the same shape, which costs a software rasteriser far
// less than a full-screen draw; else a blit (null `to`: the device's default target).
void copyImage(RenderTexture* from, RenderTexture* to) {
    const RenderTextureDescriptor& a = from->descriptor();
    if (to && to->descriptor() == a && a.dimension == TextureDimension::Tex2D &&
        !isDepthFormat(a.colorFormat)) {
        activeDevice().copyTexture(from->colorHandle(), to->colorHandle());
        return;
    }
    blit(from, to, nullptr, 0);
}

// The G-buffer and the camera image (which takes the emission), over the camera's depth.
RenderTargetSetup gbufferTargets(const CameraFrame& frame) {
    RenderTargetSetup gbuffer;
    gbuffer.backbuffer = false;
    gbuffer.colorCount = 2;
    gbuffer.colors[0] = {frame.gbuffer->colorHandle(), 0, -1};
    gbuffer.colors[1] = {frame.color->colorHandle(), 0, -1};
    gbuffer.depth = {frame.depth->depthHandle(), 0, -1};
    return gbuffer;
}

// A solid colour (also under the sky), or what earlier cameras left in the frame. The G-buffer is not
// cleared: it is read only where the depth shows a surface, which drew into it. The image and the depth
// are cleared with the G-buffer pass's own targets bound, as that pass binds them next: a software
// rasteriser then clears each tile as it starts drawing there instead of sweeping both whole images before
// the first triangle. So the clear is timed as part of the G-buffer's pass, which it now is.
void clearCamera(CameraFrame& frame, RenderTexture* target) {
    const ProfileScope profile(stage::kGBuffer);
    const Camera& camera = *frame.camera;
    Device& device = activeDevice();
    const bool whole = clearsWholeImage(camera);
    if (!whole)
        if (RenderTexture* under = target ? target : frameTarget()) copyImage(under, frame.color);
    device.setRenderTarget(gbufferTargets(frame));
    device.clear(false, {}, whole || camera.clearFlags == CameraClearFlags::Depth, 1.0f);
    if (whole) device.clearColorTarget(1, gammaToLinear(camera.backgroundColor));
}

// A software rasteriser sets up a pass's triangles on the calling thread and starts drawing them only when
// handed the work, so a long G-buffer pass is handed over in pieces: the first pieces are drawn while the
// next are set up. Much smaller pieces cost more in hand-overs than they win.
constexpr long kGBufferTrianglesPerFlush = 8000;

// Opaque geometry into the G-buffer (emission into the camera image), then the depth later passes read.
void renderGBuffer(CameraFrame& frame, std::vector<Visible>& visible, RenderTexture* depthCopy) {
    const ProfileScope profile(stage::kGBuffer);
    Device& device = activeDevice();
    runCameraEvent(frame, CameraEvent::BeforeGBuffer);
    device.setRenderTarget(gbufferTargets(frame));
    std::sort(visible.begin(), visible.end(),
              [](const Visible& a, const Visible& b) { return a.distance < b.distance; });
    long flushedAt = s_stats.triangles;
    for (const Visible& v : visible) {
        drawRenderer(v, isOpaque, [](const Shader& s) { return passWithLightMode(s, "Deferred"); });
        if (s_stats.triangles - flushedAt >= kGBufferTrianglesPerFlush) {
            device.flush();
            flushedAt = s_stats.triangles;
        }
    }
    runCameraEvent(frame, CameraEvent::AfterGBuffer);

    device.copyTexture(frame.depth->depthHandle(), depthCopy->depthHandle());
    PropertySheet& g = globalProperties();
    g.setTexture(id("_CameraDepthTexture"), depthCopy);
    g.setTexture(id("_CameraGBuffer"), frame.gbuffer);
}

// The buffers lights fill after the deferred lighting: the area and tube lights.
void runLightBuffers(CameraFrame& frame) {
    if (frame.camera->commandBuffers(CameraEvent::AfterLighting).empty()) return;
    const ProfileScope profile(stage::kAreaTubeLights);
    runCameraEvent(frame, CameraEvent::AfterLighting);
}

// Back to front, each with its forward pass (or its first), over the lit image.
void renderTransparent(CameraFrame& frame, const std::vector<Visible>& visible) {
    const ProfileScope profile(stage::kTransparent);
    runCameraEvent(frame, CameraEvent::BeforeForwardAlpha);
    bindTarget(frame.color, frame.depth);
    std::vector<Visible> transparent = visible;
    std::sort(transparent.begin(), transparent.end(),
              [](const Visible& a, const Visible& b) { return a.distance > b.distance; });
    for (const Visible& v : transparent)
        drawRenderer(
            v, [](const Material& m) { return !isOpaque(m); },
            [](const Shader& s) {
                const int forward = passWithLightMode(s, "Forward");
                return forward >= 0 ? forward : 0;
            });
    runCameraEvent(frame, CameraEvent::AfterForwardAlpha);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Replacement rendering

void renderReplacement(CameraFrame& frame, Shader& replacement, const std::string& tag,
                       const std::vector<Visible>& visible) {
    const ProfileScope profile(stage::kShadowMaps);
    Camera& camera = *frame.camera;
    bindTarget(camera.targetTexture());
    if (camera.clearFlags != CameraClearFlags::Nothing)
        activeDevice().clear(clearsWholeImage(camera), gammaToLinear(camera.backgroundColor), true, 1.0f);
    for (const Visible& v : visible) {
        const Matrix4x4 model = v.renderer->transform().localToWorldMatrix();
        const PropertySheet* block =
            v.renderer->hasPropertyBlock() ? &v.renderer->propertyBlock().properties() : nullptr;
        for (int s = 0; s < v.mesh->subMeshCount(); ++s) {
            Material* material = materialFor(*v.renderer, s);
            if (!material || !material->shader()) continue;
            const std::string value = material->shader()->tag(tag);
            if (value.empty()) continue;
            for (int sub = 0; sub < replacement.subShaderCount(); ++sub) {
                if (replacement.tag(sub, tag) != value) continue;
                for (int p = 0; p < replacement.passCount(sub); ++p) {
                    DrawItem item;
                    item.mesh = v.mesh;
                    item.subMesh = s;
                    item.firstCluster = v.firstCluster;
                    item.clusterCount = v.clusterCount;
                    item.model = model;
                    item.shader = &replacement;
                    item.subShader = sub;
                    item.pass = p;
                    item.keywords = &material->keywords();
                    item.material = &material->properties();
                    item.block = block;
                    draw(item);
                    ++s_stats.draws;
                }
                break;
            }
        }
    }
}

// A camera whose target is a depth texture (a shadow map) renders the depth of what it sees, with each
// object's shadow-caster pass.
void renderDepthOnly(CameraFrame& frame, const std::vector<Visible>& visible) {
    const ProfileScope profile(stage::kShadowMaps);
    Camera& camera = *frame.camera;
    bindTarget(camera.targetTexture());
    if (camera.clearFlags != CameraClearFlags::Nothing) activeDevice().clear(false, {}, true, 1.0f);
    for (const Visible& v : visible)
        drawRenderer(v, isOpaque, [](const Shader& s) { return passWithLightMode(s, "ShadowCaster"); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// [SECTION] renderCamera

Camera* currentCamera() {
    return s_cameraStack.empty() ? nullptr : s_cameraStack.back();
}
bool clearsWholeImage(const Camera& camera) {
    return camera.clearFlags == CameraClearFlags::SolidColor || camera.clearFlags == CameraClearFlags::Skybox;
}
Scene* sceneInView() {
    // A camera draws the scene it is in, whichever engine runs the frame that asked it to.
    if (Camera* camera = currentCamera()) return &camera->gameObject().scene();
    if (!Engine::exists() || !Engine::current().hasScene()) return nullptr;
    return &Engine::current().scene();
}
RenderStats& stats() {
    return s_stats;
}

std::uint64_t cameraContents(const Camera& camera) {
    return contentsOf(camera.worldToCameraMatrix(), camera.projectionMatrix(),
                      camera.pixelWidth() * 65536 + camera.pixelHeight(),
                      visibleTo(camera, imageSize(camera).y));
}

void renderCamera(Camera& camera, Shader* replacement, const std::string& replacementTag) {
    const bool nested = !s_cameraStack.empty();
    const GlobalSnapshot outerGlobals;
    RenderTexture* outerColor = boundColor();
    RenderTexture* outerDepth = boundDepth();
    CameraFrame frame;
    frame.camera = &camera;
    s_cameraStack.push_back(&camera);
    pushFrame(&frame);
    ++s_stats.cameras;
    std::vector<RenderTexture*> release;

    RenderTexture* target = camera.targetTexture();
    const glm::ivec2 size = imageSize(camera);
    const int width = size.x, height = size.y;

    forCallbacks(camera.gameObject(), "onPreCull", [](RenderCallbacks& c) { c.onPreCull(); });
    forCallbacks(camera.gameObject(), "onPreRender", [](RenderCallbacks& c) { c.onPreRender(); });

    const float nearClip = camera.nearClipPlane, farClip = camera.farClipPlane;
    std::vector<Visible> visible = visibleTo(camera, height);
    // Once for each renderer, however many pieces of it are in view (they come one after another).
    for (std::size_t i = 0; i < visible.size(); ++i)
        if (i == 0 || visible[i].renderer != visible[i - 1].renderer)
            forCallbacks(visible[i].renderer->gameObject(), "onWillRenderObject",
                         [](RenderCallbacks& c) { c.onWillRenderObject(); });
    // Callbacks may move the camera; draw from where it is now.
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 projection = camera.projectionMatrix();
    setCameraGlobals(view, projection, camera.transform().position(), nearClip, farClip, width, height);

    if (replacement) {
        renderReplacement(frame, *replacement, replacementTag, visible);
    } else if (target && isDepthFormat(target->format())) {
        renderDepthOnly(frame, visible);
    } else {
        frame.color = temporary(width, height, TextureFormat::RGBA16F);
        frame.depth = temporary(width, height, TextureFormat::Depth);
        RenderTexture* depthCopy = temporary(width, height, TextureFormat::Depth);
        frame.gbuffer = temporary(width, height, TextureFormat::RGBA32UI);
        for (RenderTexture* t : {frame.color, frame.depth, depthCopy, frame.gbuffer})
            if (t) release.push_back(t);
        if (frame.color && frame.depth && depthCopy && frame.gbuffer) {
            frame.color->setName("Camera image");
            frame.depth->setName("Camera depth");
            frame.gbuffer->setName("G-buffer");
            setForwardLightGlobals();
            clearCamera(frame, target);
            renderGBuffer(frame, visible, depthCopy);

            runCameraEvent(frame, CameraEvent::BeforeLighting);
            deferredLighting(frame, nearClip, farClip);
            runLightBuffers(frame);

            runCameraEvent(frame, CameraEvent::BeforeImageEffectsOpaque);
            // Command buffers between the opaque effects and the sky may read the image's background.
            const bool skyFollows = skyDrawn(camera) &&
                                    camera.commandBuffers(CameraEvent::AfterImageEffectsOpaque).empty() &&
                                    camera.commandBuffers(CameraEvent::BeforeSkybox).empty();
            runImageEffects(frame, true, release, skyFollows);
            runCameraEvent(frame, CameraEvent::AfterImageEffectsOpaque);

            runCameraEvent(frame, CameraEvent::BeforeSkybox);
            if (skyDrawn(camera)) drawSky(frame);
            runCameraEvent(frame, CameraEvent::AfterSkybox);

            renderTransparent(frame, visible);

            runCameraEvent(frame, CameraEvent::BeforeImageEffects);
            runImageEffects(frame, false, release, false);
            runCameraEvent(frame, CameraEvent::AfterImageEffects);
        }
    }

    forCallbacks(camera.gameObject(), "onPostRender", [](RenderCallbacks& c) { c.onPostRender(); });
    if (!replacement && frame.color) {
        runCameraEvent(frame, CameraEvent::AfterEverything);
        const ProfileScope profile(stage::kPresent);
        // The image is a temporary given back below: where the output has its shape the two trade images.
        RenderTexture* output = target ? target : frameTarget();
        if ((!target || !isDepthFormat(target->format())) &&
            !(output && frame.color->isTemporary() && frame.color->exchangeImages(*output)))
            copyImage(frame.color, output);
    }

    for (RenderTexture* t : release) RenderTexture::releaseTemporary(t);
    for (auto& [i, t] : frame.temporaries) RenderTexture::releaseTemporary(t);
    popFrame();
    s_cameraStack.pop_back();
    if (nested) outerGlobals.restore();
    bindTarget(outerColor, outerDepth);
}

}  // namespace engine::render
