// Render contexts keep hosts apart: two renderers, each on its own null device, live one after the other or
// side by side in one process. A GPU object gives its handle back to the device that made it, wherever it is
// destroyed or used next; what a host's scene makes goes to that host's device even when another host is
// newer; a host left alone after the other went keeps drawing on its own device; a handle from a context
// that is gone is never handed to the next one.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/host.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/render/camera.h"
#include "engine/render/compute.h"
#include "engine/render/frame_state.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/pipeline.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "probe.h"

namespace probe {
namespace {

namespace render = engine::render;

// Every object a device is asked to make or destroy, and every draw, in order ("createTexture 1.1").
using DeviceJournal = std::vector<std::string>;

class JournalDevice final : public render::ForwardingDevice {
public:
    explicit JournalDevice(std::shared_ptr<DeviceJournal> journal)
        : ForwardingDevice(render::makeNullDevice()), m_journal(std::move(journal)) {}

    render::TextureHandle createTexture(const render::TextureDesc& desc) override {
        return note("createTexture", ForwardingDevice::createTexture(desc));
    }
    void destroyTexture(render::TextureHandle texture) override {
        note("destroyTexture", texture);
        ForwardingDevice::destroyTexture(texture);
    }
    render::BufferHandle createBuffer(std::size_t bytes) override {
        return note("createBuffer", ForwardingDevice::createBuffer(bytes));
    }
    void destroyBuffer(render::BufferHandle buffer) override {
        note("destroyBuffer", buffer);
        ForwardingDevice::destroyBuffer(buffer);
    }
    render::MeshHandle createMesh(const render::MeshData& data) override {
        return note("createMesh", ForwardingDevice::createMesh(data));
    }
    void destroyMesh(render::MeshHandle mesh) override {
        note("destroyMesh", mesh);
        ForwardingDevice::destroyMesh(mesh);
    }
    render::ProgramResult createProgram(const render::ProgramSource& source) override {
        render::ProgramResult result = ForwardingDevice::createProgram(source);
        note("createProgram", result.program);
        return result;
    }
    void destroyProgram(render::ProgramHandle program) override {
        note("destroyProgram", program);
        ForwardingDevice::destroyProgram(program);
    }
    void draw(const render::DrawCall& call) override {
        m_journal->push_back("draw");
        ForwardingDevice::draw(call);
    }

private:
    template <class H>
    H note(const char* call, H handle) {
        m_journal->push_back(std::string(call) + " " + std::to_string(handle.slot) + "." +
                             std::to_string(handle.generation));
        return handle;
    }
    std::shared_ptr<DeviceJournal> m_journal;
};

struct WatchedRenderer {
    std::shared_ptr<DeviceJournal> journal = std::make_shared<DeviceJournal>();
    std::unique_ptr<render::Renderer> renderer =
        std::make_unique<render::Renderer>(std::make_unique<JournalDevice>(journal), 64, 36);

    // The journal from entry `from` on, with the calls of one kind (a prefix such as "createTexture").
    std::vector<std::string> since(std::size_t from, const std::string& kind = "") const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < journal->size(); ++i)
            if ((*journal)[i].starts_with(kind)) out.push_back((*journal)[i]);
        return out;
    }
    std::size_t mark() const { return journal->size(); }
};

// One kind of GPU object: how to make it, and a use that needs its GPU side on the current device.
struct GpuObject {
    const char* name;
    const char* create;
    const char* destroy;
    std::function<std::shared_ptr<void>()> make;
    std::function<void(void*)> use;
};

const GpuObject kObjects[] = {
    {"Texture2D", "createTexture", "destroyTexture", [] { return std::make_shared<engine::Texture2D>(2, 2); },
     [](void* t) { static_cast<engine::Texture2D*>(t)->bind(); }},
    {"RenderTexture", "createTexture", "destroyTexture",
     [] { return std::make_shared<engine::RenderTexture>(4, 4, 0, render::TextureFormat::RGBA16F); },
     [](void* t) { static_cast<engine::RenderTexture*>(t)->create(); }},
    {"ComputeBuffer", "createBuffer", "destroyBuffer",
     [] { return std::make_shared<engine::ComputeBuffer>(4, 4); },
     [](void* b) { static_cast<engine::ComputeBuffer*>(b)->deviceHandle(); }},
    {"Mesh", "createMesh", "destroyMesh",
     [] { return std::shared_ptr<engine::Mesh>(engine::Mesh::createPrimitive(engine::PrimitiveType::Cube)); },
     [](void* m) { static_cast<engine::Mesh*>(m)->deviceHandle(); }},
};

