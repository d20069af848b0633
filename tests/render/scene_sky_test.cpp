// The scene's sky material, from the scene file or a script, with the engine's default behind both.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/io/scene_loader.h"
#include "engine/render/assets.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"

namespace yingling_test {
namespace {

// The scene's sky: a script's choice, else the scene's RenderSettings, else the engine's default.
TEST(SceneSky, RenderSettingsNamesTheSkyUntilAScriptReplacesIt) {
    engine::Engine engine;
    std::string sky;
    engine.setSceneFactory([&sky](const std::string& name) {
        return engine::SceneLoader::fromText(
            name,
            R"({"objects":[{"name":"Sky","components":[{"type":"RenderSettings","skyMaterial":")" + sky +
                R"("}]}]})",
            name + ".json");
    });
    sky = "sky_night";
    engine.loadSceneNow("Night");
    std::string error;
    engine::Material* night = engine::Assets::material("sky_night", error);
    ASSERT_NE(night, nullptr) << error;
    EXPECT_EQ(engine::RenderSettings::skybox(), night);
    engine.scene().setSkyMaterial("sky_dawn");
    EXPECT_EQ(engine::RenderSettings::skybox(), engine::Assets::material("sky_dawn", error));

    sky = "";
    engine.loadSceneNow("Default");
    engine::Material* fallback = engine::RenderSettings::skybox();
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback, night);
    EXPECT_EQ(fallback->shader()->name(), "Skybox/Gradient");
}

}  // namespace
}  // namespace yingling_test
