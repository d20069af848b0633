// The lower bounds of the lighting's fields, declared once with MinValueAttribute and enforced by the scene
// loader: a value below is refused, the bound itself is accepted.
#include <gtest/gtest.h>

#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"

namespace {

// Checks the limits and permitted values of component fields by building one-object scene texts
// and passing them to the scene loader, which must return a scene for the permitted value and null
// for the one past it. Two table-driven tests first look the field up in the class registry and
// compare its declared limit with the table, so the declaration and the loader are checked against
// the same number. A third takes raw JSON values and checks the wording of the refusal. The tests
// read the shared engine log, so they clear it first and load the refused scene last.
struct Bound {
    const char* component;
    // One spelling serves three purposes: the registry lookup, the JSON key in the scene and, in
    // the lower-bound test, the text expected in the log.
    const char* field;
    float min;
};

// Empty, but a separate type from the ceiling fixture on purpose: a TEST_P runs for the values
// instantiated on its own fixture, so sharing one would run minimum checks on ceiling rows.
class FieldBound : public ::testing::TestWithParam<Bound> {};

// The raw literals end at `)"`, so the quote just before it belongs to the JSON. FogLight,
// m_BlurSize and 0 give `{"type":"FogLight","m_BlurSize":0.000000}` as the second component.
// std::to_string writes six decimals, so a bound or step finer than 0.000001 would be lost in the
// text.
std::string sceneWith(const Bound& b, float value) {
    // Lights need the engine light beside them; the others sit alone.
    return std::string(R"({"objects":[{"name":"O","components":[{"type":"Light"},{"type":")") + b.component +
           R"(",")" + b.field + R"(":)" + std::to_string(value) + "}]}]}";
}

TEST_P(FieldBound, BelowTheBoundIsRefusedAndTheBoundIsAccepted) {
    const Bound& b = GetParam();
    const engine::ClassInfo* info = engine::ClassRegistry::find(b.component);
    // ASSERT rather than EXPECT, since the next line dereferences the pointer; the same holds for
    // the field and its optional minimum below.
    ASSERT_NE(info, nullptr);
    const engine::FieldInfo* field = info->findField(b.field);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->minimum.has_value());
    // Compared as float because the table holds floats: 0.1 kept in a wider type would not equal
    // 0.1f without the cast.
    EXPECT_EQ(static_cast<float>(*field->minimum), b.min);

    engine::Log::clear();
    EXPECT_NE(engine::SceneLoader::fromText("T", sceneWith(b, b.min), "bounds.json"), nullptr);
    // The step of 0.01 survives the six decimals: a bound of 0 is tried as -0.010000 and one of
    // 0.1 as 0.090000. This load comes after the accepted one so that the last log line is its
    // refusal.
    EXPECT_EQ(engine::SceneLoader::fromText("T", sceneWith(b, b.min - 0.01f), "bounds.json"), nullptr);
    ASSERT_FALSE(engine::Log::lines().empty());
    EXPECT_NE(engine::Log::lines().back().text.find(b.field), std::string::npos);
}

