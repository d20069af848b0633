// The lower bounds of the lighting's fields, declared once with MinValueAttribute and enforced by the scene
// loader: a value below is refused, the bound itself is accepted.
#include <gtest/gtest.h>

#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"

namespace {

struct Bound {
    const char* component;
    const char* field;
    float min;
};

class FieldBound : public ::testing::TestWithParam<Bound> {};

std::string sceneWith(const Bound& b, float value) {
    // Lights need the engine light beside them; the others sit alone.
    return std::string(R"({"objects":[{"name":"O","components":[{"type":"Light"},{"type":")") + b.component +
           R"(",")" + b.field + R"(":)" + std::to_string(value) + "}]}]}";
}

TEST_P(FieldBound, BelowTheBoundIsRefusedAndTheBoundIsAccepted) {
    const Bound& b = GetParam();
    const engine::ClassInfo* info = engine::ClassRegistry::find(b.component);
    ASSERT_NE(info, nullptr);
    const engine::FieldInfo* field = info->findField(b.field);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->minimum.has_value());
    EXPECT_EQ(static_cast<float>(*field->minimum), b.min);

    engine::Log::clear();
    EXPECT_NE(engine::SceneLoader::fromText("T", sceneWith(b, b.min), "bounds.json"), nullptr);
    EXPECT_EQ(engine::SceneLoader::fromText("T", sceneWith(b, b.min - 0.01f), "bounds.json"), nullptr);
    ASSERT_FALSE(engine::Log::lines().empty());
    EXPECT_NE(engine::Log::lines().back().text.find(b.field), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Lighting, FieldBound,
    ::testing::Values(Bound{"FogLight", "m_RangeMult", 0}, Bound{"FogLight", "m_BlurSize", 0},
                      Bound{"FogLight", "m_ESMExponent", 0}, Bound{"VolumetricFog", "m_NearClip", 0.1f},
                      Bound{"VolumetricFog", "m_FarClipMax", 0.1f},
                      Bound{"VolumetricFog", "m_AmbientLightIntensity", 0},
                      Bound{"FogEllipsoid", "m_Radius", 0}, Bound{"FogEllipsoid", "m_Stretch", 0},
                      Bound{"FogEllipsoid", "m_NoiseScale", 0}, Bound{"Wind", "m_Speed", 0}),
    [](const auto& info) { return std::string(info.param.component) + "_" + info.param.field; });

// Fields with a range also have a ceiling: an angle of 180 degrees or more has no frustum, and every blur
// iteration is a pass per frame.
class FieldCeiling : public ::testing::TestWithParam<Bound> {};

TEST_P(FieldCeiling, AboveTheCeilingIsRefusedAndTheCeilingIsAccepted) {
    const Bound& b = GetParam();  // `min` holds the ceiling here
    const engine::FieldInfo* field = engine::ClassRegistry::find(b.component)->findField(b.field);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->maximum.has_value());
    EXPECT_EQ(static_cast<float>(*field->maximum), b.min);

    engine::Log::clear();
    EXPECT_NE(engine::SceneLoader::fromText("T", sceneWith(b, b.min), "bounds.json"), nullptr);
    EXPECT_EQ(engine::SceneLoader::fromText("T", sceneWith(b, b.min + 1.0f), "bounds.json"), nullptr);
    ASSERT_FALSE(engine::Log::lines().empty());
    EXPECT_NE(engine::Log::lines().back().text.find("above the maximum"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lighting, FieldCeiling,
                         ::testing::Values(Bound{"AreaLight", "m_Angle", 179},
                                           Bound{"AreaLight", "m_ShadowBias", 0.1f},
                                           Bound{"FogLight", "m_BlurIterations", 3}),
                         [](const auto& info) {
                             return std::string(info.param.component) + "_" + info.param.field;
                         });

}  // namespace
