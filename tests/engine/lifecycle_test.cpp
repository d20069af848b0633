// Object lifecycle: wake on load, start before the first update (also when shown later), update in scene
// order, show/hide, destroy at the end of the frame with Refs empty at once, activity through parents.
#include "engine/core/services.h"
#include "probe.h"

namespace probe {
namespace {

using engine::Time;
using Events = std::vector<std::string>;

constexpr const char* kScene = R"({"objects":[
  {"name":"A","components":[{"type":"ProbeScript","tag":"a"},{"type":"ProbeScript","tag":"a2"}],
   "children":[{"name":"Kid","components":[{"type":"ProbeScript","tag":"kid"}]}]},
  {"name":"Hidden","active":false,"position":[1,2,3],
   "components":[{"type":"ProbeScript","tag":"hidden"}]},
  {"name":"Off","components":[{"type":"ProbeScript","tag":"off","enabled":false}]},
  {"name":"Z","components":[{"type":"ProbeScript","tag":"z","target":"A/Kid"}]}
]})";

class Lifecycle : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        writeScene("Start", kScene);
    }
    Events frame() {
        const std::size_t from = journal().size();
        frames(1);
        return since(from);
    }
};

// Load wakes every component of an active object (awake for disabled ones too, onEnable only for enabled
// ones); the first frame starts them all, then updates them, in scene order (parents before children).
TEST_F(Lifecycle, LoadWakesThenTheFirstFrameStartsAndUpdatesInSceneOrder) {
    ASSERT_TRUE(launch());
    EXPECT_EQ(journal(), (Events{"a.awake", "a.onEnable", "a2.awake", "a2.onEnable", "kid.awake",
                                 "kid.onEnable", "off.awake", "z.awake", "z.onEnable"}));
    EXPECT_EQ(frame(), (Events{"a.start", "a2.start", "kid.start", "z.start", "a.update", "a2.update",
                               "kid.update", "z.update"}));
    EXPECT_EQ(frame(), (Events{"a.update", "a2.update", "kid.update", "z.update"}));
}

// Shown during a frame: awake and onEnable at once; start just before its first update, next frame, once.
TEST_F(Lifecycle, ObjectsShownLaterStartJustBeforeTheirFirstUpdate) {
    inFrame("a", 2, [](ProbeScript&) { engine::Engine::current().scene().find("Hidden")->setActive(true); });
    inFrame("z", 2, [](ProbeScript&) {
        engine::Engine::current().scene().find("Off")->getComponent<ProbeScript>()->setEnabled(true);
    });
    ASSERT_TRUE(launch());
    frame();
    EXPECT_EQ(frame(), (Events{"a.update", "hidden.awake", "hidden.onEnable", "a2.update", "kid.update",
                               "z.update", "off.onEnable"}));
    EXPECT_EQ(frame(), (Events{"hidden.start", "off.start", "a.update", "a2.update", "kid.update",
                               "hidden.update", "off.update", "z.update"}));
    EXPECT_EQ(count("hidden.start"), 1u);
}

// Input meets started components: the first frame starts everything before its input stage, and what the
// input shows starts in the same frame, before its first update.
TEST_F(Lifecycle, StartRunsBeforeInputAndAgainForWhatInputShows) {
    ASSERT_TRUE(launch());
    host().queueInput([] {
        journal().push_back("input");
        engine::Engine::current().scene().find("Hidden")->setActive(true);
    });
    EXPECT_EQ(frame(), (Events{"a.start", "a2.start", "kid.start", "z.start", "input", "hidden.awake",
                               "hidden.onEnable", "hidden.start", "a.update", "a2.update", "kid.update",
                               "hidden.update", "z.update"}));
}

