// The scenario runner in-process, on a fixture game of probes and widgets: every command, TEXT arguments,
// C#i addresses, the log cursor, and the malformed-line check that runs before anything else.
#include "engine/app/scenario.h"

#include "engine/core/format.h"
#include "engine/core/services.h"
#include "probe.h"
#include "support/case_name.h"

namespace probe {
namespace {

using engine::Log;
using engine::Scenario;

constexpr const char* kStart = R"({"objects":[
  {"name":"Player"},
  {"name":"Canvas","children":[
    {"name":"Title","components":[{"type":"Label","text":"Light:2"}]},
    {"name":"Input","components":[{"type":"InputField"}]},
    {"name":"Volume","components":[{"type":"Slider","value":0.5,
      "onValueChanged":[{"target":"Managers","component":"ProbeScript","handler":"Slide"}]}]},
    {"name":"Go","components":[{"type":"Button",
      "onClick":[{"target":"Managers","component":"ProbeScript","handler":"Click"}]}]},
    {"name":"Keys","children":[
      {"name":"K0","components":[{"type":"Button",
        "onClick":[{"target":"Managers","component":"ProbeScript","handler":"Click"}]}]},
      {"name":"K1","active":false,"components":[{"type":"Button",
        "onClick":[{"target":"Managers","component":"ProbeScript","handler":"Slide"}]}]}]}]},
  {"name":"Managers","components":[
    {"type":"ProbeScript","tag":"m","label":"Canvas/Title","input":"Canvas/Input","slider":"Canvas/Volume",
     "target":"Spot","buttons":["Canvas/Keys/K0","Canvas/Keys/K1"]},
    {"type":"ProbeScript","tag":"m2","count":7,"speed":0.25},
    {"type":"ProbeScript","tag":"m3"}]},
  {"name":"Spot","position":[5,1,-2]}
]})";

struct Outcome {
    Scenario::Status status;
    std::string failure;
};

class ScenarioRunner : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        writeScene("Start", kStart);
        writeScene("Second", R"({"objects":[{"name":"Player"},{"name":"Other"}]})");
        // The managers' behaviour: log what the scenario should see.
        hooks()["m"].awake = [](ProbeScript&) { Log::info("awake m"); };
        hooks()["m"].update = [](ProbeScript& self) {
            Log::info("tick");
            self.label->text = self.input->text;
        };
        hooks()["m"].click = [](ProbeScript&) { Log::info("clicked"); };
        hooks()["m"].slide = [](ProbeScript&, float v) { Log::info("volume " + engine::toText(v)); };
    }
    void TearDown() override {
        m_game.reset();
        EngineTest::TearDown();
    }

    // Parses and runs `source` from a fresh launch, as the executable does; the host stays for a look at
    // the game's state afterwards.
    Outcome run(const std::string& source, const engine::ScenarioOptions& options = {}) {
        Scenario scenario;
        std::string error;
        if (!scenario.parse("t.txt", source, error)) return {Scenario::Malformed, error};
        m_game.reset();
        m_game = std::make_unique<engine::Host>();
        if (!m_game->launch("Start")) return {Scenario::Failed, "Start did not load"};
        const Scenario::Status status = scenario.run(*m_game, options);
        return {status, scenario.failure()};
    }
    void expectPass(const std::string& source) {
        const Outcome outcome = run(source);
        EXPECT_EQ(outcome.status, Scenario::Passed) << outcome.failure;
    }
    void expectFailure(const std::string& source, const std::string& failure) {
        const Outcome outcome = run(source);
        EXPECT_EQ(outcome.status, Scenario::Failed);
        EXPECT_EQ(outcome.failure, failure);
    }
    engine::Scene& liveScene() { return m_game->engine().scene(); }
    template <class W>
    W& widget(const std::string& path) {
        return *liveScene().find(path)->getComponent<W>();
    }

    std::unique_ptr<engine::Host> m_game;
};

// frames N, wait S (ceil(S/dt) frames of the dt in force), dt.
TEST_F(ScenarioRunner, FramesWaitAndDt) {
    expectPass("frames 3\nwait 0.5\nwait 0\ndt 0.02\nwait 1\ndt 0.1\nwait 0.3\nframes 0\n");
    // 3, then 30 of 1/60, then 50 of 0.02, then 3 of 0.1.
    EXPECT_EQ(m_game->engine().frameCount(), 86u);
    EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.1f);
}