void PrintTo(const GpuObject& kind, std::ostream* out) {
    *out << kind.name;
}

class GpuObjectOnTwoContexts : public ::testing::TestWithParam<GpuObject> {};

// The handle a journal entry names ("createTexture 1.1" names "1.1").
std::string handleOf(const std::string& entry) {
    return entry.substr(entry.find(' ') + 1);
}

// Made on one device, used on the other, destroyed while the first is current again: each device is
// handed back only what it made, at the moment the object moved on or went.
TEST_P(GpuObjectOnTwoContexts, GivesEachDeviceBackOnlyWhatItMade) {
    const GpuObject& kind = GetParam();
    const std::string destroy = std::string(kind.destroy) + " ";
    WatchedRenderer first;
    WatchedRenderer second;
    std::size_t firstMark = first.mark();
    std::shared_ptr<void> object;
    {
        const render::RenderContext::Running running(first.renderer->context());
        object = kind.make();
        kind.use(object.get());
    }
    const std::vector<std::string> madeOnFirst = first.since(firstMark, kind.create);
    ASSERT_EQ(madeOnFirst.size(), 1u);

    firstMark = first.mark();
    std::size_t secondMark = second.mark();
    {
        const render::RenderContext::Running running(second.renderer->context());
        kind.use(object.get());
    }
    EXPECT_EQ(first.since(firstMark), std::vector<std::string>{destroy + handleOf(madeOnFirst[0])})
        << "the first device gets its handle back as the object moves on";
    const std::vector<std::string> madeOnSecond = second.since(secondMark, kind.create);
    ASSERT_EQ(madeOnSecond.size(), 1u);
    EXPECT_EQ(second.since(secondMark, "destroy"), std::vector<std::string>{})
        << "the second device is never handed the first one's handle";

    firstMark = first.mark();
    secondMark = second.mark();
    {
        const render::RenderContext::Running running(first.renderer->context());
        object.reset();
    }
    EXPECT_EQ(first.since(firstMark), std::vector<std::string>{}) << "destroyed while the first is current";
    EXPECT_EQ(second.since(secondMark), std::vector<std::string>{destroy + handleOf(madeOnSecond[0])});
}

// A context that is gone took its objects with it: an object it made is made again on the next one, which
// is never asked to destroy the old handle, even though its own first handle has the same slot and
// generation.
TEST_P(GpuObjectOnTwoContexts, RefusesAHandleFromAContextThatIsGone) {
    const GpuObject& kind = GetParam();
    auto gone = std::make_unique<WatchedRenderer>();
    std::shared_ptr<void> object;
    {
        const render::RenderContext::Running running(gone->renderer->context());
        object = kind.make();
        kind.use(object.get());
    }
    gone.reset();
    WatchedRenderer next;
    const std::size_t mark = next.mark();
    {
        const render::RenderContext::Running running(next.renderer->context());
        kind.use(object.get());
        object.reset();
    }
    const std::vector<std::string> calls = next.since(mark, kind.create);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(next.since(mark, kind.destroy),
              std::vector<std::string>{std::string(kind.destroy) + " " + handleOf(calls[0])})
        << "only the handle the next context made is destroyed on it";
}

// What the engine keeps per device: the bound target, the temporaries pool and the engine's fixed materials
// belong to one context, so a renderer never draws into, or lends out, another's.
TEST(RenderContexts, KeepTheirOwnTargetTemporariesAndFixedMaterials) {
    WatchedRenderer first;
    WatchedRenderer second;
    const render::RenderContext::Running inFirst(first.renderer->context());
    engine::RenderTexture target(4, 4, 0);
    engine::RenderTexture::setActive(&target);
    engine::Material* const copy = render::engineMaterial("Hidden/BlitCopy", "blits draw nothing");
    ASSERT_NE(copy, nullptr);
    engine::RenderTexture* const lent = engine::RenderTexture::getTemporary(8, 8);
    engine::RenderTexture::releaseTemporary(lent);
    {
        const render::RenderContext::Running inSecond(second.renderer->context());
        EXPECT_NE(engine::RenderTexture::active(), &target);
        EXPECT_NE(render::engineMaterial("Hidden/BlitCopy", "blits draw nothing"), copy);
        const std::size_t mark = second.mark();
        engine::RenderTexture* const own = engine::RenderTexture::getTemporary(8, 8);
        EXPECT_NE(own, lent) << "lent the first context's free temporary";
        EXPECT_EQ(second.since(mark, "createTexture").size(), 1u);
        engine::RenderTexture::releaseTemporary(own);
    }
    EXPECT_EQ(engine::RenderTexture::active(), &target);
    EXPECT_EQ(render::engineMaterial("Hidden/BlitCopy", "blits draw nothing"), copy);
    EXPECT_EQ(engine::RenderTexture::getTemporary(8, 8), lent);
    engine::RenderTexture::releaseTemporary(lent);
}

