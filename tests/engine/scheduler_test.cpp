// Delayed calls: by name, after game seconds, one call per request, run in a later frame by due time then
// request order, gone with their component or the scene.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/services.h"
#include "probe.h"
#include "support/case_name.h"

namespace probe {
namespace {

using engine::Time;

constexpr const char* kTwoProbes = R"({"objects":[
  {"name":"A","components":[{"type":"ProbeScript","tag":"a"}]},
  {"name":"B","components":[{"type":"ProbeScript","tag":"b"}]}
]})";

class Scheduler : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        writeScene("Start", kTwoProbes);
        writeScene("Second", R"({"objects":[{"name":"C","components":[{"type":"ProbeScript","tag":"c"}]}]})");
    }
    // The delayed-call entries of the journal, frame by frame, over `count` frames.
    std::vector<std::vector<std::string>> delayedPerFrame(int count, float dt = kDt) {
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < count; ++i) {
            const std::size_t from = journal().size();
            frames(1, dt);
            std::vector<std::string> calls;
            for (const std::string& e : since(from))
                if (e.find(".Ping") != std::string::npos || e.find(".Pong") != std::string::npos)
                    calls.push_back(e);
            out.push_back(calls);
        }
        return out;
    }
};

struct PileCase {
    float dt;
    float delay;
};

class Piling : public Scheduler, public ::testing::WithParamInterface<PileCase> {};