TEST_F(ScenarioRunner, LoadRequestsLikeAScriptAndRunsOneFrame) {
    expectPass("load Second\nexpect scene Second\n");
    EXPECT_EQ(m_game->engine().frameCount(), 1u);
    const std::size_t mark = logMark();
    expectPass("load Nowhere\nexpect scene Start\nexpect log tick\n");
    const auto errors = errorsSince(mark);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'Nowhere'"), std::string::npos) << errors[0];
    expectFailure("load Second\nexpect scene Start\n", "t.txt:2: expected scene Start, got Second");
}

TEST_F(ScenarioRunner, PressClicksTheShownButtonBoundToTheHandler) {
    expectPass("press ProbeScript.Click\nexpect logs 1 clicked\n");
    // Bound only on a hidden button.
    expectFailure("frames 1\npress ProbeScript.Slide\n",
                  "t.txt:2: expected a shown button bound to ProbeScript.Slide, got 1 hidden");
    expectFailure("press ProbeScript.Quit\n",
                  "t.txt:1: expected a shown button bound to ProbeScript.Quit, got none");
}

// TEXT is the rest of the line after the one space following the address, verbatim.
TEST_F(ScenarioRunner, TypeSetsTheTextVerbatim) {
    struct Row {
        const char* line;
        const char* text;
    };
    for (const Row& row : {Row{"type ProbeScript.input hello world  ", "hello world  "},
                           Row{"type ProbeScript.input   two leading", "  two leading"},
                           Row{"type ProbeScript.input 密码 1234", "密码 1234"},
                           Row{"type ProbeScript.input", ""}, Row{"type ProbeScript.input ", ""}}) {
        SCOPED_TRACE(row.line);
        expectPass(std::string(row.line) + "\nframes 1\nexpect text ProbeScript.label " + row.text +
                   "\nexpect text ProbeScript.input " + row.text + "\n");
        EXPECT_EQ(widget<engine::InputField>("Canvas/Input").text, row.text);
    }
    expectFailure("type ProbeScript.input hi \nframes 1\nexpect text ProbeScript.label hi\n",
                  "t.txt:3: expected text \"hi\", got \"hi \"");
    expectFailure("type ProbeScript.input 雪雪\nexpect text ProbeScript.input 雪\n",
                  "t.txt:2: expected text \"雪\", got \"雪雪\"");
    expectFailure("expect text ProbeScript.slider 0.5\n",
                  "t.txt:1: expected ProbeScript.slider to be a label or an input field, got none");
}

TEST_F(ScenarioRunner, TypeAndClickFailOnHiddenWidgets) {
    hooks()["m2"].start = [](ProbeScript&) {
        engine::Engine::current().scene().find("Canvas/Input")->setActive(false);
    };
    expectFailure("frames 1\ntype ProbeScript.input x\n",
                  "t.txt:2: expected the input field Canvas/Input to be shown, got hidden");
    // Before the first frame the scene file shows it, but the frame's start code hides it before input.
    expectFailure(
        "type ProbeScript.input x\n",
        "t.txt:1: expected the input field Canvas/Input to be shown at the frame's input, got hidden "
        "by then");
    EXPECT_EQ(widget<engine::InputField>("Canvas/Input").text, "");
    expectFailure("click ProbeScript.buttons 1\n",
                  "t.txt:1: expected the button Canvas/Keys/K1 to be shown, got hidden");
    expectFailure("click ProbeScript.buttons 2\n",
                  "t.txt:1: expected ProbeScript.buttons to reference an object, got null or destroyed");
}

// A field that holds an asset names no scene object: every command that follows a reference fails on it
// with one line instead of reaching for an object that is not there.
TEST_F(ScenarioRunner, AnAssetReferenceIsNoObject) {
    writeScene("Boxed", R"({"objects":[{"name":"Player"},
      {"name":"Box","components":[{"type":"MeshFilter","mesh":"Cube"}]}]})");
    const std::string failure = "t.txt:2: expected MeshFilter.mesh to reference an object, got an asset";
    for (const char* line : {"type MeshFilter.mesh x", "slide MeshFilter.mesh 0.5", "click MeshFilter.mesh",
                             "goto MeshFilter.mesh", "walk MeshFilter.mesh", "expect text MeshFilter.mesh x",
                             "expect shown MeshFilter.mesh true"}) {
        SCOPED_TRACE(line);
        expectFailure(std::string("load Boxed\n") + line + "\n", failure);
    }
    expectPass("load Boxed\nexpect field MeshFilter.mesh Cube\n");
}

