#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/io/scene_loader.h"
#include "engine/render/light.h"

// A light's own type must be settable from a scene file even though "type" names the component class.
TEST(LightSceneField, DirectionalTypeLoadsFromTheSceneFile) {
    auto scene = engine::SceneLoader::fromText(
        "T", R"({"objects":[{"name":"Sun","components":[{"type":"Light","lightType":1,"range":4}]}]})",
        "t.json");
    ASSERT_NE(scene, nullptr);
    auto* light = scene->find("Sun")->getComponent<engine::Light>();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, engine::LightType::Directional);
    EXPECT_EQ(light->range, 4.0f);
}
