// A directional fog light's capture of its light's shadow: what its two command buffers record, and what it
// binds for the fog's inject kernel.
#include <map>
#include <variant>

#include "engine/render/render_quality.h"
#include "fog_fixture.h"

namespace fog_test {
namespace {

// Scene with a sun whose FogLight records two command buffers on the light. Tests call
// UpdateDirectionalShadowmap themselves, read the recorded commands back through the grab helpers,
// and call SetUpDirectionalShadowmapForSampling to see what reaches the inject kernel. Most of
// them inspect recordings without rendering a frame.
class FogLightShadow : public FogScene {
protected:
    // Turns shadows on for both the light and its FogLight, so a test varies just the map size
    // unless it switches m_Shadows itself. Must run before the grab helpers, which dereference
    // m_sun.
    FogLight& addSun(FogLight::TextureSize res) {
        engine::Light& light = addLight("Sun", engine::LightType::Directional, {0, 10, 0}, {50, 0, 0});
        light.shadows = engine::LightShadows::Soft;
        m_sun = &light;
        FogLight& fl = light.gameObject().addComponent<FogLight>();
        fl.m_Shadows = true;
        fl.m_ShadowmapRes = res;
        return fl;
    }
    // Null unless exactly one buffer hangs on the event, so a null check in a test also fails when
    // a second recording attaches a second buffer instead of refilling the first.
    engine::CommandBuffer* grabShadowmap() const {
        auto buffers = m_sun->commandBuffers(engine::LightEvent::AfterShadowMap);
        return buffers.size() == 1 ? buffers[0] : nullptr;
    }
    // Same rule as grabShadowmap: null for none and for more than one.
    engine::CommandBuffer* grabParams() const {
        auto buffers = m_sun->commandBuffers(engine::LightEvent::BeforeScreenspaceMask);
        return buffers.size() == 1 ? buffers[0] : nullptr;
    }

