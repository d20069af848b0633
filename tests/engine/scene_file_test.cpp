// Scene files that must be refused: one "FILE: JSON-PATH: reason" error line, and the game stays in the
// scene it was in. Hostile inputs (truncated, huge, deep) are refused the same way, never a crash.
#include <filesystem>
#include <string>

#include "engine/core/services.h"
#include "engine/io/scene_loader.h"
#include "probe.h"

namespace probe {
namespace {

// Gives the scene loader texts and names it must refuse, then checks the error it logs and what it
// leaves in place. The first table writes each text to disk and lets a running script request it,
// which covers the path from request to refusal; the second asks for scenes by name with no game
// launched. Most of the remaining tests pass text straight to fromText, where the file name is
// only a label for messages. Where errors are counted, a log mark is taken before the load and
// only lines after it are read. kStart is the scene a launched game stands in while another one is
// refused.
constexpr const char* kStart =
    R"({"objects":[{"name":"Keeper","components":[{"type":"ProbeScript","tag":"keeper"}]}]})";

// One row is one test: the text goes to disk as Broken.json, and the one error must hold both the
// JSON path and the reason.
struct RefusalCase {
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    const char* json;
    const char* jsonPath;  // as the message gives it
    const char* reason;    // a part of the reason
};

// Each row gets a fresh fixture, so every refusal starts from a newly written Start scene.
class SceneFileRefusal : public EngineTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        writeScene("Start", kStart);
    }
};

