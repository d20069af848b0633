// The scene-wide registries through which the fog finds its lights and ellipsoids, and the registration
// protocol of fog lights and ellipsoids.
#include "fog_fixture.h"

namespace fog_test {
namespace {

using Lights = LightManager<FogLight>;
using Ellipsoids = LightManager<FogEllipsoid>;

class Registry : public FogScene {};

// Compares addresses, so it finds this very component and not one with equal settings.
bool registered(const FogLight& light) {
    for (const auto& entry : Lights::Get())
        if (entry.get() == &light) return true;
    return false;
}

// With a registry present the light registers itself on being added, so both calls here meet an
// existing entry. They still answer true: the result means "is registered", not "was inserted".
TEST_F(Registry, AddingTwiceKeepsOneEntryAndAnswersTrueBothTimes) {
    addRegistries();
    FogLight& light = addPointFogLight("Lamp", {0, 0, 0}, 5);
    EXPECT_TRUE(Lights::Add(&light));
    EXPECT_TRUE(Lights::Add(&light));
    EXPECT_EQ(Lights::Get().size(), 1u);
}

// The registry holds another light, so the removal runs against a non-empty list and must leave
// that entry alone, without logging anything.
TEST_F(Registry, RemovingWhatWasNeverAddedChangesNothing) {
    addRegistries();
    FogLight& inside = addPointFogLight("Inside", {0, 0, 0}, 5);
    // The object is made inactive before it gets its components; on an active one the fog light
    // would register at once and the removal would find it.
    engine::GameObject& hidden = object("Hidden");
    hidden.setActive(false);  // never enabled, so never added
    hidden.addComponent<engine::Light>();
    FogLight& outside = hidden.addComponent<FogLight>();
    Lights::Remove(&outside);
    EXPECT_EQ(Lights::Get().size(), 1u);
    EXPECT_TRUE(registered(inside));
    EXPECT_TRUE(engine::Log::lines().empty());
}

// No addRegistries() call here: a missing registry is an ordinary state, answered by an empty list
// and a false, with no log line.
TEST_F(Registry, WithoutARegistryGetIsEmptyAddFailsAndRemoveIsHarmless) {
    FogLight& light = addPointFogLight("Lamp", {0, 0, 0}, 5);
    EXPECT_TRUE(Lights::Get().empty());
    EXPECT_FALSE(Lights::Add(&light));
    Lights::Remove(&light);
    EXPECT_FALSE(light.addedToLightManager());
    EXPECT_TRUE(engine::Log::lines().empty());
}

// Both components exist before any registry does, so their first attempts fail. The first frame
// shows that they stay unregistered, the second that a later update tries again with no need to
// re-enable them.
TEST_F(Registry, ARegistrantKeepsTryingUntilARegistryAppears) {
    FogEllipsoid& ellipsoid = object("Mist").addComponent<FogEllipsoid>();
    FogLight& light = addPointFogLight("Lamp", {0, 0, 0}, 5);
    frame();
    EXPECT_FALSE(ellipsoid.addedToLightManager());
    EXPECT_FALSE(light.addedToLightManager());
    addRegistries();
    frame();
    EXPECT_TRUE(ellipsoid.addedToLightManager());
    EXPECT_TRUE(light.addedToLightManager());
    EXPECT_EQ(Ellipsoids::Get().size(), 1u);
    EXPECT_TRUE(registered(light));
}

// Both registries exist before the lights, and the one created first takes both. The frame gives a
// late registration the chance to reach the second, which must stay empty.
TEST_F(Registry, OfTwoRegistriesTheFirstFoundTakesEveryRegistration) {
    auto& first = object("First").addComponent<LightManagerFogLights>();
    auto& second = object("Second").addComponent<LightManagerFogLights>();
    addPointFogLight("A", {0, 0, 0}, 5);
    addPointFogLight("B", {1, 0, 0}, 5);
    frame();
    EXPECT_EQ(first.container().size(), 2u);
    EXPECT_TRUE(second.container().empty());
}

// One light and two ellipsoids, so a shared list would show 3 in both places instead of 1 and 2.
TEST_F(Registry, TheFogLightAndEllipsoidRegistriesAreSeparate) {
    addRegistries();
    addPointFogLight("Lamp", {0, 0, 0}, 5);
    object("Mist").addComponent<FogEllipsoid>();
    object("Mist 2").addComponent<FogEllipsoid>();
    EXPECT_EQ(Lights::Get().size(), 1u);
    EXPECT_EQ(Ellipsoids::Get().size(), 2u);
}

// The light is switched off through its component and the ellipsoid through its object, so both
// routes are covered. No frame runs in between: leaving and returning happen within the calls
// themselves.
TEST_F(Registry, DisablingLeavesTheRegistryAndEnablingReturns) {
    addRegistries();
    FogLight& light = addPointFogLight("Lamp", {0, 0, 0}, 5);
    FogEllipsoid& ellipsoid = object("Mist").addComponent<FogEllipsoid>();
    light.setEnabled(false);
    ellipsoid.gameObject().setActive(false);
    EXPECT_FALSE(registered(light));
    EXPECT_FALSE(light.addedToLightManager());
    EXPECT_TRUE(Ellipsoids::Get().empty());
    light.setEnabled(true);
    ellipsoid.gameObject().setActive(true);
    EXPECT_TRUE(registered(light));
    EXPECT_EQ(Ellipsoids::Get().size(), 1u);
}

// The Get() before the scene change makes sure that the old registry has been found and used.
// After the change the list must be empty instead of showing the old entries.
TEST_F(Registry, ANewSceneIsSearchedOnceTheOldRegistryIsGone) {
    addRegistries();
    addPointFogLight("Lamp", {0, 0, 0}, 5);
    EXPECT_EQ(Lights::Get().size(), 1u);
    m_engine->loadSceneNow("Second scene");
    EXPECT_TRUE(Lights::Get().empty());
    auto& next = object("Registry").addComponent<LightManagerFogLights>();
    FogLight& light = addPointFogLight("Lamp", {0, 0, 0}, 5);
    EXPECT_TRUE(registered(light));
    // Exactly 1: the new light is in the new scene's registry and the old scene's lamp has not
    // come along.
    EXPECT_EQ(next.container().size(), 1u);
}

}  // namespace
}  // namespace fog_test
