// Engines side by side, as tests make hosts: each frame and load runs with its own engine current, so a
// script sees its own engine's clock and scene whichever engine was made last, and destroying engines in
// any order leaves a live one current.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/services.h"
#include "engine/io/scene_loader.h"
#include "probe.h"

namespace probe {
namespace {

struct Seen {
    std::string scene;
    std::uint64_t frame;
    bool operator==(const Seen&) const = default;
};

std::unique_ptr<engine::Engine> engineWithProbe(const std::string& tag) {
    auto made = std::make_unique<engine::Engine>();
    made->setSceneFactory([tag](const std::string& name) {
        return engine::SceneLoader::fromText(
            name,
            R"({"objects":[{"name":"P","components":[{"type":"ProbeScript","tag":")" + tag + R"("}]}]})",
            name + ".json");
    });
    return made;
}

TEST(EngineContext, EachEngineRunsItsOwnFramesWhicheverWasMadeLast) {
    hooks().clear();
    std::vector<Seen> seen;
    for (const char* tag : {"older", "newer"})
        hooks()[tag].update = [&](ProbeScript&) {
            seen.push_back({engine::SceneManager::activeSceneName(), engine::Time::frameCount()});
        };
    auto older = engineWithProbe("older");
    ASSERT_TRUE(older->loadSceneNow("Older"));
    auto newer = engineWithProbe("newer");
    ASSERT_TRUE(newer->loadSceneNow("Newer"));

    older->frame(0.25f);
    older->frame(0.25f);
    newer->frame(0.25f);
    older->frame(0.25f);
    const std::vector<Seen> expected = {{"Older", 1}, {"Older", 2}, {"Newer", 1}, {"Older", 3}};
    EXPECT_EQ(seen, expected);

    // The older one going first leaves the newer one current, not a destroyed one.
    engine::Engine* const newest = newer.get();
    older.reset();
    ASSERT_TRUE(engine::Engine::exists());
    EXPECT_EQ(&engine::Engine::current(), newest);
    {
        auto inner = engineWithProbe("inner");
        engine::Engine::Running running(*newer);
        EXPECT_EQ(&engine::Engine::current(), newest) << "a running engine is current over a newer one";
    }
    hooks().clear();
}

}  // namespace
}  // namespace probe