// click C#i.F [k]: the button held by a field, element k of a list.
TEST_F(ScenarioRunner, ClickPressesTheButtonAFieldHolds) {
    expectPass("click ProbeScript.buttons\nclick ProbeScript#0.buttons 0\nexpect logs 2 clicked\n");
}

// slide fires value-changed only when the value changes.
TEST_F(ScenarioRunner, SlideFiresOnlyOnChange) {
    expectPass(
        "slide ProbeScript.slider 0.5\nexpect nolog volume 0.5\n"
        "slide ProbeScript.slider 0.8\nexpect log volume 0.8\n"
        "slide ProbeScript.slider 0.8\nexpect nolog volume 0.8\n");
    EXPECT_FLOAT_EQ(widget<engine::Slider>("Canvas/Volume").value(), 0.8f);
    EXPECT_EQ(count("m.Slide 0.8"), 1u);
}

// goto puts the player at an object plus an offset, place at a point; physics off lasts across loads.
TEST_F(ScenarioRunner, GotoPlaceAndPhysics) {
    expectPass("goto ProbeScript.target 1 2 3\n");
    EXPECT_EQ(liveScene().find("Player")->transform().position(), engine::Vector3(6, 3, 1));
    expectPass("goto ProbeScript.target\n");
    EXPECT_EQ(liveScene().find("Player")->transform().position(), engine::Vector3(5, 1, -2));
    expectPass("place 0 -20 0.5\n");
    EXPECT_EQ(liveScene().find("Player")->transform().position(), engine::Vector3(0, -20, 0.5f));
    expectPass("place 1e-50 -20 0.5\n");  // below a float's smallest: 0
    EXPECT_EQ(liveScene().find("Player")->transform().position(), engine::Vector3(0, -20, 0.5f));
    expectPass("physics off\nload Second\nframes 2\n");
    EXPECT_FALSE(m_game->physicsEnabled());
    expectPass("physics off\nload Second\nphysics on\n");
    EXPECT_TRUE(m_game->physicsEnabled());
}

// look turns the player about the up axis and tilts its camera so that the camera faces the point.
TEST_F(ScenarioRunner, LookTurnsTheCameraToFaceThePoint) {
    writeScene("Start", R"({"objects":[
      {"name":"Player","position":[1,0.4,1],"children":[
        {"name":"Eye","position":[0,0.6,0],"components":[{"type":"Camera"}]}]},
      {"name":"Managers","components":[{"type":"ProbeScript","tag":"look","target":"Spot"}]},
      {"name":"Spot","position":[5,1,-2]}]})");
    struct Case {
        const char* line;
        engine::Vector3 seen;  // from the eye at (1, 1, 1)
    };
    for (const Case& c :
         {Case{"look ProbeScript.target\n", {4, 0, -3}}, Case{"look ProbeScript.target 0 4 0\n", {4, 4, -3}},
          Case{"look ProbeScript.target -4 -5 3\n", {0, -5, 0}}}) {
        expectPass(c.line);
        engine::GameObject* eye = liveScene().find("Player/Eye");
        ASSERT_NE(eye, nullptr);
        const engine::Vector3 forward = eye->transform().forward();
        // Straight down is past the camera's tilt limit of 85 degrees.
        const engine::Vector3 expected =
            c.seen.y < -4 ? engine::Vector3(0, -std::sin(glm::radians(85.0f)), std::cos(glm::radians(85.0f)))
                          : glm::normalize(c.seen);
        EXPECT_NEAR(forward.x, expected.x, 1e-4f) << c.line;
        EXPECT_NEAR(forward.y, expected.y, 1e-4f) << c.line;
        EXPECT_NEAR(forward.z, expected.z, 1e-4f) << c.line;
        EXPECT_EQ(liveScene().find("Player")->transform().position(), engine::Vector3(1, 0.4f, 1)) << c.line;
    }
    expectFailure("look ProbeScript.target -4 0 3\n",
                  "t.txt:1: expected a point to look at away from the eye, got the eye");
}