// Hide and show: onDisable/onEnable, no second awake or start, no updates while hidden, position kept.
TEST_F(Lifecycle, HideAndShowKeepPositionAndDoNotRestart) {
    ASSERT_TRUE(launch());
    frames(1);
    engine::GameObject& a = object("A");
    a.transform().setPosition({4.0f, 5.0f, 6.0f});
    const std::size_t from = journal().size();
    a.setActive(false);
    EXPECT_EQ(since(from), (Events{"a.onDisable", "a2.onDisable", "kid.onDisable"}));
    EXPECT_FALSE(a.activeSelf());
    EXPECT_FALSE(object("A/Kid").activeInHierarchy());
    EXPECT_TRUE(object("A/Kid").activeSelf());
    EXPECT_EQ(frame(), (Events{"z.update"}));
    const std::size_t shown = journal().size();
    a.setActive(true);
    EXPECT_EQ(since(shown), (Events{"a.onEnable", "a2.onEnable", "kid.onEnable"}));
    EXPECT_EQ(a.transform().position(), engine::Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(frame(), (Events{"a.update", "a2.update", "kid.update", "z.update"}));
    EXPECT_EQ(count("a.awake"), 1u);
    EXPECT_EQ(count("a.start"), 1u);
    // A hidden object's position is read and written as usual.
    EXPECT_EQ(object("Hidden").transform().position(), engine::Vector3(1.0f, 2.0f, 3.0f));
}

// What awake does to its own component is seen before onEnable: hidden, disabled or destroyed there, the
// component is not enabled; shown or enabled again later, it is, once.
TEST_F(Lifecycle, AwakeThatHidesDisablesOrDestroysItsOwnComponentStopsItsOnEnable) {
    hooks()["a"].awake = [](ProbeScript& self) { self.gameObject().setActive(false); };
    hooks()["off"].awake = [](ProbeScript& self) { self.setEnabled(false); };
    hooks()["z"].awake = [](ProbeScript& self) { engine::destroy(self); };
    writeScene("Start", R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","tag":"a"}]},
      {"name":"Off","components":[{"type":"ProbeScript","tag":"off"}]},
      {"name":"Z","components":[{"type":"ProbeScript","tag":"z"}]}]})");
    ASSERT_TRUE(launch());
    EXPECT_EQ(journal(), (Events{"a.awake", "off.awake", "z.awake"}));
    EXPECT_FALSE(probe("a")->isActiveAndEnabled());
    const std::size_t from = journal().size();
    object("A").setActive(true);
    probe("off")->setEnabled(true);
    EXPECT_EQ(since(from), (Events{"a.onEnable", "off.onEnable"}));
    EXPECT_EQ(frame(), (Events{"a.start", "off.start", "a.update", "off.update", "z.onDestroy"}));
}

// A child hidden by its own flag stays hidden when its parent is shown again; shown under a hidden
// parent it stays inactive in the hierarchy.
TEST_F(Lifecycle, ActiveInHierarchyFollowsParents) {
    ASSERT_TRUE(launch());
    engine::GameObject& a = object("A");
    engine::GameObject& kid = object("A/Kid");
    kid.setActive(false);
    a.setActive(false);
    kid.setActive(true);
    EXPECT_TRUE(kid.activeSelf());
    EXPECT_FALSE(kid.activeInHierarchy());
    EXPECT_FALSE(probe("kid")->isActiveAndEnabled());
    const std::size_t from = journal().size();
    a.setActive(true);
    EXPECT_EQ(since(from), (Events{"a.onEnable", "a2.onEnable", "kid.onEnable"}));
    EXPECT_TRUE(kid.activeInHierarchy());
}

// Moving an object under a hidden parent disables it; moving it out enables it again.
TEST_F(Lifecycle, ReparentingFollowsTheNewParentsActivity) {
    ASSERT_TRUE(launch());
    frames(1);
    engine::GameObject& z = object("Z");
    engine::GameObject& hidden = object("Hidden");
    std::size_t from = journal().size();
    z.transform().setParent(&hidden.transform());
    EXPECT_FALSE(z.activeInHierarchy());
    EXPECT_EQ(since(from), (Events{"z.onDisable"}));
    EXPECT_EQ(count("z.update"), 1u);
    frames(1);
    EXPECT_EQ(count("z.update"), 1u);
    from = journal().size();
    z.transform().setParent(nullptr);
    EXPECT_EQ(since(from), (Events{"z.onEnable"}));
    frames(1);
    EXPECT_EQ(count("z.update"), 2u);
}

