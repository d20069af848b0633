// Scene loads by name: at the end of the frame, first request wins, an unknown name keeps the scene.
#include "engine/core/services.h"
#include "probe.h"

namespace probe {
namespace {

using engine::SceneManager;
using engine::Time;

class SceneFlow : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        writeScene("Start", R"({"objects":[
          {"name":"A","components":[{"type":"ProbeScript","tag":"a"}]},
          {"name":"B","components":[{"type":"ProbeScript","tag":"b"}]}
        ]})");
        writeScene("Second", R"({"objects":[{"name":"C","components":[{"type":"ProbeScript","tag":"c"}]}]})");
        writeScene("Third", R"({"objects":[{"name":"D","components":[{"type":"ProbeScript","tag":"d"}]}]})");
    }
};

// The request takes effect after the frame's scripts and delayed calls; the statements after it run; the
// old scene goes (disable, destroy) before the new one wakes; the new one starts before its first update.
TEST_F(SceneFlow, LoadHappensAtTheEndOfTheFrame) {
    inFrame("a", 1, [](ProbeScript& self) { self.invoke("Ping", 0.25f); });
    inFrame("a", 2, [](ProbeScript&) {
        SceneManager::loadScene("Second");
        journal().push_back("after the request in " + SceneManager::activeSceneName());
    });
    ASSERT_TRUE(launch());
    frames(1);
    const std::size_t from = journal().size();
    frames(1);
    EXPECT_EQ(since(from), (std::vector<std::string>{"a.update", "after the request in Start", "b.update",
                                                     "a.Ping", "a.onDisable", "a.onDestroy", "b.onDisable",
                                                     "b.onDestroy", "c.awake", "c.onEnable"}));
    EXPECT_EQ(SceneManager::activeSceneName(), "Second");
    const std::size_t next = journal().size();
    frames(1);
    EXPECT_EQ(since(next), (std::vector<std::string>{"c.start", "c.update"}));
}

// Of several requests in one frame the first wins; each other one is logged as ignored, naming it.
TEST_F(SceneFlow, FirstRequestOfAFrameWins) {
    inFrame("a", 1, [](ProbeScript&) { SceneManager::loadScene("Second"); });
    inFrame("b", 1, [](ProbeScript&) {
        SceneManager::loadScene("Third");
        SceneManager::loadScene("Start");
    });
    ASSERT_TRUE(launch());
    const std::size_t mark = logMark();
    frames(1);
    EXPECT_EQ(SceneManager::activeSceneName(), "Second");
    EXPECT_EQ(count("d.awake"), 0u);
    const auto lines = logSince(mark);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("'Third'"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("ignored"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("'Start'"), std::string::npos) << lines[1];
    // The next frame takes requests afresh.
    inFrame("c", 2, [](ProbeScript&) { SceneManager::loadScene("Third"); });
    frames(1);
    EXPECT_EQ(SceneManager::activeSceneName(), "Third");
}

// A name that is not one of the scenes: one error line naming it, and the game goes on in the scene it
// was in, the same objects updating.
TEST_F(SceneFlow, UnknownSceneLogsAnErrorAndStays) {
    for (const char* name : {"Nowhere", "start", "../Start", ""}) {
        SCOPED_TRACE(name);
        hooks().clear();
        inFrame("a", 1, [name](ProbeScript&) { SceneManager::loadScene(name); });
        ASSERT_TRUE(launch());
        journal().clear();
        engine::Scene* before = &scene();
        const std::size_t mark = logMark();
        frames(1);
        const auto errors = errorsSince(mark);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("'" + std::string(name) + "'"), std::string::npos) << errors[0];
        EXPECT_EQ(&scene(), before);
        EXPECT_EQ(SceneManager::activeSceneName(), "Start");
        frames(1);
        EXPECT_EQ(count("a.update"), 2u);
        EXPECT_EQ(count("b.update"), 2u);
        EXPECT_EQ(count("a.onDestroy"), 0u);
    }
}

// Statics are process state: a load keeps them; only a fresh launch restores their launch values.
TEST_F(SceneFlow, StaticsSurviveLoadsAndAFreshLaunchRestoresThem) {
    inFrame("a", 1, [](ProbeScript&) {
        ProbeScript::counter = 11.0f;
        SceneManager::loadScene("Second");
    });
    ASSERT_TRUE(launch());
    frames(2);
    EXPECT_EQ(SceneManager::activeSceneName(), "Second");
    EXPECT_EQ(ProbeScript::counter, 11.0f);
    hooks().clear();
    ASSERT_TRUE(launch());
    EXPECT_EQ(ProbeScript::counter, 0.0f);
}

// A load requested while the new scene wakes takes effect at the end of the next frame.
TEST_F(SceneFlow, ALoadRequestedAtWakeWaitsForTheNextFrame) {
    inFrame("a", 1, [](ProbeScript&) { SceneManager::loadScene("Second"); });
    hooks()["c"].awake = [](ProbeScript&) { SceneManager::loadScene("Third"); };
    ASSERT_TRUE(launch());
    frames(1);
    EXPECT_EQ(SceneManager::activeSceneName(), "Second");
    frames(1);
    EXPECT_EQ(SceneManager::activeSceneName(), "Third");
    EXPECT_EQ(count("c.update"), 1u);
}

}  // namespace
}  // namespace probe