// The generated name joins component and field, as in FogLight_m_RangeMult. GoogleTest needs
// unique names within a suite, so a pair may appear once here, though it may appear again in the
// ceiling table.
INSTANTIATE_TEST_SUITE_P(
    Lighting, FieldBound,
    ::testing::Values(Bound{"FogLight", "m_RangeMult", 0}, Bound{"FogLight", "m_BlurSize", 0},
                      Bound{"FogLight", "m_ESMExponent", 0}, Bound{"VolumetricFog", "m_NearClip", 0.1f},
                      Bound{"VolumetricFog", "m_FarClipMax", 0.1f},
                      Bound{"VolumetricFog", "m_AmbientLightIntensity", 0},
                      Bound{"FogEllipsoid", "m_Radius", 0}, Bound{"FogEllipsoid", "m_Stretch", 0},
                      Bound{"FogEllipsoid", "m_NoiseScale", 0}, Bound{"Wind", "m_Speed", 0},
                      Bound{"VolumetricFog", "m_HeightFogExponent", 0},
                      Bound{"VolumetricFog", "m_Anisotropy", 0}, Bound{"VolumetricFog", "m_ConstantFog", 0},
                      Bound{"VolumetricFog", "m_GlobalDensityMult", 0},
                      Bound{"FogEllipsoid", "m_Density", 0}),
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
    // The step is a whole 1, so a ceiling of 3 is tried as 4.000000 and stays a whole number,
    // while 0.1 is tried as 1.100000.
    EXPECT_EQ(engine::SceneLoader::fromText("T", sceneWith(b, b.min + 1.0f), "bounds.json"), nullptr);
    ASSERT_FALSE(engine::Log::lines().empty());
    // Matches the reason, not the field name, so a refusal on other grounds does not pass.
    EXPECT_NE(engine::Log::lines().back().text.find("above the maximum"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Lighting, FieldCeiling,
    ::testing::Values(Bound{"AreaLight", "m_Angle", 179}, Bound{"AreaLight", "m_ShadowBias", 0.1f},
                      Bound{"FogLight", "m_BlurIterations", 3}, Bound{"AreaLight", "m_Intensity", 100},
                      Bound{"TubeLight", "m_Intensity", 100}, Bound{"TubeLight", "m_Range", 1e4f},
                      Bound{"FogLight", "m_IntensityMult", 100},
                      Bound{"VolumetricFog", "m_GlobalIntensityMult", 100},
                      Bound{"VolumetricFog", "m_Intensity", 100},
                      Bound{"VolumetricFog", "m_AmbientLightIntensity", 100},
                      Bound{"VolumetricFog", "m_Z", 1}, Bound{"VolumetricFog", "m_NoiseFogAmount", 1},
                      Bound{"VolumetricFog", "m_FarClipMax", 1e4f}, Bound{"FogEllipsoid", "m_Feather", 1},
                      Bound{"FogEllipsoid", "m_NoiseAmount", 1}, Bound{"Light", "intensity", 100},
                      Bound{"Light", "spotAngle", 179}, Bound{"Camera", "fieldOfView", 179}),
    [](const auto& info) { return std::string(info.param.component) + "_" + info.param.field; });

// A field's value as a scene file gives it: one the renderer can draw accepted, the one past it refused
// with the file and the field's JSON path.
struct FieldValue {
    // Becomes the test's name, so it must be unique in the table and hold only letters, digits and
    // underscores.
    const char* name;
    const char* component;
    const char* field;
    const char* accepted;  // JSON
    const char* refused;   // JSON
    // A substring of the expected message, which may be the whole reason or just a part of it. For
    // array fields it can start with the element index, such as `[1]:`.
    const char* reason;
};

class FieldValues : public ::testing::TestWithParam<FieldValue> {};

// The value is pasted in unquoted and unchanged, which lets a row supply an array, an exponent
// such as 1e30 or an exact integer, none of which would survive the float formatting used for the
// bounds.
std::string sceneWithJson(const FieldValue& v, const char* value) {
    return std::string(R"({"objects":[{"name":"O","components":[{"type":"Light"},{"type":")") + v.component +
           R"(",")" + v.field + R"(":)" + value + "}]}]}";
}

TEST_P(FieldValues, TheRenderableValueLoadsAndTheOnePastItIsRefusedWithItsPath) {
    const FieldValue& v = GetParam();
    engine::Log::clear();
    // On failure the last log line is printed to show why the loader refused the value; the empty
    // check is needed because back() on an empty container is undefined.
    EXPECT_NE(engine::SceneLoader::fromText("T", sceneWithJson(v, v.accepted), "values.json"), nullptr)
        << (engine::Log::lines().empty() ? "" : engine::Log::lines().back().text);
    EXPECT_EQ(engine::SceneLoader::fromText("T", sceneWithJson(v, v.refused), "values.json"), nullptr);
    ASSERT_FALSE(engine::Log::lines().empty());
    const std::string& line = engine::Log::lines().back().text;
    // The index is 1 because the engine light takes slot 0 in the generated scene; reordering the
    // components there would break this path.
    EXPECT_NE(line.find(std::string("values.json: objects[0].components[1].") + v.field), std::string::npos)
        << line;
    EXPECT_NE(line.find(v.reason), std::string::npos) << line;
}