// Requested the way a script requests it; checked whole before anything replaces the current scene.
TEST_P(SceneFileRefusal, RefusedWithFileAndJsonPathAndTheSceneStays) {
    const RefusalCase& row = GetParam();
    // Broken is on disk before the launch but is not read until it is requested, so a bad text
    // does not stop the launch.
    writeScene("Broken", row.json);
    ASSERT_TRUE(launch());
    // Kept for a pointer comparison later: a Start scene that was torn down and built again would
    // still have the right name.
    engine::Scene* before = &scene();
    // The frame check limits the request to the first frame. The second frame then runs without a
    // load and shows whether the game simply carries on.
    hooks()["keeper"].update = [](ProbeScript&) {
        if (engine::Time::frameCount() == 1) engine::SceneManager::loadScene("Broken");
    };
    // Taken after the launch, so that only what the refused load logs is counted.
    const std::size_t mark = logMark();
    // A requested load is carried out at the end of the frame, so this one call covers both the
    // request and the refusal.
    frames(1);
    const auto errors = errorsSince(mark);
    // An assertion rather than an expectation, because errors[0] below must exist.
    ASSERT_EQ(errors.size(), 1u);
    const std::string& line = errors[0];
    // InvalidJson has line breaks in its text, so a message quoting that text raw would fail here.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // The closing ": " pins the end of the JSON path. An error at objects[0].position[1] does not
    // match a row that expects objects[0].position.
    const std::string prefix = m_root.path() + "/scenes/Broken.json: " + row.jsonPath + ": ";
    EXPECT_NE(line.find(prefix), std::string::npos) << line << "\nexpected: " << prefix;
    EXPECT_NE(line.find(row.reason), std::string::npos) << line;
    // The limit covers the whole line, including the root directory's path, so the message has to
    // stay short whatever the file holds.
    EXPECT_LT(line.size(), 400u);
    EXPECT_EQ(&scene(), before);
    EXPECT_EQ(scene().name(), "Start");
    frames(1);
    // One update per frame over two frames gives 2: the keeper neither missed the frame of the
    // refusal nor stopped after it.
    EXPECT_EQ(count("keeper.update"), 2u);
    EXPECT_EQ(count("keeper.onDestroy"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneFileRefusal,
    ::testing::Values(
        RefusalCase{"InvalidJson", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "$",
                    "invalid JSON at line 2, column 16"},
        RefusalCase{
            "UnknownComponent",
            R"({"objects":[{"name":"A","components":[{"type":"ProbeScript"},{"type":"NoSuchThing"}]}]})",
            "objects[0].components[1].type", "unknown component 'NoSuchThing'"},
        RefusalCase{"UnknownField",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","colour":1}]}]})",
                    "objects[0].components[0].colour", "unknown field 'colour' of ProbeScript"},
        RefusalCase{"WrongTypeInt",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","count":"three"}]}]})",
                    "objects[0].components[0].count", "expected an integer"},
        RefusalCase{"WrongTypeFraction",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","count":1.5}]}]})",
                    "objects[0].components[0].count", "expected an integer"},
        RefusalCase{"IntegerOutOfRange",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","count":4294967296}]}]})",
                    "objects[0].components[0].count", "out of range"},
        RefusalCase{"HugeNumberForAnInteger",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","count":1e300}]}]})",
                    "objects[0].components[0].count", "out of range"},
        RefusalCase{"HugeNumberForAFloat",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","speed":1e300}]}]})",
                    "objects[0].components[0].speed", "out of range"},
        RefusalCase{
            "HugeNumberInAVector",
            R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","offset":[1,-1e300,3]}]}]})",
            "objects[0].components[0].offset[1]", "out of range"},
        RefusalCase{"HugeNumberInAPosition", R"({"objects":[{"name":"A","position":[0,1e39,0]}]})",
                    "objects[0].position[1]", "expected a number a float can hold"},
        RefusalCase{"AboveAMaximum",
                    R"({"objects":[{"name":"A","components":[{"type":"Slider","value":1.5}]}]})",
                    "objects[0].components[0].value", "value 1.5 is above the maximum 1"},
        RefusalCase{"WrongTypeBool",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","flag":1}]}]})",
                    "objects[0].components[0].flag", "expected true or false"},
        RefusalCase{"WrongTypeVector",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","offset":[1,"2",3]}]}]})",
                    "objects[0].components[0].offset[1]", "expected a number"},
        RefusalCase{"WrongTypeListElement",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","buttons":[null,5]}]}]})",
                    "objects[0].components[0].buttons[1]", "expected an object path or null"},
        RefusalCase{"WrongTypeTransform", R"({"objects":[{"name":"A","position":[0,0]}]})",
                    "objects[0].position", "expected an array of 3 numbers"},
        RefusalCase{"UnknownHandler", R"({"objects":[
            {"name":"A","components":[{"type":"ProbeScript"}]},
            {"name":"B","components":[{"type":"Button","onClick":[
              {"target":"A","component":"ProbeScript","handler":"Click"},
              {"target":"A","component":"ProbeScript","handler":"Ping"}]}]}]})",
                    "objects[1].components[0].onClick[1].handler", "unknown handler 'Ping' of ProbeScript"},
        RefusalCase{"HandlerOnAMissingComponent", R"({"objects":[
            {"name":"A"},
            {"name":"B","components":[{"type":"Button","onClick":[
              {"target":"A","component":"ProbeScript","handler":"Click"}]}]}]})",
                    "objects[1].components[0].onClick[0].component", "object 'A' has no ProbeScript"},
        RefusalCase{"PathToNothing", R"({"objects":[
            {"name":"A","children":[{"name":"Kid"}]},
            {"name":"B","children":[{"name":"C","components":[{"type":"ProbeScript","target":"A/Kit"}]}]}]})",
                    "objects[1].children[0].components[0].target", "no object at path 'A/Kit'"},
        RefusalCase{"PathToAnObjectWithoutTheComponent", R"({"objects":[
            {"name":"A","components":[{"type":"ProbeScript","label":"A"}]}]})",
                    "objects[0].components[0].label", "object 'A' has no Label"},
        RefusalCase{"DuplicateSiblingsOnAPath", R"({"objects":[
            {"name":"Canvas","children":[{"name":"Twin"},{"name":"Twin"}]},
            {"name":"B","components":[{"type":"ProbeScript","target":"Canvas/Twin"}]}]})",
                    "objects[1].components[0].target", "ambiguous"},
        RefusalCase{"BelowMinimum",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","speed":-0.5}]}]})",
                    "objects[0].components[0].speed", "below the minimum 0"},
        RefusalCase{"BelowMinimumInt",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","count":-1}]}]})",
                    "objects[0].components[0].count", "below the minimum 0"},
        RefusalCase{"UnknownObjectKey", R"({"objects":[{"name":"A","activ":false}]})", "objects[0].activ",
                    "unknown key"},
        RefusalCase{"EmptyFile", "", "$", "invalid JSON"},
        RefusalCase{"NotUtf8", "{\"objects\":[{\"name\":\"\xff\"}]}", "$", "invalid JSON"},
        RefusalCase{"DuplicateKey",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","count":1,"count":2}]}]})",
                    "objects[0].components[0].count", "duplicate key 'count'"},
        RefusalCase{"DuplicateObjectKey", R"({"objects":[{"name":"A","name":"B"}]})", "objects[0].name",
                    "duplicate key 'name'"},
        RefusalCase{
            "NumberNoDoubleHolds",
            "{\"objects\":[{\"name\":\"A\",\n\"components\":[{\"type\":\"ProbeScript\",\"speed\":1e400}]}]}",
            "objects[0].components[0].speed", "number 1e400 at line 2, column"},
        RefusalCase{"NumberNoDoubleHoldsInAnArray", R"({"objects":[{"name":"A","position":[0,-1e400,0]}]})",
                    "objects[0].position[1]", "out of range"},
        RefusalCase{"KeyWithANul",
                    R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","a\u0000b":1}]}]})",
                    "objects[0].components[0].a\\u0000b", "unknown field 'a\\u0000b' of ProbeScript"},
        RefusalCase{"LightTypeNotListed",
                    R"({"objects":[{"name":"A","components":[{"type":"Light","lightType":7}]}]})",
                    "objects[0].components[0].lightType", "value 7 is not one of 0, 1, 2, 3, 4"},
        RefusalCase{"ClearFlagsNotListed",
                    R"({"objects":[{"name":"A","components":[{"type":"Camera","clearFlags":99}]}]})",
                    "objects[0].components[0].clearFlags", "value 99 is not one of 1, 2, 3, 4"},
        RefusalCase{"NestedObjectPath",
                    R"({"objects":[{"name":"A","children":[{"name":"B","children":[{"name":"C","components":[
                      {"type":"ProbeScript","tag":7}]}]}]}]})",
                    "objects[0].children[0].children[0].components[0].tag", "expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same names among siblings are fine as long as no path has to pick one of them.
