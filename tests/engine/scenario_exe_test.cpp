// The yingling executable as CI and bug reports run it: exit status 0/1/2, FILE:LINE messages, --log,
// --data against a data root with a broken scene file, --autoplay. The fixture data root holds scenes of
// engine widgets only, so it does not depend on the game's scenes.
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "probe.h"

namespace probe {
namespace {

struct Result {
    int status;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class Executable : public ::testing::Test {
protected:
    void SetUp() override {
        m_root.write("scenes/Start.json", R"({"objects":[
          {"name":"Title","components":[{"type":"Label","text":"萤铃"}]},
          {"name":"Hint","active":false,"components":[{"type":"Label","text":"hidden"}]}]})");
        m_root.write("scenes/Level.json", R"({"objects":[{"name":"Ground"}]})");
        m_root.write("scenes/Broken.json", "{\"objects\": [\n  {\"name\": \"Oops\",,}\n]}");
        m_root.write(
            "scenes/Wrong.json",
            R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Nope"}]}]}]})");
    }

    Result run(const std::string& arguments) {
        const std::string out = m_root.path() + "/run.stdout", err = m_root.path() + "/run.stderr";
        const std::string command =
            quoted(YINGLING_EXE) + " " + arguments + " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }
    // Writes a scenario and runs it against the fixture data root.
    Result scenario(const std::string& name, const std::string& text, const std::string& extra = "") {
        m_root.write(name, text);
        return run("--scenario " + quoted(path(name)) + " --data " + quoted(m_root.path()) + " " + extra);
    }
    std::string path(const std::string& name) const { return m_root.path() + "/" + name; }

    TempDir m_root;
};

TEST_F(Executable, PassingScenarioExitsZero) {
    const Result r = scenario("pass.txt",
                              "# from the title\nframes 2\nexpect scene Start\nexpect field Label.text 萤铃\n"
                              "expect field Label#1.text hidden\nload Level\nexpect scene Level\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Executable, FailedExpectationExitsOneWithFileLineExpectedGot) {
    const Result r = scenario("fail.txt", "frames 1\n\nexpect scene Level\nframes 1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path("fail.txt") + ":3: expected scene Level, got Start\n"), std::string::npos)
        << r.err;
}

// The whole file is checked first: a malformed line exits 2 and nothing runs, not even the launch.
TEST_F(Executable, MalformedLineExitsTwoBeforeRunning) {
    const std::string log = path("engine.log");
    const Result r = scenario("bad.txt", "frames 1\nload Level\nexpect frames 3\n", "--log " + quoted(log));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(path("bad.txt") + ":3: unknown command 'expect frames'"), std::string::npos)
        << r.err;
    EXPECT_EQ(slurp(log), "");
}

// A broken scene file: one error line naming the file and the JSON path; the game goes on in the old scene.
TEST_F(Executable, BrokenSceneFileKeepsTheOldScene) {
    const std::string log = path("engine.log");
    const Result r =
        scenario("broken.txt",
                 "frames 1\nload Broken\nexpect scene Start\nload Wrong\nframes 5\n"
                 "expect scene Start\nexpect field Label.text 萤铃\nload Level\nexpect scene Level\n",
                 "--log " + quoted(log));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string written = slurp(log);
    std::vector<std::string> errors;
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[error] ", 0) == 0) errors.push_back(line);
    ASSERT_EQ(errors.size(), 2u) << written;
    EXPECT_NE(errors[0].find(m_root.path() + "/scenes/Broken.json: $: invalid JSON at line 2, column 19"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find(m_root.path() + "/scenes/Wrong.json: objects[0].children[0].components[0].type: "
                                             "unknown component 'Nope'"),
              std::string::npos)
        << errors[1];
    EXPECT_EQ(r.err.find("invalid JSON"), std::string::npos);  // with --log the log goes only to the file
}

// The game's own data, copied with two of its scene files broken: the title runs, the loads are refused
// with the copy's file and JSON path, and the game stays on the title.
TEST_F(Executable, CopyOfTheGameDataWithBrokenSceneFiles) {
    namespace fs = std::filesystem;
    const fs::path source = YINGLING_SOURCE_DIR;
    fs::create_directories(fs::path(m_root.path()) / "game");
    for (const char* dir : {"scenes", "shaders", "assets"})
        fs::copy(source / dir, fs::path(m_root.path()) / "game" / dir, fs::copy_options::recursive);
    const std::string game = m_root.path() + "/game";
    const std::string main = slurp(game + "/scenes/Main.json");
    m_root.write("game/scenes/Main.json", main.substr(0, main.size() / 2));
    std::string main1 = slurp(game + "/scenes/Main1.json");
    ASSERT_NE(main1.find("\"objects\""), std::string::npos);
    main1.replace(main1.find("\"objects\""), 9, "\"objectz\"");
    m_root.write("game/scenes/Main1.json", main1);
    m_root.write("broken.txt", "frames 1\nload Main\nexpect scene Start\nload Main1\nexpect scene Start\n");
    const std::string log = path("engine.log");
    const Result r =
        run("--scenario " + quoted(path("broken.txt")) + " --data " + quoted(game) + " --log " + quoted(log));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> refusals;
    std::istringstream lines(slurp(log));
    for (std::string line; std::getline(lines, line);)
        if (line.find(game + "/scenes/Main") != std::string::npos) refusals.push_back(line);
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_NE(refusals[0].find(game + "/scenes/Main.json: $: invalid JSON at line "), std::string::npos)
        << refusals[0];
    EXPECT_NE(refusals[1].find(game + "/scenes/Main1.json: objectz: unknown key"), std::string::npos)
        << refusals[1];
}

// Without --log the engine log goes to stderr.
TEST_F(Executable, LogGoesToStderrWithoutLogOption) {
    const Result r = scenario("stderr.txt", "load Nowhere\nexpect scene Start\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("'Nowhere'"), std::string::npos) << r.err;
}

TEST_F(Executable, AutoplayPrintsTheStepsOfThePlaythrough) {
    m_root.write("scenarios/playthrough.txt", "step Title\nframes 2\nstep The end\n");
    const Result r = run("--autoplay --data " + quoted(m_root.path()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "step 1: Title\nstep 2: The end\n" + path("scenarios/playthrough.txt") +
                         ": passed: 3 lines run, 2 frames, 0.03 s of game time\n");
}

// A passing run ends with one line of what it did; at dt 0.5 the game clock is plain to add up.
TEST_F(Executable, PassingScenarioEndsWithOneLineOfFigures) {
    const Result r = scenario("figures.txt", "dt 0.5\nframes 3\nwait 1\nexpect scene Start\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, path("figures.txt") + ": passed: 4 lines run, 5 frames, 2.50 s of game time\n");
}

TEST_F(Executable, HelpPrintsTheUsageAndExitsZero) {
    for (const char* option : {"--help", "-h"}) {
        const Result r = run(option);
        EXPECT_EQ(r.status, 0) << option << ": " << r.err;
        EXPECT_EQ(r.out.rfind("usage: yingling ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--screenshots DIR"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// A copy of the game's data root, to break one part of it.
std::string copyOfTheGameData(const TempDir& root) {
    namespace fs = std::filesystem;
    const fs::path game = fs::path(root.path()) / "game";
    fs::create_directories(game);
    for (const char* dir : {"scenes", "shaders", "assets"})
        fs::copy(fs::path(YINGLING_SOURCE_DIR) / dir, game / dir, fs::copy_options::recursive);
    return game.string();
}

// A run that did nothing, or wrote nothing, does not pass.
struct UnrunCase {
    const char* name;
    const char* arguments;  // ROOT is the fixture's data root, GAME a copy of the game's own
    int status;
    const char* message;  // in stderr; ROOT and GAME as above
};

class UnrunScenario : public Executable, public ::testing::WithParamInterface<UnrunCase> {};

TEST_P(UnrunScenario, ExitsWithAReason) {
    const UnrunCase& row = GetParam();
    m_root.write("frames.txt", "frames 1\n");
    m_root.write("shot.txt", "frames 1\nscreenshot /dev/full\n");
    m_root.write("picture.txt", "frames 1\nscreenshot " + path("picture.png") + "\n");
    std::filesystem::create_directories(path("folder.txt"));
    std::string arguments = row.arguments, message = row.message;
    std::string game;
    if (arguments.find("GAME") != std::string::npos) game = copyOfTheGameData(m_root);
    auto expand = [&](std::string& text) {
        for (const char* name : {"ROOT", "GAME"})
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, 4, name[0] == 'R' ? m_root.path() : game);
    };
    expand(arguments);
    expand(message);
    if (const char* broken = std::strchr(row.name, '_'))
        std::filesystem::remove(game + "/shaders/" + (broken + 1));
    const Result r = run(arguments);
    if (r.status == 3) GTEST_SKIP() << "no GPU context: " << r.err;
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnrunScenario,
    ::testing::Values(
        UnrunCase{"ScenarioIsADirectory", "--scenario ROOT/folder.txt --data ROOT", 2,
                  "yingling: cannot read the scenario ROOT/folder.txt: is a directory"},
        UnrunCase{"ScenarioIsMissing", "--scenario ROOT/none.txt --data ROOT", 2,
                  "yingling: cannot read the scenario ROOT/none.txt: No such file or directory"},
        UnrunCase{"DataRootIsMissing", "--scenario ROOT/frames.txt --data ROOT/nowhere", 2,
                  "yingling: --data ROOT/nowhere: no such directory"},
        UnrunCase{"DataRootIsAFile", "--scenario ROOT/frames.txt --data ROOT/frames.txt", 2,
                  "yingling: --data ROOT/frames.txt: not a directory"},
        UnrunCase{"DataRootHasNoScenes", "--scenario ROOT/frames.txt --data ROOT/folder.txt", 2,
                  "no scenes/ folder in it"},
        UnrunCase{"ScreenshotOnAFullDisk", "--scenario ROOT/shot.txt --data GAME --render", 1,
                  "ROOT/shot.txt:2: expected a picture written to /dev/full, got a failure"},
        UnrunCase{
            "Missing_final_encode.shader", "--scenario ROOT/picture.txt --data GAME --render", 1,
            "ROOT/picture.txt:2: expected a picture written to ROOT/picture.png, got none: the engine's "
            "shaders Hidden/FinalEncode could not be built (see the log)"},
        UnrunCase{"Missing_blit.shader", "--scenario ROOT/picture.txt --data GAME --render", 1,
                  "got none: the engine's shaders Hidden/BlitCopy could not be built"},
        UnrunCase{"Missing_include/engine.glsl", "--scenario ROOT/picture.txt --data GAME --render", 1,
                  "got none: the engine's shaders Hidden/FinalEncode, Hidden/BlitCopy could not be built"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The first scene that does not load says why, not only that it did not.
TEST_F(Executable, ABootFailureSaysWhy) {
    std::filesystem::remove(path("scenes/Start.json"));
    m_root.write("frames.txt", "frames 1\n");
    const Result r = run("--scenario " + quoted(path("frames.txt")) + " --data " + quoted(m_root.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("yingling: the game cannot start, so " + path("frames.txt") +
                         " does not run: Scene 'Start' couldn't be loaded: " + m_root.path() +
                         "/scenes/Start.json: No such file or directory\n"),
              std::string::npos)
        << r.err;
}

// A data root that holds only the game's data plays the story of the tree the program was built from.
TEST_F(Executable, AutoplayOfADataRootWithoutScenariosPlaysTheBuiltInStory) {
    const std::string game = copyOfTheGameData(m_root);
    const Result r = run("--autoplay --data " + quoted(game));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("step 1: "), std::string::npos) << r.out;
}

// One fault in every frame: stderr has its line once and then the count, not a line a frame.
TEST_F(Executable, AFaultInEveryFrameIsWrittenOnceWithItsCount) {
    m_root.write("scenes/Start.json", R"({"objects":[{"name":"A","components":[{"type":"Cheat"}]}]})");
    m_root.write("frames.txt", "frames 1000\n");
    const Result r = run("--scenario " + quoted(path("frames.txt")) + " --data " + quoted(m_root.path()));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);)
        if (line.find("CheatInput") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[1], "[error] (repeated 999 more times) " + lines[0].substr(8));
}

TEST_F(Executable, BadCommandLineExitsTwo) {
    EXPECT_EQ(run("--frobnicate").status, 2);
    EXPECT_EQ(run("--scenario").status, 2);
    EXPECT_EQ(run("--scenario " + quoted(path("missing.txt"))).status, 2);
}

}  // namespace
}  // namespace probe