    // The light last made by addSun, not owned here; null until then.
    engine::Light* m_sun = nullptr;
};

// One level of the chain as the buffer records it.
struct Level {
    std::string target;  // a temporary's name, or "map" for the fog light's own texture
    // Width in texels; 0 for a temporary that was never requested, -1 for a destination without a
    // texture.
    int size;
    // Shader pass of the blit: 4 for the first level, which reads the light's map, and 5 for each
    // halving after it.
    int pass;
    // The x of the _TexelSize in force at the blit, half a texel of the level written: 0.5 / 256
    // for a level of 256.
    float texel;
};

// Replays the commands in order, carrying the last _TexelSize and the requested width of each
// temporary, and takes a snapshot of both at each blit. A texel size set after its blit would
// therefore show up on the next level. The position of an id in ids gives the level its name, so
// ids must follow the order of the chain.
std::vector<Level> levelsOf(const engine::CommandBuffer& buffer, const std::vector<int>& ids) {
    std::vector<Level> levels;
    float texel = 0.0f;
    std::map<int, int> sizes;
    for (const engine::Command& c : buffer.commands()) {
        if (auto* v = std::get_if<engine::cmd::SetGlobalVector>(&c); v && v->id == id("_TexelSize"))
            texel = v->value.x;
        // Each temporary requested is checked here, whichever test calls: square, two half-float
        // channels, and bilinear filtering. These checks don't stop the helper.
        if (auto* t = std::get_if<engine::cmd::GetTemporaryRT>(&c)) {
            EXPECT_EQ(t->descriptor.width, t->descriptor.height);
            EXPECT_EQ(t->descriptor.colorFormat, engine::TextureFormat::RG16F);
            EXPECT_EQ(t->filter, engine::FilterMode::Bilinear);
            sizes[t->id] = t->descriptor.width;
        }
        if (auto* b = std::get_if<engine::cmd::Blit>(&c)) {
            // The name stays "map" for a temporary missing from ids too, so a test has to check
            // the number of levels and their sizes as well as the names.
            Level level{"map", 0, b->pass, texel};
            if (b->destination.kind == engine::RenderTargetIdentifier::Kind::Temporary) {
                for (std::size_t i = 0; i < ids.size(); ++i)
                    if (ids[i] == b->destination.id)
                        level.target = "ShadowmapDownscaleTemp" + std::to_string(i);
                // The map's operator[] yields 0 for an id without an earlier GetTemporaryRT, so a
                // blit into an unrequested temporary fails the size check.
                level.size = sizes[b->destination.id];
            } else {
                level.size = b->destination.texture ? b->destination.texture->width() : -1;
            }
            levels.push_back(level);
        }
    }
    return levels;
}

// Takes one less than the number of levels, because the last level goes into the fog light's own
// texture; 0 gives an empty list, for a chain of a single blit.
std::vector<int> tempIds(int count) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(id(("ShadowmapDownscaleTemp" + std::to_string(i)).c_str()));
    return ids;
}

// 2048 to 1024 to 512 to 256 makes four blits: three into temporaries, the fourth into the map.
TEST_F(FogLightShadow, X256HalvesFrom2048DownToTheMapInFourSteps) {
    FogLight& fl = addSun(FogLight::TextureSize::x256);
    EXPECT_EQ(FogLight::directionalShadowmapSize(fl.m_ShadowmapRes), 256);
    EXPECT_EQ(FogLight::directionalDownscaleSteps(fl.m_ShadowmapRes), 4);
    fl.UpdateDirectionalShadowmap();
    ASSERT_NE(grabShadowmap(), nullptr);
    EXPECT_EQ(grabShadowmap()->name(), "Grab shadowmap for Volumetric Fog");
    const std::vector<Level> levels = levelsOf(*grabShadowmap(), tempIds(3));
    ASSERT_EQ(levels.size(), 4u);
    const Level expected[] = {{"ShadowmapDownscaleTemp0", 2048, 4, 0.5f / 2048},
                              {"ShadowmapDownscaleTemp1", 1024, 5, 0.5f / 1024},
                              {"ShadowmapDownscaleTemp2", 512, 5, 0.5f / 512},
                              {"map", 256, 5, 0.5f / 256}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(levels[i].target, expected[i].target) << i;
        EXPECT_EQ(levels[i].size, expected[i].size) << i;
        EXPECT_EQ(levels[i].pass, expected[i].pass) << i;
        // Exact equality holds because the sizes are powers of two, so 0.5 / size has no rounding.
        EXPECT_EQ(levels[i].texel, expected[i].texel) << i;
    }
    // The first level reads the light's map, switched to raw depth, from the active target.
    const auto& commands = grabShadowmap()->commands();
    // Looking at the front command also fixes the order: the switch to raw depth has to come
    // before any blit reads the light's map. The four levels asserted above guarantee that the
    // list is not empty.
    auto* mode = std::get_if<engine::cmd::SetShadowSamplingMode>(&commands.front());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->mode, engine::ShadowSamplingMode::RawDepth);
    EXPECT_EQ(mode->target.builtin, engine::BuiltinRenderTextureType::CurrentActive);
    bool boundLightMap = false;
    for (const auto& c : commands)
        if (auto* t = std::get_if<engine::cmd::SetGlobalTexture>(&c))
            boundLightMap |= t->id == id("_DirShadowmap") &&
                             t->texture.builtin == engine::BuiltinRenderTextureType::CurrentActive;
    EXPECT_TRUE(boundLightMap);
}

// A device that cannot make the fog's map: nothing is grabbed, the fog samples no shadow, one line says so.
class FogLightShadowOnTinyDevice : public FogLightShadow {
protected:
    // A limit of 512 puts the 1024 map requested below out of reach, with no real GPU involved.
    std::unique_ptr<engine::render::Renderer> makeRenderer() override {
        engine::render::DeviceInfo info = engine::render::nullDeviceInfo();
        info.maxTextureSize = 512;
        return std::make_unique<engine::render::Renderer>(engine::render::makeNullDevice(info), kWidth,
                                                          kHeight);
    }
};