// Rows carry their own names because a field can recur, as m_ShadowmapRes of AreaLight does three
// times. Each refused array has a single bad element, so the reported index is unambiguous: `[1,
// 1, -0.5, 1]` must be refused at `[2]`. The refused 2 for renderingPath lies between the
// permitted 1 and 3, which a plain range check would let through.
INSTANTIATE_TEST_SUITE_P(
    Lighting, FieldValues,
    ::testing::Values(
        // Enumerations take their listed values only.
        FieldValue{"AreaShadowmapRes", "AreaLight", "m_ShadowmapRes", "4096", "65536",
                   "value 65536 is not one of 512, 1024, 2048, 4096"},
        FieldValue{"AreaShadowmapResZero", "AreaLight", "m_ShadowmapRes", "512", "0", "is not one of"},
        FieldValue{"AreaShadowmapResOne", "AreaLight", "m_ShadowmapRes", "512", "1", "is not one of"},
        FieldValue{"FogShadowmapRes", "FogLight", "m_ShadowmapRes", "1024", "1073741824",
                   "value 1073741824 is not one of 256, 512, 1024"},
        FieldValue{"EllipsoidBlend", "FogEllipsoid", "m_Blend", "1", "2", "value 2 is not one of 0, 1"},
        FieldValue{"LightType", "Light", "lightType", "4", "7", "value 7 is not one of 0, 1, 2, 3, 4"},
        FieldValue{"LightShadows", "Light", "shadows", "2", "3", "value 3 is not one of 0, 1, 2"},
        FieldValue{"ClearFlags", "Camera", "clearFlags", "4", "99", "value 99 is not one of 1, 2, 3, 4"},
        FieldValue{"RenderingPath", "Camera", "renderingPath", "3", "2", "value 2 is not one of 1, 3"},
        // Colours: each channel within 0 to 1, named by its element.
        FieldValue{"AreaColour", "AreaLight", "m_Color", "[1, 1, 1]", "[1, 1e30, 1]",
                   "[1]: value 1e+30 is above the maximum 1"},
        FieldValue{"TubeColour", "TubeLight", "m_Color", "[0, 0, 0, 1]", "[1, 1, -0.5, 1]",
                   "[2]: value -0.5 is below the minimum 0"},
        FieldValue{"LightColour", "Light", "color", "[1, 0, 0, 1]", "[1.5, 0, 0, 1]",
                   "value 1.5 is above the maximum 1"},
        FieldValue{"FogAmbientColour", "VolumetricFog", "m_AmbientLightColor", "[1, 1, 1, 1]",
                   "[1, 1, 1, 1e30]", "[3]: value 1e+30 is above the maximum 1"},
        FieldValue{"BackgroundColour", "Camera", "backgroundColor", "[0, 0, 0, 1]", "[0, 0, 0, 99]",
                   "above the maximum 1"},
        FieldValue{"AmbientColour", "RenderSettings", "ambientLight", "[1, 1, 1]", "[1, -1, 1]",
                   "below the minimum 0"},
        FieldValue{"AreaSize", "AreaLight", "m_Size", "[1, 1, 10000]", "[1, 1, 1e30]",
                   "[2]: value 1e+30 is above the maximum 10000"},
        FieldValue{"Anisotropy", "VolumetricFog", "m_Anisotropy", "0.999", "1", "above the maximum 0.999"},
        FieldValue{"FieldOfView", "Camera", "fieldOfView", "179", "360",
                   "value 360 is above the maximum 179"},
        FieldValue{"HeightFogExponent", "VolumetricFog", "m_HeightFogExponent", "0", "-0.5",
                   "value -0.5 is below the minimum 0"},
        FieldValue{"Intensity", "AreaLight", "m_Intensity", "100", "1e30", "above the maximum 100"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