// Destroy: every Ref reads empty at once and find() no longer sees it; the object and its children stay
// in memory until the end of the frame, when they get onDisable/onDestroy (children before their parent)
// and go. Components of a destroyed object get no further update.
TEST_F(Lifecycle, DestroyEmptiesRefsAtOnceAndRemovesAtTheEndOfTheFrame) {
    inFrame("a2", 2, [](ProbeScript& self) {
        engine::destroy(self.gameObject());
        ProbeScript* z = engine::Engine::current().scene().find("Z")->getComponent<ProbeScript>();
        journal().push_back(std::string("z.target ") + (z->target ? "set" : "empty"));
        journal().push_back(std::string("find ") +
                            (engine::Engine::current().scene().find("A") ? "A" : "none"));
    });
    ASSERT_TRUE(launch());
    frames(1);
    engine::GameObject* a = &object("A");
    const std::size_t objectCount = scene().objects().size();
    engine::Ref<engine::GameObject> ref(a);
    const Events events = frame();
    EXPECT_EQ(events,
              (Events{"a.update", "a2.update", "z.target empty", "find none", "z.update", "kid.onDisable",
                      "kid.onDestroy", "a.onDisable", "a.onDestroy", "a2.onDisable", "a2.onDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(scene().objects().size(), objectCount - 2);
    EXPECT_EQ(frame(), (Events{"z.update"}));
}

// Destroying one component leaves its object and the other components.
TEST_F(Lifecycle, DestroyingAComponentKeepsItsObject) {
    ASSERT_TRUE(launch());
    frames(1);
    ProbeScript* a2 = probe("a2");
    engine::Ref<ProbeScript> ref(a2);
    engine::destroy(*a2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(object("A").getComponent<ProbeScript>(), probe("a"));
    EXPECT_EQ(object("A").getComponents<ProbeScript>().size(), 1u);
    EXPECT_EQ(frame(), (Events{"a.update", "kid.update", "z.update", "a2.onDisable", "a2.onDestroy"}));
    EXPECT_EQ(object("A").components().size(), 2u);  // its Transform and the other probe
}

// The first object of a type: in scene order, active in the hierarchy, enabled, not destroyed.
TEST_F(Lifecycle, FirstActiveObjectOfAType) {
    ASSERT_TRUE(launch());
    EXPECT_EQ(scene().findFirstObjectOfType<ProbeScript>(), probe("a"));
    object("A").setActive(false);
    EXPECT_EQ(scene().findFirstObjectOfType<ProbeScript>(), probe("z"));  // Hidden is hidden, Off is disabled
    probe("off")->setEnabled(true);
    EXPECT_EQ(scene().findFirstObjectOfType<ProbeScript>(), probe("off"));
    engine::destroy(object("Off"));
    EXPECT_EQ(scene().findFirstObjectOfType<ProbeScript>(), probe("z"));
    engine::destroy(object("Z"));
    EXPECT_EQ(scene().findFirstObjectOfType<ProbeScript>(), nullptr);
}

// Components that add components and child objects while they wake, on an object shown at run time: the
// rest of the object's components still wake, once, and everything takes part in the next frame.
TEST_F(Lifecycle, AddingComponentsWhileWakingIsSafe) {
    writeScene("Start", R"({"objects":[{"name":"Spawner","active":false,"components":[
      {"type":"ProbeScript","tag":"spawner"},{"type":"ProbeScript","tag":"after"}]}]})");
    hooks()["spawner"].awake = [](ProbeScript& self) {
        for (int i = 0; i < 16; ++i) self.gameObject().addComponent<ProbeScript>().tag = "extra";
    };
    hooks()["spawner"].onEnable = [](ProbeScript& self) {
        for (int i = 0; i < 16; ++i) {
            auto& child = engine::Engine::current().scene().createObject("Spawned", &self.transform());
            child.addComponent<ProbeScript>().tag = "spawned";
        }
    };
    ASSERT_TRUE(launch());
    object("Spawner").setActive(true);
    EXPECT_EQ(object("Spawner").getComponents<ProbeScript>().size(), 18u);
    EXPECT_EQ(journal().size(), 2u + 16u + 16u + 2u + 16u * 2u);
    EXPECT_EQ(count("after.awake"), 1u);
    EXPECT_EQ(count("after.onEnable"), 1u);
    frames(1);
    EXPECT_EQ(count("spawner.update"), 1u);
    EXPECT_EQ(count("after.update"), 1u);
    EXPECT_EQ(count("extra.update"), 16u);
    EXPECT_EQ(count("spawned.update"), 16u);
}

}  // namespace
}  // namespace probe