TEST_F(ScenarioRunner, ExpectSceneStaticTextShownField) {
    hooks()["m3"].start = [](ProbeScript&) { ProbeScript::counter = 11.0f; };
    expectPass(
        "expect static ProbeScript.counter 0\nframes 1\nexpect static ProbeScript.counter 11\n"
        "expect text ProbeScript.label \nexpect shown ProbeScript.input true\n"
        "expect shown ProbeScript#0.target true\nexpect field ProbeScript#1.count 7\n"
        "expect field ProbeScript#1.speed 0.25\nexpect field ProbeScript#1.flag false\n"
        "expect field ProbeScript.tag m\nexpect field ProbeScript.label Canvas/Title\n");
    expectFailure("frames 1\nexpect static ProbeScript.counter 12\n",
                  "t.txt:2: expected ProbeScript.counter 12, got 11");
    expectFailure("frames 1\nexpect static ProbeScript.counter 1\n",
                  "t.txt:2: expected ProbeScript.counter 1, got 11");
    expectFailure("expect static ProbeScript.nothing 1\n",
                  "t.txt:1: expected a static ProbeScript.nothing, got none");
    expectFailure("expect field ProbeScript#1.count 8\n", "t.txt:1: expected ProbeScript#1.count 8, got 7");
    expectFailure("expect field ProbeScript#1.speed 0.2\n",
                  "t.txt:1: expected ProbeScript#1.speed 0.2, got 0.25");
    expectFailure("expect field ProbeScript#1.colour 8\n",
                  "t.txt:1: expected a field colour of ProbeScript, got none");
    expectFailure("expect field ProbeScript#3.tag m\n",
                  "t.txt:1: expected ProbeScript#3 in scene Start, got 3 ProbeScript component(s)");
    expectFailure("expect shown ProbeScript.input false\n",
                  "t.txt:1: expected shown false for ProbeScript.input, got true");
    expectFailure("expect text ProbeScript.label Light:3\n",
                  "t.txt:1: expected text \"Light:3\", got \"Light:2\"");
}

// C#i counts in scene-file order and keeps counting so when an earlier one is destroyed.
TEST_F(ScenarioRunner, IndicesSurviveDestruction) {
    hooks()["m"].start = [](ProbeScript& self) {
        engine::destroy(*self.gameObject().getComponents<ProbeScript>()[1]);
    };
    expectPass("frames 2\nexpect field ProbeScript#2.tag m3\nexpect field ProbeScript#0.tag m\n");
    expectFailure("frames 2\nexpect field ProbeScript#1.tag m3\n",
                  "t.txt:2: expected ProbeScript#1, got a destroyed component");
}

// The log cursor: expect log finds a line after the cursor and moves past it; nolog and logs look after
// it; mark moves it to now. Lines logged while the first scene loads count too.
TEST_F(ScenarioRunner, LogCursorRules) {
    expectPass(
        "expect log awake m\n"
        "frames 2\n"
        "expect logs 2 tick\n"
        "expect log tick\n"
        "expect logs 1 tick\n"
        "expect log tick\n"
        "expect nolog tick\n"
        "expect logs 0 tick\n"
        "frames 1\n"
        "mark\n"
        "expect nolog tick\n"
        "frames 3\n"
        "expect logs 3 tick\n");
    expectFailure("frames 2\nexpect log tick\nexpect log tick\nexpect log tick\n",
                  "t.txt:4: expected log \"tick\", got no log lines since the cursor");
    expectFailure("frames 2\nexpect logs 3 tick\n", "t.txt:2: expected 3 log line(s) \"tick\", got 2");
    expectFailure("frames 1\nexpect nolog tick\n", "t.txt:2: expected 0 log line(s) \"tick\", got 1");
    // TEXT verbatim in log expectations: a trailing space is part of the line looked for.
    hooks()["m"].click = [](ProbeScript&) { Log::info("clicked "); };
    expectPass("press ProbeScript.Click\nexpect nolog clicked\nexpect log clicked \n");
}

TEST_F(ScenarioRunner, StepAndScreenshotWithoutRendering) {
    std::vector<std::string> progress;
    engine::ScenarioOptions options;
    options.onProgress = [&](const std::string& text) { progress.push_back(text); };
    const std::size_t mark = logMark();
    const Outcome outcome = run("step Title screen \nscreenshot out/x.png\nstep 结局\n", options);
    EXPECT_EQ(outcome.status, Scenario::Passed) << outcome.failure;
    EXPECT_EQ(progress, (std::vector<std::string>{"step 1: Title screen ", "step 2: 结局"}));
    bool skipped = false;
    for (const std::string& line : logSince(mark))
        skipped = skipped || line.find("skipped") != std::string::npos;
    EXPECT_TRUE(skipped);
}

struct MalformedCase {
    const char* line;
    const char* message;  // after "t.txt:3: "
};

class MalformedLine : public ScenarioRunner, public ::testing::WithParamInterface<MalformedCase> {};