TEST(SceneFile, DuplicateSiblingsNoPathNeedsAreAccepted) {
    // Parsed from memory, so this test needs neither the fixture nor a file on disk. Names repeat
    // at both levels: two Rows at the top and two Cells under the first.
    auto scene = engine::SceneLoader::fromText(
        "T", R"({"objects":[{"name":"Row","children":[{"name":"Cell"},{"name":"Cell"}]},{"name":"Row"}]})",
        "t.json");
    ASSERT_NE(scene, nullptr);
    // Two Rows and two Cells make 4, so objects() counts children as well as top-level objects,
    // and no duplicate was merged or dropped.
    EXPECT_EQ(scene->objects().size(), 4u);
}

// A scene that cannot be read names its file and why; only a name that is no scene name at all gets the
// game's own answer.
struct UnreadableCase {
    const char* name;
    const char* scene;
    bool makeDirectory;  // scenes/<scene>.json is a directory
    const char* expected;
};

// These tests call the loader directly and launch nothing, so they check the message and the null
// result, not what a running game does.
class UnreadableScene : public EngineTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableScene, TheMessageNamesThePathAndTheReason) {
    const UnreadableCase& row = GetParam();
    // The path then exists but cannot be read as a file, which must give a different reason from a
    // missing one. Missing parent directories are created too.
    if (row.makeDirectory)
        std::filesystem::create_directories(m_root.path() + "/scenes/" + row.scene + ".json");
    const std::size_t mark = logMark();
    EXPECT_EQ(engine::SceneLoader::byName(row.scene), nullptr);
    const auto errors = errorsSince(mark);
    ASSERT_EQ(errors.size(), 1u);
    std::string expected = row.expected;
    // The root directory is known only at run time, so rows write ROOT in its place. The row
    // without a path has no ROOT and is compared as it stands.
    if (const size_t root = expected.find("ROOT"); root != std::string::npos)
        expected.replace(root, 4, m_root.path());
    EXPECT_EQ(errors[0], expected);
}

