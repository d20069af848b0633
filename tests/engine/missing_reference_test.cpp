// Using an empty or destroyed reference: one log line naming class, object path and field; the rest of
// that callback is skipped; the frame goes on.
#include <algorithm>

#include "engine/core/services.h"
#include "probe.h"

namespace probe {
namespace {

using engine::Time;

constexpr const char* kScene = R"({"objects":[
  {"name":"Root","children":[
    {"name":"Holder","components":[{"type":"ProbeScript","tag":"h","target":null}]},
    {"name":"Button","components":[{"type":"Button",
      "onClick":[{"target":"Root/Holder","component":"ProbeScript","handler":"Click"}]}]}
  ]},
  {"name":"Later","components":[{"type":"ProbeScript","tag":"later"}]},
  {"name":"Gone"}
]})";

// The body every failing callback runs: the dereference throws, so "after" is never written.
void useTarget(ProbeScript& self) {
    journal().push_back(self.tag + ".before");
    journal().push_back(self.target->name());
    journal().push_back(self.tag + ".after");
}

void expectOneMissingReferenceLine(const std::vector<std::string>& errors, const std::string& path,
                                   const std::string& field) {
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
    const std::string& line = errors[0];
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find("ProbeScript"), std::string::npos) << line;
    EXPECT_NE(line.find("'" + path + "'"), std::string::npos) << line;
    EXPECT_NE(line.find("'" + field + "'"), std::string::npos) << line;
}

class MissingReference : public EngineTest, public ::testing::WithParamInterface<std::string> {
protected:
    // A click in the input stage of the next frame, as a player's would be.
    void clickNextFrame() {
        engine::Button* button = scene().find("Root/Button")->getComponent<engine::Button>();
        host().queueInput([button] { button->click(); });
    }
};

TEST_P(MissingReference, OneLineNamesClassPathAndFieldAndTheFrameGoesOn) {
    writeScene("Start", kScene);
    hooks()["later"].awake = [](ProbeScript& self) { self.invoke("Pong", 0.0f); };
    const std::string& stage = GetParam();
    if (stage == "start") hooks()["h"].start = useTarget;
    if (stage == "update") hooks()["h"].update = useTarget;
    if (stage == "handler") hooks()["h"].click = useTarget;
    if (stage == "delayed") {
        hooks()["h"].awake = [](ProbeScript& self) { self.invoke("Ping", 0.0f); };
        hooks()["h"].ping = useTarget;
    }
    ASSERT_TRUE(launch());
    if (stage == "handler") clickNextFrame();
    const std::size_t mark = logMark();
    const std::size_t from = journal().size();
    frames(1);
    expectOneMissingReferenceLine(errorsSince(mark), "Root/Holder", "target");
    const auto frame = since(from);
    EXPECT_EQ(count("h.before"), 1u);
    EXPECT_EQ(count("h.after"), 0u);
    // Everything after the failing callback still ran: the rest of the updates and the delayed calls.
    const auto before = std::find(frame.begin(), frame.end(), "h.before");
    EXPECT_NE(std::find(before, frame.end(), "later.Pong"), frame.end());
    if (stage != "delayed") {
        EXPECT_NE(std::find(before, frame.end(), "later.update"), frame.end());
    }
    // And the next frame runs normally.
    frames(1);
    EXPECT_EQ(count("h.update"), 2u);
    EXPECT_EQ(count("later.update"), 2u);
}

INSTANTIATE_TEST_SUITE_P(Callbacks, MissingReference,
                         ::testing::Values("start", "update", "handler", "delayed"),
                         [](const auto& info) { return info.param; });

class MissingKinds : public EngineTest {};

// Empty and destroyed are the same test, however the reference got there: from the file, destroyed this
// frame, assigned at run time, or a component added at run time.
TEST_F(MissingKinds, EveryWayOfMissingNamesTheField) {
    writeScene("Start", R"({"objects":[
      {"name":"Unset","components":[{"type":"ProbeScript","tag":"unset"}]},
      {"name":"Dead","components":[{"type":"ProbeScript","tag":"dead","target":"Gone"}]},
      {"name":"Late","components":[{"type":"ProbeScript","tag":"late"}]},
      {"name":"Gone"},
      {"name":"Other"}
    ]})");
    auto failInFrame2 = [](ProbeScript& self) {
        if (Time::frameCount() == 2) useTarget(self);
    };
    for (const char* tag : {"unset", "dead", "late", "added"}) hooks()[tag].update = failInFrame2;
    hooks()["late"].start = [](ProbeScript& self) {
        self.target = engine::Ref<engine::GameObject>(engine::Engine::current().scene().find("Other"));
    };
    ASSERT_TRUE(launch());
    frames(1);
    auto& added = object("Late").addComponent<ProbeScript>();
    added.tag = "added";
    engine::destroy(object("Gone"));
    engine::destroy(object("Other"));
    const std::size_t mark = logMark();
    frames(1);
    const auto errors = errorsSince(mark);
    ASSERT_EQ(errors.size(), 4u);
    expectOneMissingReferenceLine({errors[0]}, "Unset", "target");
    expectOneMissingReferenceLine({errors[1]}, "Dead", "target");
    expectOneMissingReferenceLine({errors[2]}, "Late", "target");
    expectOneMissingReferenceLine({errors[3]}, "Late", "target");
    EXPECT_EQ(count("unset.after") + count("dead.after") + count("late.after") + count("added.after"), 0u);
}

}  // namespace
}  // namespace probe