// A malformed line anywhere is reported as FILE:LINE before anything runs: not even the launch.
TEST_P(MalformedLine, IsReportedWithItsLineBeforeAnythingRuns) {
    const MalformedCase& row = GetParam();
    m_root.write("bad.txt", std::string("frames 1\n# a comment\n") + row.line + "\nexpect scene Start\n");
    const std::string path = m_root.path() + "/bad.txt";
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(scenario.parseFile(path, error));
    EXPECT_EQ(error, path + ":3: " + row.message);
    journal().clear();
    EXPECT_EQ(engine::runScenarioFile(path, {}), Scenario::Malformed);
    EXPECT_TRUE(journal().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedLine,
    ::testing::Values(
        MalformedCase{"jump 3", "unknown command 'jump'"},
        MalformedCase{"expect smell roses", "unknown command 'expect smell'"},
        MalformedCase{"frames", "'frames' takes 1 argument(s), got 0"},
        MalformedCase{"frames ten", "bad frame count 'ten'"},
        MalformedCase{"frames -1", "bad frame count '-1'"}, MalformedCase{"dt 0", "bad frame time '0'"},
        MalformedCase{"dt nan", "bad frame time 'nan'"},
        MalformedCase{"wait -1", "bad number of seconds '-1'"},
        MalformedCase{"wait 1e30", "bad number of seconds '1e30'"},
        MalformedCase{"slide ProbeScript.slider loud", "bad number 'loud'"},
        MalformedCase{"place 1 2", "'place' takes 3 argument(s), got 2"},
        MalformedCase{"place 1 2 z", "bad number 'z'"},
        // Numbers become floats: one a float cannot hold is malformed, not a crash later.
        MalformedCase{"place 0 1e300 0", "bad number '1e300'"},
        MalformedCase{"slide ProbeScript.slider -1e39", "bad number '-1e39'"},
        MalformedCase{"goto ProbeScript.target 0 0 4e38", "bad number '4e38'"},
        MalformedCase{"dt 1e-50", "bad frame time '1e-50'"},
        MalformedCase{"expect field Probe#x.tag 1", "bad address 'Probe#x.tag'"},
        MalformedCase{"type .input x", "bad address '.input'"},
        MalformedCase{"click ProbeScript.buttons one", "bad element index 'one'"},
        MalformedCase{"goto ProbeScript.target 1 2", "expected an address and an optional offset dx dy dz"},
        MalformedCase{"physics maybe", "expected on or off"},
        MalformedCase{"expect shown ProbeScript.input yes", "expected true or false"},
        MalformedCase{"expect logs many tick", "bad count 'many'"},
        MalformedCase{"press Click", "expected Class.Handler"},
        MalformedCase{"expect static counter 0", "expected Class.Static"},
        MalformedCase{"load", "'load' takes 1 argument(s), got 0"},
        // A line runs at most a million frames: more is a typo that would hang the run.
        MalformedCase{"frames 1000000000",
                      "'frames 1000000000' is 1000000000 frames, more than the 1000000 a line may run"},
        MalformedCase{"wait 1e7", "'wait 1e7' is 600000000 frames, more than the 1000000 a line may run"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return testnames::caseName(info.param.line); });

// A wait is sized at the frame time the lines before it set, so a tiny frame time makes a short wait
// too long to run; the frame time of a later line does not count.
struct WaitCase {
    const char* name;
    const char* source;
    int badLine;  // 0: the file is fine
    const char* message;
};

class WaitLength : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitLength, IsCountedAtTheFrameTimeBeforeIt) {
    const WaitCase& row = GetParam();
    Scenario scenario;
    std::string error;
    EXPECT_EQ(scenario.parse("t.txt", row.source, error), row.badLine == 0) << error;
    if (row.badLine) {
        EXPECT_EQ(error, "t.txt:" + std::to_string(row.badLine) + ": " + row.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaitLength,
    ::testing::Values(WaitCase{"TinyFrameTime", "dt 1e-30\nwait 1000\n", 2,
                               "'wait 1000' is 1e+33 frames, more than the 1000000 a line may run"},
                      WaitCase{"JustTooLong", "dt 0.5\nwait 500000.5\n", 2,
                               "'wait 500000.5' is 1000001 frames, more than the 1000000 a line may run"},
                      WaitCase{"TheLongestWait", "dt 0.5\nwait 500000\n", 0, ""},
                      WaitCase{"FrameTimeAfterTheWait", "wait 1000\ndt 1e-30\nframes 1\n", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace probe