TEST_F(FogLightShadowOnTinyDevice, AMapTheDeviceCannotMakeLeavesTheFogUnshadowed) {
    FogLight& fl = addSun(FogLight::TextureSize::x1024);
    // Cleared after the sun is made, so the single line expected below can come only from the
    // recording.
    engine::Log::clear();
    fl.UpdateDirectionalShadowmap();
    // The buffers are attached but empty, unlike a light whose shadows were off from the start,
    // which has none.
    ASSERT_NE(grabShadowmap(), nullptr);
    EXPECT_TRUE(grabShadowmap()->commands().empty());
    EXPECT_TRUE(grabParams()->commands().empty());
    ASSERT_EQ(engine::Log::lines().size(), 1u);
    EXPECT_EQ(
        engine::Log::lines()[0].text,
        "FogLight 'Sun': no shadow map of 1024 x 1024 for the fog; the fog is unshadowed by this light");
}

// 2048 is just one halving above 1024, so one temporary is enough.
TEST_F(FogLightShadow, X1024TakesTwoSteps) {
    FogLight& fl = addSun(FogLight::TextureSize::x1024);
    fl.UpdateDirectionalShadowmap();
    const std::vector<Level> levels = levelsOf(*grabShadowmap(), tempIds(1));
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].target, "ShadowmapDownscaleTemp0");
    EXPECT_EQ(levels[0].size, 2048);
    EXPECT_EQ(levels[0].pass, 4);
    EXPECT_EQ(levels[1].target, "map");
    EXPECT_EQ(levels[1].size, 1024);
    EXPECT_EQ(levels[1].pass, 5);
}

// At a lower quality the light's map is smaller: the chain starts from its half, never from a level larger
// than the map, and still ends at least one halving below it.
struct LowerPresetCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits,
    // as GoogleTest requires.
    const char* name;
    engine::render::Quality quality;
    FogLight::TextureSize res;
    std::vector<int> sizes;  // of each level, the last one the fog light's map
};

class FogLightShadowAtLowerQuality : public FogLightShadow,
                                     public ::testing::WithParamInterface<LowerPresetCase> {
protected:
    // The quality is a global setting that outlives the test; left lowered, it would shrink the
    // chains of later tests that expect a first level of 2048.
    void TearDown() override {
        engine::render::setQuality(engine::render::Quality::High);
        FogLightShadow::TearDown();
    }
};

TEST_P(FogLightShadowAtLowerQuality, HalvesFromTheLightsOwnMap) {
    // Set before anything is recorded, since the chain's first size depends on it.
    engine::render::setQuality(GetParam().quality);
    FogLight& fl = addSun(GetParam().res);
    fl.UpdateDirectionalShadowmap();
    const std::vector<int>& sizes = GetParam().sizes;
    const std::vector<Level> levels = levelsOf(*grabShadowmap(), tempIds(int(sizes.size()) - 1));
    ASSERT_EQ(levels.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(levels[i].size, sizes[i]) << i;
        // The first level uses pass 4 even when it is also the last, as with LowX1024, where a
        // single blit goes from the light's map straight into the fog's.
        EXPECT_EQ(levels[i].pass, i == 0 ? 4 : 5) << i;
        EXPECT_EQ(levels[i].texel, 0.5f / float(sizes[i])) << i;
    }
    EXPECT_EQ(levels.back().target, "map");
}