// Renderers drawing in turn each build a program once, and neither is asked to give one up because the
// other drew last.
TEST(RenderContexts, BuildEachProgramOncePerContext) {
    engine::Shader* copy = engine::Shader::find("Hidden/BlitCopy");
    engine::ComputeShader* bloom = engine::ComputeShader::find("Hidden/Bloom");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(bloom, nullptr);
    // A dispatch builds the kernel's program; the null device runs nothing.
    const std::vector<std::pair<const char*, std::function<void()>>> programs = {
        {"draw", [&] { EXPECT_TRUE(copy->program(0, 0, {})); }},
        {"compute", [&] { bloom->dispatch(0, 1, 1, 1); }},
    };
    for (const auto& [kind, program] : programs) {
        SCOPED_TRACE(kind);
        WatchedRenderer first;
        WatchedRenderer second;
        const std::size_t firstMark = first.mark();
        const std::size_t secondMark = second.mark();
        for (int turn = 0; turn < 3; ++turn)
            for (WatchedRenderer* watched : {&first, &second}) {
                const render::RenderContext::Running running(watched->renderer->context());
                program();
            }
        EXPECT_EQ(first.since(firstMark, "createProgram").size(), 1u);
        EXPECT_EQ(second.since(secondMark, "createProgram").size(), 1u);
        EXPECT_EQ(first.since(firstMark, "destroyProgram"), std::vector<std::string>{});
        EXPECT_EQ(second.since(secondMark, "destroyProgram"), std::vector<std::string>{});
    }
}

// A camera over a ground, a cube above it and a sun that shadows the ground with it, in `engine`'s scene.
void buildShadowedScene(engine::Engine& engine, engine::Material& material) {
    engine.setSceneFactory([](const std::string& name) { return std::make_unique<engine::Scene>(name); });
    ASSERT_TRUE(engine.loadSceneNow("Shadowed"));
    engine::Scene& scene = engine.scene();
    engine::GameObject& eye = scene.createObject("Camera");
    eye.transform().setPosition({0, 5, 0});
    eye.transform().setEulerAngles({90, 0, 0});
    eye.addComponent<engine::Camera>().farClipPlane = 100.0f;
    for (const auto& [mesh, position] : {std::pair{engine::PrimitiveType::Plane, engine::Vector3(0, 0, 0)},
                                         std::pair{engine::PrimitiveType::Cube, engine::Vector3(0, 7, 0)}}) {
        engine::GameObject& object = scene.createObject("Surface");
        object.transform().setPosition(position);
        object.addComponent<engine::MeshFilter>().setSharedMesh(engine::Mesh::primitive(mesh));
        object.addComponent<engine::MeshRenderer>().setSharedMaterial(&material);
    }
    engine::GameObject& sun = scene.createObject("Sun");
    sun.transform().setEulerAngles({90, 0, 0});
    engine::Light& light = sun.addComponent<engine::Light>();
    light.type = engine::LightType::Directional;
    light.shadows = engine::LightShadows::Hard;
}

// Each renderer keeps its own shadow maps: another renderer's frame in between does not make the first
// draw its unchanged map again.
TEST(RenderContexts, KeepTheirShadowMapsThroughEachOthersFrames) {
    engine::Material material(engine::Shader::find("Standard"));
    WatchedRenderer first;
    WatchedRenderer second;
    engine::Engine firstEngine;
    engine::Engine secondEngine;
    buildShadowedScene(firstEngine, material);
    buildShadowedScene(secondEngine, material);
    const auto renderIn = [](engine::Engine& engine, render::Renderer& renderer) {
        const engine::Engine::Running running(engine);
        renderer.renderFrame();
    };
    render::stats() = {};
    renderIn(firstEngine, *first.renderer);
    renderIn(secondEngine, *second.renderer);
    ASSERT_EQ(render::stats().shadowMapDraws, 2) << "each renderer draws its map once";
    renderIn(firstEngine, *first.renderer);
    renderIn(secondEngine, *second.renderer);
    EXPECT_EQ(render::stats().shadowMaps, 4);
    EXPECT_EQ(render::stats().shadowMapDraws, 2) << "a map was drawn again after the other renderer's frame";
}