// Level3 is a usable name with no file behind it, so the system's reason is reported. "../Start"
// would step out of the scenes directory; it is turned down as a name, and its message gives no
// path.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableScene,
    ::testing::Values(
        UnreadableCase{
            "Missing", "Level3", false,
            "Scene 'Level3' couldn't be loaded: ROOT/scenes/Level3.json: No such file or directory"},
        UnreadableCase{"Directory", "Hall", true,
                       "Scene 'Hall' couldn't be loaded: ROOT/scenes/Hall.json: is a directory"},
        UnreadableCase{"NotASceneName", "../Start", false,
                       "Scene '../Start' couldn't be loaded because it is not one of the game's scenes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Loads texts straight from memory. The helpers check the form of the refusal, so a test only
// supplies the text and the expected reason.
class HostileFiles : public EngineTest {
protected:
    // Loads `text` as a scene; returns the error lines it logged. The load must fail.
    std::vector<std::string> refuse(const std::string& text) {
        const std::size_t mark = logMark();
        // EXPECT is needed because the function returns a value; GoogleTest's ASSERT macros work
        // only in functions returning void.
        EXPECT_EQ(engine::SceneLoader::fromText("Hostile", text, "scenes/Hostile.json"), nullptr);
        return errorsSince(mark);
    }
    void expectCleanRefusal(const std::string& text, const char* reason) {
        const auto errors = refuse(text);
        // On failure this leaves only the helper, not the calling test, so a caller's loop goes on
        // to its next text.
        ASSERT_EQ(errors.size(), 1u);
        // The printed part is cut to 300 characters, so a message that did echo a huge input would
        // not flood the test output.
        EXPECT_NE(errors[0].find("Hostile.json: "), std::string::npos) << errors[0].substr(0, 300);
        EXPECT_NE(errors[0].find(reason), std::string::npos) << errors[0].substr(0, 300);
        // With a megabyte of input, this bound fails if the message repeats the offending text in
        // full.
        EXPECT_LT(errors[0].size(), 2000u) << errors[0].substr(0, 1000);
    }
};

// Every prefix of a valid file is refused with one error line.
TEST_F(HostileFiles, TruncatedFilesAreRefused) {
    // Uses nested objects, arrays, a reference to a child and a null list entry, so the cuts fall
    // inside many kinds of token.
    const std::string valid = R"({"objects":[{"name":"A","position":[1,2,3],"components":[
      {"type":"ProbeScript","tag":"x","count":3,"target":"A/B","buttons":[null]}],
      "children":[{"name":"B","active":false}]}]})";
    // Shows that the full text loads; otherwise the refusals below could have a cause other than
    // the cut.
    ASSERT_NE(engine::SceneLoader::fromText("Valid", valid, "valid.json"), nullptr);
    // Runs from the empty text up to all but the last byte. That last byte closes the outermost
    // object, so every shorter piece is incomplete JSON.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE(valid.substr(0, length));
        expectCleanRefusal(valid.substr(0, length), "invalid JSON");
    }
}

// The position is given once, then what the parser found there.
TEST_F(HostileFiles, InvalidJsonGivesItsPositionOnce) {
    const auto errors = refuse("{\"objects\": [\n  {\"name\": \"A\",}\n]}");
    ASSERT_EQ(errors.size(), 1u);
    const std::string& line = errors[0];
    EXPECT_NE(line.find("invalid JSON at line 2, column 16: syntax error"), std::string::npos) << line;
    // Searches again from just past the first "column". A parser message carrying its own position
    // would put a second one in the line.
    EXPECT_EQ(line.find("column", line.find("column") + 1), std::string::npos) << line;
}

TEST_F(HostileFiles, MegabyteStringsAreRefused) {
    // 1 << 20 is 1,048,576 characters. The same string is tried as a field value, an object name
    // and a field key.
    const std::string huge(1 << 20, 'x');
    expectCleanRefusal(
        R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","tag":")" + huge + R"("}]}]})",
        "longer than");
    expectCleanRefusal(R"({"objects":[{"name":")" + huge + R"("}]})", "longer than");
    // This key is also no field of ProbeScript, but the length must be the reason given, and the
    // only one.
    expectCleanRefusal(
        R"({"objects":[{"name":"A","components":[{"type":"ProbeScript",")" + huge + R"(":1}]}]})",
        "longer than");
}

