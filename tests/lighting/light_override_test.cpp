// Which light a fog light accompanies, and whether it counts as on for the fog.
#include "AreaLight/Scripts/AreaLight.h"
#include "TubeLight/Scripts/TubeLight.h"
#include "engine/core/services.h"
#include "engine/io/scene_loader.h"
#include "fog_fixture.h"

namespace fog_test {
namespace {

using Type = LightOverride::Type;

// Adds nothing to FogScene; it names the suite of the plain tests and is the base that
// OverrideKind joins to the parameter interface.
class Override : public FogScene {};

// One row of the table: what sits on the object before the fog light is added, and the kind the
// fog light must then report.
struct KindCase {
    const char* name;
    bool engineLight;
    // Read only when engineLight is true; the rows without an engine light carry Point merely to
    // fill the field.
    engine::LightType lightType;
    bool tube;
    bool area;
    Type expected;
};

class OverrideKind : public Override, public ::testing::WithParamInterface<KindCase> {};

// The expectations spell out a precedence: an engine light wins over a tube, and a tube over an
// area light. In the PointAndTube row both components exist, yet tubeLight() must be empty because
// the engine light was taken.
TEST_P(OverrideKind, ResolvesTheLightBesideIt) {
    const KindCase& c = GetParam();
    engine::GameObject& o = object(c.name);
    if (c.engineLight) o.addComponent<engine::Light>().type = c.lightType;
    if (c.tube) o.addComponent<TubeLight>();
    if (c.area) o.addComponent<AreaLight>();
    FogLight& fog = o.addComponent<FogLight>();
    EXPECT_EQ(fog.type(), c.expected);
    EXPECT_EQ(fog.isOn(), c.expected != Type::None);
    // Depends on engineLight alone, so the Spot and Disc rows expect a light here although their
    // kind is None and the fog counts them as off.
    EXPECT_EQ(static_cast<bool>(fog.light()), c.engineLight);
    EXPECT_EQ(static_cast<bool>(fog.tubeLight()), !c.engineLight && c.tube);
    EXPECT_EQ(static_cast<bool>(fog.areaLight()), !c.engineLight && !c.tube && c.area);
}

// The name of each row becomes part of its test's name, so it has to be unique and made of
// letters, digits or underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OverrideKind,
    ::testing::Values(KindCase{"Point", true, engine::LightType::Point, false, false, Type::Point},
                      KindCase{"Sun", true, engine::LightType::Directional, false, false, Type::Directional},
                      KindCase{"Spot", true, engine::LightType::Spot, false, false, Type::None},
                      KindCase{"Disc", true, engine::LightType::Disc, false, false, Type::None},
                      KindCase{"Tube", false, engine::LightType::Point, true, false, Type::Tube},
                      KindCase{"Area", false, engine::LightType::Point, false, true, Type::Area},
                      KindCase{"PointAndTube", true, engine::LightType::Point, true, false, Type::Point},
                      KindCase{"TubeAndArea", false, engine::LightType::Point, true, true, Type::Tube},
                      KindCase{"Nothing", false, engine::LightType::Point, false, false, Type::None}),
    [](const auto& info) { return std::string(info.param.name); });

// Forcing replaces only the light's own enabled flag. The steps build on each other: the light
// stays disabled and the force flag stays set to the end.
TEST_F(Override, ADisabledLightIsOnOnlyWhenForcedOn) {
    engine::Light& light = addLight("Lamp", engine::LightType::Point, {0, 0, 0});
    FogLight& fog = light.gameObject().addComponent<FogLight>();
    light.setEnabled(false);
    EXPECT_FALSE(fog.isOn());
    fog.m_ForceOnForFog = true;
    EXPECT_TRUE(fog.isOn());
    fog.setEnabled(false);  // the override itself off: off whatever the light
    EXPECT_FALSE(fog.isOn());
    fog.setEnabled(true);
    // The override is enabled and forced again by now, so the inactive object is the one thing
    // that can turn it off.
    light.gameObject().setActive(false);
    EXPECT_FALSE(fog.isOn());
}

// The first type() call settles the kind. Asked for the first time after the change to Spot, it
// would answer None, as the Spot row of the table shows.
TEST_F(Override, TheKindStaysWhatItWasOnFirstUse) {
    engine::Light& light = addLight("Lamp", engine::LightType::Point, {0, 0, 0});
    FogLight& fog = light.gameObject().addComponent<FogLight>();
    EXPECT_EQ(fog.type(), Type::Point);
    light.type = engine::LightType::Spot;
    EXPECT_EQ(fog.type(), Type::Point);
    EXPECT_TRUE(fog.isOn());
}

// Forcing does not keep a destroyed light on. isOn() is asked twice after the destruction and the
// log must still hold a single line, so the message is not repeated on each query.
TEST_F(Override, ALightDestroyedUnderItsOverrideIsOffAndSaidOnce) {
    engine::Light& light = addLight("Lamp", engine::LightType::Point, {0, 0, 0});
    FogLight& fog = light.gameObject().addComponent<FogLight>();
    fog.m_ForceOnForFog = true;
    EXPECT_TRUE(fog.isOn());
    engine::destroy(light);
    EXPECT_FALSE(fog.isOn());
    EXPECT_FALSE(fog.isOn());
    // The kind was settled while the light was alive, so it outlasts the light; only isOn()
    // reflects the loss.
    EXPECT_EQ(fog.type(), Type::Point);
    ASSERT_EQ(engine::Log::lines().size(), 1u);
    EXPECT_EQ(engine::Log::lines()[0].text,
              "FogLight on 'Lamp': its light was destroyed; the fog leaves it out");
}

// Two loads: one with valid multipliers, one with a negative range multiplier that makes the
// loader return null for the whole scene. 2.5 and 0.5 are exact in binary, so plain equality is
// enough.
TEST_F(Override, TheMultipliersAndTheirBoundComeFromTheSceneFile) {
    const std::string path = "Fog test.json";
    auto ok = engine::SceneLoader::fromText("T", R"({"objects":[{"name":"L","components":[{"type":"Light"},
            {"type":"FogLight","m_IntensityMult":2.5,"m_RangeMult":0.5}]}]})",
                                            path);
    ASSERT_NE(ok, nullptr);
    FogLight* fog = ok->find("L")->getComponent<FogLight>();
    EXPECT_EQ(fog->m_IntensityMult, 2.5f);
    EXPECT_EQ(fog->m_RangeMult, 0.5f);
    auto refused = engine::SceneLoader::fromText(
        "T",
        R"({"objects":[{"name":"L","components":[{"type":"Light"},{"type":"FogLight","m_RangeMult":-1}]}]})",
        path);
    EXPECT_EQ(refused, nullptr);
    // Stops the test here if nothing was logged, since back() on an empty list is undefined. The
    // last line must name both the file and the field, so that a bad scene can be traced.
    ASSERT_FALSE(engine::Log::lines().empty());
    const std::string& line = engine::Log::lines().back().text;
    EXPECT_NE(line.find(path), std::string::npos) << line;
    EXPECT_NE(line.find("m_RangeMult"), std::string::npos) << line;
}

}  // namespace
}  // namespace fog_test