// A camera draws the scene it is in, lit by that scene's lights, even when another engine runs the frame
// that asks it to render.
TEST(RenderContexts, ACameraDrawsItsOwnScene) {
    engine::Material material(engine::Shader::find("Standard"));
    WatchedRenderer watched;
    engine::Engine own;
    buildShadowedScene(own, material);
    engine::Engine other;
    other.setSceneFactory([](const std::string& name) { return std::make_unique<engine::Scene>(name); });
    ASSERT_TRUE(other.loadSceneNow("Empty"));
    engine::Camera* camera = own.scene().findFirstObjectOfType<engine::Camera>();
    ASSERT_NE(camera, nullptr);

    const engine::Engine::Running running(other);
    render::stats() = {};
    camera->render();
    EXPECT_EQ(render::stats().shadowMaps, 1) << "its scene's sun";
    EXPECT_GE(render::stats().draws, 2) << "its scene's ground and cube";
}

// A host whose scene is one probe tagged `tag`, rendering every frame through `watched`'s renderer.
std::unique_ptr<engine::Host> hostWithProbe(const std::string& tag, WatchedRenderer& watched) {
    auto host = std::make_unique<engine::Host>();
    host->engine().setSceneFactory([tag](const std::string& name) {
        return engine::SceneLoader::fromText(
            name,
            R"({"objects":[{"name":"P","components":[{"type":"ProbeScript","tag":")" + tag + R"("}]}]})",
            name + ".json");
    });
    host->setRenderer(render::hostRenderer(std::move(watched.renderer)));
    return host;
}

TEST(HostsSideBySide, WhatAScriptMakesGoesToItsOwnHostsDeviceWhicheverHostIsNewer) {
    hooks().clear();
    std::vector<std::unique_ptr<engine::ComputeBuffer>> buffers;
    hooks()["older"].onEnable = [&](ProbeScript&) {
        buffers.push_back(std::make_unique<engine::ComputeBuffer>(4, 4));
        const std::byte bytes[16] = {};
        buffers.back()->setData(bytes);
    };
    WatchedRenderer olderDevice;
    WatchedRenderer newerDevice;
    auto older = hostWithProbe("older", olderDevice);
    auto newer = hostWithProbe("newer", newerDevice);
    const std::size_t olderMark = olderDevice.mark();
    const std::size_t newerMark = newerDevice.mark();

    ASSERT_TRUE(older->launch("Older"));
    older->frame(0.25f);
    EXPECT_EQ(olderDevice.since(olderMark, "createBuffer").size(), 1u) << "made as the scene loaded";
    EXPECT_FALSE(olderDevice.since(olderMark, "draw").empty());
    EXPECT_EQ(newerDevice.since(newerMark), std::vector<std::string>{})
        << "the newer host's device got work of the older host";
    hooks().clear();
}

// Whichever host goes first, the one left draws its frames on its own device.
TEST(HostsSideBySide, TheHostLeftDrawsOnItsOwnDevice) {
    for (const bool olderGoesFirst : {true, false}) {
        SCOPED_TRACE(olderGoesFirst ? "the older host goes first" : "the newer host goes first");
        WatchedRenderer olderDevice;
        WatchedRenderer newerDevice;
        auto older = hostWithProbe("older", olderDevice);
        auto newer = hostWithProbe("newer", newerDevice);
        ASSERT_TRUE(older->launch("Older"));
        ASSERT_TRUE(newer->launch("Newer"));
        older->frame(0.25f);
        newer->frame(0.25f);

        (olderGoesFirst ? older : newer).reset();
        engine::Host& left = *(olderGoesFirst ? newer : older);
        WatchedRenderer& leftDevice = olderGoesFirst ? newerDevice : olderDevice;
        const std::size_t mark = leftDevice.mark();
        left.frame(0.25f);
        EXPECT_FALSE(leftDevice.since(mark, "draw").empty()) << "the frame's encode drew elsewhere";
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, GpuObjectOnTwoContexts, ::testing::ValuesIn(kObjects),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace probe