TEST_F(HostileFiles, DeepNestingIsRefused) {
    constexpr int kDepth = 10000;
    std::string arrays = R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","offset":)";
    // The brackets are balanced, so the text is valid JSON and only its depth can make the parse
    // fail. The value is also wrong for offset, yet depth must be what is reported.
    arrays += std::string(kDepth, '[') + std::string(kDepth, ']') + "}]}]}";
    expectCleanRefusal(arrays, "nesting deeper than");

    // "a" is no key of a scene file, so the depth limit has to act before keys are checked.
    std::string objects;
    for (int i = 0; i < kDepth; ++i) objects += R"({"a":)";
    objects += "1" + std::string(kDepth, '}');
    expectCleanRefusal(objects, "nesting deeper than");

    // A deep object hierarchy: every level is a child object.
    std::string children = R"({"objects":[)";
    // Each level adds an object and its children array, so the JSON nests twice as deep as the
    // hierarchy.
    for (int i = 0; i < kDepth; ++i) children += R"({"name":"n","children":[)";
    for (int i = 0; i < kDepth; ++i) children += "]}";
    children += "]}";
    expectCleanRefusal(children, "nesting deeper than");

    // Within the JSON limit, but deeper than any scene's hierarchy may be.
    std::string hierarchy = R"({"objects":[)";
    // 100 levels make 200 nested objects and arrays, plus the root object and its list: 202. That
    // passes the JSON limit, so the separate limit on the hierarchy has to catch it.
    for (int i = 0; i < 100; ++i) hierarchy += R"({"name":"n","children":[)";
    for (int i = 0; i < 100; ++i) hierarchy += "]}";
    hierarchy += "]}";
    // "nested" here and "nesting" above are different messages, which tells the two limits apart.
    expectCleanRefusal(hierarchy, "nested deeper than");

    // Unclosed, ten thousand deep.
    expectCleanRefusal(std::string(kDepth, '['), "nesting deeper than");
}

// A texture file that is no picture: one line, with the image reader's reason in it, not a line of its own.
TEST_F(HostileFiles, ATextureThatIsNoPictureIsRefusedInOneLine) {
    // The file exists and can be opened, so the failure has to come from decoding it and not from
    // a missing path.
    m_root.write("assets/noise.png", "not a picture");
    const auto errors =
        refuse(R"({"objects":[{"name":"A","components":[{"type":"VolumetricFog","m_Noise":"noise.png"}]}]})");
    ASSERT_EQ(errors.size(), 1u);
    // The expected text stops after "cannot be read: ", leaving the image reader's own wording
    // open. The scene names only noise.png; the message gives the full path under assets.
    EXPECT_NE(errors[0].find("objects[0].components[0].m_Noise: texture " + m_root.path() +
                             "/assets/noise.png cannot be read: "),
              std::string::npos)
        << errors[0];
}

// A refused file creates nothing: no component of it wakes, and no error of the build leaks as a callback.
TEST_F(HostileFiles, ARefusedFileWakesNothing) {
    writeScene("Start", kStart);
    ASSERT_TRUE(launch());
    // The valid object comes first on purpose: a loader that built objects as it read them would
    // have woken "half" before reaching the unknown type in B.
    writeScene("Half", R"({"objects":[{"name":"A","components":[{"type":"ProbeScript","tag":"half"}]},
                                      {"name":"B","components":[{"type":"Nope"}]}]})");
    // Requested on the engine itself, with no script involved; the load is carried out during the
    // frame that follows.
    engine().requestLoad("Half");
    frames(1);
    EXPECT_EQ(scene().name(), "Start");
    EXPECT_EQ(count("half.awake"), 0u);
    // Also rules out building A and then tearing it down when B fails.
    EXPECT_EQ(count("half.onDestroy"), 0u);
}

}  // namespace
}  // namespace probe