// A request every frame piles up one call per frame; they fire one per frame, each `delay` seconds of game
// time after its request (the first frame whose game time has reached request time + delay).
TEST_P(Piling, ARequestEveryFrameFiresOnePerFrameDelaySecondsLater) {
    const auto [dt, delay] = GetParam();
    constexpr int kRequests = 30;
    hooks()["a"].update = [delay = delay](ProbeScript& self) {
        if (Time::frameCount() <= kRequests) self.invoke("Ping", delay);
    };
    ASSERT_TRUE(launch());
    // Frames the game clock needs to advance by `delay`, summed the way the engine sums time.
    int wait = 0;
    for (double elapsed = 0.0; elapsed < delay; elapsed += static_cast<double>(dt)) ++wait;
    wait = std::max(wait, 1);  // a call never runs in the frame of its request
    const int total = 1 + wait + kRequests + 5;
    const auto perFrame = delayedPerFrame(total, dt);
    for (int frame = 1; frame <= total; ++frame) {
        const bool firing = frame > wait && frame <= wait + kRequests;
        EXPECT_EQ(perFrame[static_cast<size_t>(frame - 1)].size(), firing ? 1u : 0u) << "frame " << frame;
    }
    EXPECT_EQ(count("a.Ping"), static_cast<size_t>(kRequests));
    EXPECT_EQ(engine().scheduler().pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(DtAndDelay, Piling,
                         ::testing::Values(PileCase{0.25f, 1.0f}, PileCase{1.0f / 60.0f, 7.0f},
                                           PileCase{0.02f, 0.5f}, PileCase{1.0f / 60.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<PileCase>& info) {
                             return testnames::caseName("dt " + testnames::number(info.param.dt) + " delay " +
                                                        testnames::number(info.param.delay));
                         });

// Delay 0 runs in the next frame's delayed stage, never inside the request or later in the same frame,
// also when requested from a delayed call or at load.
TEST_F(Scheduler, DelayZeroRunsInALaterFrameNeverWithinTheRequest) {
    hooks()["b"].awake = [](ProbeScript& self) { self.invoke("Pong", 0.0f); };
    inFrame("a", 2, [](ProbeScript& self) {
        self.invoke("Ping", 0.0f);
        EXPECT_EQ(count("a.Ping"), 0u) << "ran inside the request";
    });
    hooks()["a"].ping = [](ProbeScript& self) { self.invoke("Pong", 0.0f); };
    ASSERT_TRUE(launch());
    EXPECT_EQ(count("b.Pong"), 0u);
    const auto perFrame = delayedPerFrame(4);
    EXPECT_EQ(perFrame[0], std::vector<std::string>{"b.Pong"});  // requested at load
    EXPECT_TRUE(perFrame[1].empty());                            // requested in frame 2's update
    EXPECT_EQ(perFrame[2], std::vector<std::string>{"a.Ping"});
    EXPECT_EQ(perFrame[3], std::vector<std::string>{"a.Pong"});  // requested by the call in frame 3
}

// A delayed call runs after every update of its frame.
TEST_F(Scheduler, DueCallsRunAfterTheUpdatesOfTheirFrame) {
    inFrame("b", 1, [](ProbeScript& self) { self.invoke("Ping", 0.25f); });
    ASSERT_TRUE(launch());
    frames(1);
    const std::size_t from = journal().size();
    frames(1);
    EXPECT_EQ(since(from), (std::vector<std::string>{"a.update", "b.update", "b.Ping"}));
}

// Calls due in the same frame run by due time, then by request order (not scene order).
TEST_F(Scheduler, SameFrameCallsRunByDueTimeThenRequestOrder) {
    inFrame("b", 1, [](ProbeScript& self) { self.invoke("Ping", 0.5f); });   // due 0.75, first request
    inFrame("a", 1, [](ProbeScript& self) { self.invoke("Pong", 0.6f); });   // due 0.85
    inFrame("a", 2, [](ProbeScript& self) { self.invoke("Ping", 0.25f); });  // due 0.75, later request
    inFrame("b", 2, [](ProbeScript& self) { self.invoke("Pong", 0.2f); });   // due 0.70, requested last
    ASSERT_TRUE(launch());
    const auto perFrame = delayedPerFrame(4);
    EXPECT_TRUE(perFrame[0].empty());
    EXPECT_TRUE(perFrame[1].empty());
    EXPECT_EQ(perFrame[2], (std::vector<std::string>{"b.Pong", "b.Ping", "a.Ping"}));
    EXPECT_EQ(perFrame[3], (std::vector<std::string>{"a.Pong"}));
}

// Each request is one more call; a request never replaces an earlier one.
TEST_F(Scheduler, EveryRequestAddsOneCall) {
    inFrame("a", 1, [](ProbeScript& self) {
        self.invoke("Ping", 0.5f);
        self.invoke("Ping", 0.5f);
        self.invoke("Ping", 0.25f);
    });
    ASSERT_TRUE(launch());
    const auto perFrame = delayedPerFrame(3);
    EXPECT_EQ(perFrame[1], std::vector<std::string>{"a.Ping"});
    EXPECT_EQ(perFrame[2], (std::vector<std::string>{"a.Ping", "a.Ping"}));
}

// Hiding the object or disabling the component cancels nothing.
TEST_F(Scheduler, HiddenOrDisabledComponentsStillGetTheirCalls) {
    inFrame("a", 1, [](ProbeScript& self) {
        self.invoke("Ping", 0.5f);
        self.gameObject().setActive(false);
    });
    inFrame("b", 1, [](ProbeScript& self) {
        self.invoke("Ping", 0.5f);
        self.setEnabled(false);
    });
    ASSERT_TRUE(launch());
    const auto perFrame = delayedPerFrame(3);
    EXPECT_EQ(perFrame[2], (std::vector<std::string>{"a.Ping", "b.Ping"}));
}

struct DropCase {
    const char* name;
    std::function<void(ProbeScript& a)> drop;  // run in a's update of the frame of the request
    bool kidDropped, bDropped;
};

class Dropped : public Scheduler, public ::testing::WithParamInterface<DropCase> {};

// Pending calls vanish with their component: destroyed itself, with its object, with a parent, or with
// the whole scene on a load. Nobody else's calls go.
TEST_P(Dropped, PendingCallsVanishWithTheirComponent) {
    writeScene("Start", R"({"objects":[
      {"name":"A","components":[{"type":"ProbeScript","tag":"a"}],
       "children":[{"name":"Kid","components":[{"type":"ProbeScript","tag":"kid"}]}]},
      {"name":"B","components":[{"type":"ProbeScript","tag":"b"}]}
    ]})");
    inFrame("kid", 1, [](ProbeScript& self) { self.invoke("Pong", 0.25f); });  // due in frame 2
    inFrame("b", 1, [](ProbeScript& self) { self.invoke("Pong", 0.5f); });     // due in frame 3
    inFrame("a", 2, [](ProbeScript& self) {
        self.invoke("Ping", 0.25f);
        GetParam().drop(self);
    });
    ASSERT_TRUE(launch());
    frames(6);
    EXPECT_EQ(count("a.Ping"), 0u);
    EXPECT_EQ(count("kid.Pong"), GetParam().kidDropped ? 0u : 1u);
    EXPECT_EQ(count("b.Pong"), GetParam().bDropped ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Dropped,
    ::testing::Values(DropCase{"DestroyObjectWithChild",
                               [](ProbeScript& a) { engine::destroy(a.gameObject()); }, true, false},
                      DropCase{"DestroyComponent", [](ProbeScript& a) { engine::destroy(a); }, false, false},
                      DropCase{"SceneLoad", [](ProbeScript&) { engine::SceneManager::loadScene("Second"); },
                               false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A call due later in the same frame as the call that destroys its component is dropped; calls of others
// still run.
TEST_F(Scheduler, ACallDestroyingItsComponentDropsItsLaterCallsOfThatFrame) {
    inFrame("a", 1, [](ProbeScript& self) {
        self.invoke("Ping", 0.25f);
        self.invoke("Pong", 0.25f);
    });
    inFrame("b", 1, [](ProbeScript& self) { self.invoke("Ping", 0.25f); });
    hooks()["a"].ping = [](ProbeScript& self) { engine::destroy(self.gameObject()); };
    ASSERT_TRUE(launch());
    const auto perFrame = delayedPerFrame(3);
    EXPECT_EQ(perFrame[1], (std::vector<std::string>{"a.Ping", "b.Ping"}));
}

// A failed load keeps the scene, and with it every pending call.
TEST_F(Scheduler, AFailedLoadKeepsPendingCalls) {
    inFrame("a", 1, [](ProbeScript& self) {
        self.invoke("Ping", 0.5f);
        engine::SceneManager::loadScene("Nowhere");
    });
    ASSERT_TRUE(launch());
    frames(3);
    EXPECT_EQ(count("a.Ping"), 1u);
}

// An unknown method name is one error line naming class and method, and schedules nothing.
TEST_F(Scheduler, UnknownMethodLogsAnErrorAndSchedulesNothing) {
    ASSERT_TRUE(launch());
    const std::size_t mark = logMark();
    const std::size_t before = engine().scheduler().pending();
    probe("a")->invoke("Pnig", 0.0f);
    probe("a")->invoke("ping", 0.0f);  // names are exact, case included
    EXPECT_EQ(engine().scheduler().pending(), before);
    const auto errors = errorsSince(mark);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("ProbeScript.Pnig"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("ProbeScript.ping"), std::string::npos) << errors[1];
    frames(2);
    EXPECT_EQ(count("a.Ping"), 0u);
}

// A negative delay is a delay of 0: next frame, and it holds up nothing that is due now.
TEST_F(Scheduler, NegativeDelayActsAsZero) {
    inFrame("b", 1, [](ProbeScript& self) { self.invoke("Pong", 0.25f); });  // due in frame 2
    inFrame("a", 2, [](ProbeScript& self) { self.invoke("Ping", -5.0f); });
    ASSERT_TRUE(launch());
    const auto perFrame = delayedPerFrame(3);
    EXPECT_EQ(perFrame[1], std::vector<std::string>{"b.Pong"});
    EXPECT_EQ(perFrame[2], std::vector<std::string>{"a.Ping"});
}

// A delay that is not a number is a script error: logged, nothing scheduled, the other calls unharmed.
TEST_F(Scheduler, NanDelayIsAnErrorAndSchedulesNothing) {
    inFrame("b", 1, [](ProbeScript& self) { self.invoke("Pong", 0.5f); });
    ASSERT_TRUE(launch());
    frames(1);
    const std::size_t mark = logMark();
    probe("a")->invoke("Ping", std::numeric_limits<float>::quiet_NaN());
    const auto errors = errorsSince(mark);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ProbeScript.Ping"), std::string::npos) << errors[0];
    EXPECT_EQ(engine().scheduler().pending(), 1u);
    frames(3);
    EXPECT_EQ(count("b.Pong"), 1u);
    EXPECT_EQ(count("a.Ping"), 0u);
}

}  // namespace
}  // namespace probe