// The first size is half the light's map: 1024 from a map of 2048 at Medium, 512 from one of 1024
// at Low. LowX1024 asks for as much as the light's map has, so it gets 512 instead, with no
// temporary.
INSTANTIATE_TEST_SUITE_P(
    Presets, FogLightShadowAtLowerQuality,
    ::testing::Values(
        LowerPresetCase{
            "MediumX256", engine::render::Quality::Medium, FogLight::TextureSize::x256, {1024, 512, 256}},
        LowerPresetCase{"LowX256", engine::render::Quality::Low, FogLight::TextureSize::x256, {512, 256}},
        LowerPresetCase{"LowX1024", engine::render::Quality::Low, FogLight::TextureSize::x1024, {512}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FogLightShadow, TheParameterCopyIsOnePointIntoA336ByteBuffer) {
    FogLight& fl = addSun(FogLight::TextureSize::x512);
    fl.UpdateDirectionalShadowmap();
    ASSERT_NE(grabParams(), nullptr);
    EXPECT_EQ(grabParams()->name(), "Grab shadow params for Volumetric Fog");
    ASSERT_EQ(grabParams()->size(), 1u);
    auto* draw = std::get_if<engine::cmd::DrawProcedural>(&grabParams()->commands()[0]);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->topology, engine::render::Topology::Points);
    EXPECT_EQ(draw->vertexCount, 1);
    EXPECT_EQ(draw->pass, 0);
    ASSERT_TRUE(draw->material);
    EXPECT_EQ(draw->material->shader()->name(), "Hidden/VolumetricFog/CopyShadowParams");

    // Recording binds nothing by itself; this call puts the flag, the parameter buffer and the map
    // on kernel 0, where the lookups below find them.
    EXPECT_TRUE(fl.SetUpDirectionalShadowmapForSampling(true, *m_inject, 0));
    EXPECT_EQ(*value("_DirLightShadows"), 1.0f);
    ASSERT_NE(buffer("_ShadowParams"), nullptr);
    EXPECT_EQ(buffer("_ShadowParams")->count(), 1);
    // 336 bytes are 84 floats, in a single record.
    EXPECT_EQ(buffer("_ShadowParams")->stride(), 336);
    ASSERT_NE(texture("_DirectionalShadowmap"), nullptr);
    EXPECT_EQ(texture("_DirectionalShadowmap")->width(), 512);
    EXPECT_EQ(texture("_DirectionalShadowmap")->format(), engine::TextureFormat::RG16F);
}

// The reduction is derived from the light's map alone, into a map the fog light keeps: recorded again with
// the same settings it is the same recording into the same map, which the engine leaves out while it keeps
// the light's map; a new size is a new recording into a new map.
TEST_F(FogLightShadow, RecordingAgainKeepsTheMapAndTheRecording) {
    FogLight& fl = addSun(FogLight::TextureSize::x512);
    fl.UpdateDirectionalShadowmap();
    ASSERT_TRUE(grabShadowmap()->derivedFromShadowmap());
    ASSERT_TRUE(fl.SetUpDirectionalShadowmapForSampling(true, *m_inject, 0));
    engine::Texture* first = texture("_DirectionalShadowmap");
    const std::uint64_t revision = grabShadowmap()->revision();

    fl.UpdateDirectionalShadowmap();
    fl.SetUpDirectionalShadowmapForSampling(true, *m_inject, 0);
    EXPECT_EQ(texture("_DirectionalShadowmap"), first);
    EXPECT_EQ(grabShadowmap()->revision(), revision);

    // The new map is told apart by its width, since a new texture could be given the address of a
    // freed one.
    fl.m_ShadowmapRes = FogLight::TextureSize::x256;
    fl.UpdateDirectionalShadowmap();
    fl.SetUpDirectionalShadowmapForSampling(true, *m_inject, 0);
    ASSERT_NE(texture("_DirectionalShadowmap"), nullptr);
    EXPECT_EQ(texture("_DirectionalShadowmap")->width(), 256);
    EXPECT_NE(grabShadowmap()->revision(), revision);
}

TEST_F(FogLightShadow, WithShadowsOffNoBuffersAreMadeAndOnceMadeTheyAreEmptied) {
    FogLight& fl = addSun(FogLight::TextureSize::x256);
    fl.m_Shadows = false;
    fl.UpdateDirectionalShadowmap();
    EXPECT_EQ(grabShadowmap(), nullptr);
    EXPECT_EQ(grabParams(), nullptr);
    // The flag is written as 0 on this path too, so the kernel can't keep a 1 from an earlier
    // call.
    EXPECT_FALSE(fl.SetUpDirectionalShadowmapForSampling(false, *m_inject, 0));
    EXPECT_EQ(*value("_DirLightShadows"), 0.0f);

    fl.m_Shadows = true;
    fl.UpdateDirectionalShadowmap();
    ASSERT_NE(grabShadowmap(), nullptr);
    EXPECT_GT(grabShadowmap()->size(), 0u);
    fl.m_Shadows = false;
    fl.UpdateDirectionalShadowmap();
    EXPECT_EQ(grabShadowmap()->size(), 0u);  // still attached, empty
    EXPECT_EQ(grabParams()->size(), 0u);
}

TEST_F(FogLightShadow, OnlyADirectionalLightGetsBuffers) {
    // Queried directly, because the grab helpers look at m_sun, which is null in this test.
    engine::Light& lamp = addLight("Lamp", engine::LightType::Point, {0, 0, 0});
    FogLight& fl = lamp.gameObject().addComponent<FogLight>();
    fl.m_Shadows = true;
    fl.UpdateDirectionalShadowmap();
    EXPECT_TRUE(lamp.commandBuffers(engine::LightEvent::AfterShadowMap).empty());
    EXPECT_TRUE(lamp.commandBuffers(engine::LightEvent::BeforeScreenspaceMask).empty());
}

TEST_F(FogLightShadow, DisableReleasesTheParametersAndTheNextRecordingMakesThemAgain) {
    addRegistries();
    FogLight& fl = addSun(FogLight::TextureSize::x256);
    fl.UpdateDirectionalShadowmap();
    ASSERT_TRUE(fl.SetUpDirectionalShadowmapForSampling(true, *m_inject, 0));
    fl.setEnabled(false);
    EXPECT_FALSE(fl.addedToLightManager());
    EXPECT_EQ(grabShadowmap()->size(), 0u);
    EXPECT_EQ(grabParams()->size(), 0u);
    // Asking for shadows with true is not enough: the call reports false while the parameters are
    // released.
    EXPECT_FALSE(fl.SetUpDirectionalShadowmapForSampling(true, *m_inject, 0));
    fl.setEnabled(true);
    EXPECT_TRUE(fl.addedToLightManager());
    // Enabling does not replace the recording step: the buffers were emptied, so they are filled
    // again before sampling is expected to succeed.
    fl.UpdateDirectionalShadowmap();
    EXPECT_TRUE(fl.SetUpDirectionalShadowmapForSampling(true, *m_inject, 0));
    EXPECT_GT(grabShadowmap()->size(), 0u);
    EXPECT_EQ(grabParams()->size(), 1u);
}

TEST_F(FogLightShadow, TheFogRecordsItsDirectionalLightBeforeTheCameraRenders) {
    addRegistries();
    addFogCamera();
    FogLight& fl = addSun(FogLight::TextureSize::x256);
    // No test call records or binds here; rendering a frame has to do both.
    frame();
    ASSERT_NE(grabShadowmap(), nullptr);
    EXPECT_GT(grabShadowmap()->size(), 0u);
    EXPECT_EQ(*value("_DirLightShadows"), 1.0f);
    EXPECT_NE(buffer("_ShadowParams"), nullptr);
    fl.m_Shadows = false;
    // The next frame must overwrite the 1 left on the kernel by the frame before.
    frame();
    EXPECT_EQ(*value("_DirLightShadows"), 0.0f);
}

}  // namespace
}  // namespace fog_test
