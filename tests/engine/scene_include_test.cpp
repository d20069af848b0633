// Scene files that include objects written once in a file of their own under scenes/, with what is the
// scene's own laid over them; and includes that must be refused with the file and JSON path at fault.
#include <filesystem>
#include <string>

#include "engine/core/transform.h"
#include "engine/io/scene_loader.h"
#include "probe.h"

namespace probe {
namespace {

// Tests write small JSON files under a data root, load the scene "Level" from them, then check
// either the objects built or the one error line logged. The fixture puts this rig at
// scenes/prefabs/Rig.json before each test, and includes name it relative to scenes/. Its target
// names an object outside the rig, so a scene that is to load with it must have a "Keeper" of its
// own. Refusal tests take a log mark before loading, so that earlier lines are not counted.
constexpr const char* kRig = R"({"name":"Rig","position":[1,2,3],
  "components":[{"type":"ProbeScript","tag":"rig","count":4,"speed":0.5,"target":"Keeper"}],
  "children":[
    {"name":"Eye","position":[0,1,0],"components":[{"type":"ProbeScript","tag":"eye","count":1}]},
    {"name":"Lamp","children":[{"name":"Bulb","components":[{"type":"ProbeScript","tag":"bulb"}]}]}]})";

class SceneInclude : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_root.write("scenes/prefabs/Rig.json", kRig);
    }
    // The scene name fixed here is why refusals of the scene's own text name scenes/Level.json. A
    // refused scene comes back as null; otherwise the caller owns it and must keep it alive while
    // using references from probeAt.
    std::unique_ptr<engine::Scene> load(const std::string& json) {
        writeScene("Level", json);
        return engine::SceneLoader::byName("Level");
    }
    // The path joins object names from the root with slashes, so "Rig/Eye" and "Second/Eye" tell
    // apart two objects built from the same file.
    static ProbeScript& probeAt(engine::Scene& scene, const std::string& path) {
        engine::GameObject* object = scene.find(path);
        EXPECT_NE(object, nullptr) << path;
        ProbeScript* script = object ? object->getComponent<ProbeScript>() : nullptr;
        EXPECT_NE(script, nullptr) << path;
        return *script;
    }
};

// One file is included twice, bare and then with changes, so anything laid over "Second" that
// leaked into the shared source or its sibling could show in "Rig".
TEST_F(SceneInclude, TheIncludedObjectTakesWhatTheSceneLaysOverIt) {
    // Components are matched by type and children by name: ProbeScript, Eye, Lamp and Bulb merge
    // with the file's, while Label and Extra match nothing and are added.
    auto scene = load(R"({"objects":[
      {"name":"Keeper"},
      {"include":"prefabs/Rig.json"},
      {"include":"prefabs/Rig.json","name":"Second","position":[7,8,9],
       "components":[{"type":"ProbeScript","count":9},{"type":"Label","text":"added"}],
       "children":[
         {"name":"Eye","active":false,"components":[{"type":"ProbeScript","tag":"second eye","other":"Rig"}]},
         {"name":"Lamp","children":[{"name":"Bulb","components":[{"type":"ProbeScript","speed":2}]}]},
         {"name":"Extra","components":[{"type":"ProbeScript","tag":"extra"}]}]}]})");
    ASSERT_NE(scene, nullptr);

    // As written once: the first include is the file's object unchanged.
    const ProbeScript& rig = probeAt(*scene, "Rig");
    EXPECT_EQ(rig.gameObject().transform().localPosition(), engine::Vector3(1, 2, 3));
    EXPECT_EQ(rig.count, 4);
    // "Keeper" is not in Rig.json; the reference is resolved among the objects of the including
    // scene.
    EXPECT_EQ(rig.target.get(), scene->find("Keeper"));
    EXPECT_EQ(probeAt(*scene, "Rig/Eye").tag, "eye");

    // Laid over: the scene's values win, the file's others stay, and nothing is doubled.
    engine::GameObject* second = scene->find("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->transform().localPosition(), engine::Vector3(7, 8, 9));
    const ProbeScript& secondRig = probeAt(*scene, "Second");
    EXPECT_EQ(secondRig.count, 9);
    EXPECT_EQ(secondRig.speed, 0.5f);
    EXPECT_EQ(secondRig.tag, "rig");
    // Had the laid-over ProbeScript been appended instead of merged, there would be four.
    EXPECT_EQ(second->components().size(), 3u);  // Transform, ProbeScript, the added Label
    ASSERT_NE(second->getComponent<engine::Label>(), nullptr);
    EXPECT_EQ(second->getComponent<engine::Label>()->text, "added");

    const ProbeScript& eye = probeAt(*scene, "Second/Eye");
    EXPECT_EQ(eye.tag, "second eye");
    // The scene gives Eye only a new tag and a reference, so the count of 1 still comes from the
    // file.
    EXPECT_EQ(eye.count, 1);
    // "Rig" means the first include here, not Eye's own root: that root has the same name in the
    // file but is "Second" in this scene.
    EXPECT_EQ(eye.other.get(), &rig);
    EXPECT_FALSE(eye.gameObject().activeSelf());
    EXPECT_EQ(eye.gameObject().transform().localPosition(), engine::Vector3(0, 1, 0));
    // Lamp carries no change itself; it is only the step by which the overlay reaches Bulb, two
    // levels down.
    EXPECT_EQ(probeAt(*scene, "Second/Lamp/Bulb").speed, 2.0f);
    EXPECT_EQ(probeAt(*scene, "Second/Lamp/Bulb").tag, "bulb");
    EXPECT_EQ(probeAt(*scene, "Second/Extra").tag, "extra");
    // Nested objects count too: 1 + 4 + 4 + 1. A child doubled by the overlay would push this past
    // 10.
    EXPECT_EQ(scene->objects().size(), 10u);  // Keeper, two rigs of four, Extra
}

// An included file may include another; the same file twice on one branch is a cycle only when nested.
TEST_F(SceneInclude, IncludesNestAndRepeat) {
    // The new names keep the two copies apart, so the outer scene can address just one of them.
    m_root.write("scenes/prefabs/Pair.json", R"({"name":"Pair","children":[
      {"include":"prefabs/Rig.json","name":"Left"},{"include":"prefabs/Rig.json","name":"Right"}]})");
    // The overlay passes through two files: it finds "Right" by the name Pair.json gave it, then
    // Eye inside Rig.json. Left's Eye keeps its count of 1 while Right's becomes 5.
    auto scene = load(R"({"objects":[{"name":"Keeper"},{"include":"prefabs/Pair.json",
      "children":[{"name":"Right","children":[{"name":"Eye","components":[{"type":"ProbeScript","count":5}]}]}]}]})");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(probeAt(*scene, "Pair/Left/Eye").count, 1);
    EXPECT_EQ(probeAt(*scene, "Pair/Right/Eye").count, 5);
    EXPECT_EQ(probeAt(*scene, "Pair/Right").target.get(), scene->find("Keeper"));
}

// One refusal to provoke and the parts of its message. The name becomes the test's suffix, so it
// must be unique and use only characters GoogleTest accepts.
struct IncludeRefusal {
    const char* name;
    const char* json;      // the scene "Level"
    const char* file;      // the file the message names, under the data root
    // Paths in the scene start at "objects[i]"; those in an included file start at "$", its root
    // object.
    const char* jsonPath;  // as the message gives it
    const char* reason;    // a part of the reason
};

// A path in an included file resolves in the scene that includes it: refused there, the line names the
// scene and its include before the included file's own JSON path.
TEST_F(SceneInclude, AReferenceTheSceneLacksNamesTheIncludeThatBroughtItIn) {
    m_root.write("scenes/prefabs/Aimed.json",
                 R"({"name":"Aimed","components":[{"type":"ProbeScript","target":"Wind"}]})");
    // The mark precedes both loads, so the single error expected below also shows that the good
    // load logged none.
    const std::size_t mark = logMark();
    // With "Wind" present the same include loads, which leaves the missing object as the only
    // cause of the refusal that follows.
    EXPECT_NE(load(R"({"objects":[{"name":"Wind"},{"include":"prefabs/Aimed.json"}]})"), nullptr);
    EXPECT_EQ(load(R"({"objects":[{"name":"Calm"},{"include":"prefabs/Aimed.json"}]})"), nullptr);
    const auto errors = errorsSince(mark);
    ASSERT_EQ(errors.size(), 1u);
    const std::string scenes = m_root.path() + "/scenes/";
    EXPECT_NE(errors[0].find(scenes + "Level.json: objects[1].include: " + scenes +
                             "prefabs/Aimed.json: $.components[0].target: no object at path 'Wind'"),
              std::string::npos)
        << errors[0];
}

class SceneIncludeRefusal : public SceneInclude, public ::testing::WithParamInterface<IncludeRefusal> {};

TEST_P(SceneIncludeRefusal, RefusedWithFileAndJsonPath) {
    const IncludeRefusal& row = GetParam();
    // Loop includes Back and Back includes Loop. The fault is expected at the include that closes
    // the ring, in Back.json, not at the scene's.
    m_root.write("scenes/prefabs/Loop.json",
                 R"({"name":"Loop","children":[{"include":"prefabs/Back.json"}]})");
    m_root.write("scenes/prefabs/Back.json", R"({"include":"prefabs/Loop.json"})");
    m_root.write(
        "scenes/prefabs/Bad.json",
        R"({"name":"Bad","children":[{"name":"K","components":[{"type":"ProbeScript","count":"x"}]}]})");
    // This file really exists one level above scenes/, so the rows reaching for it cannot pass
    // merely because nothing is there.
    m_root.write("secret.json", R"({"name":"Secret"})");
    // The link points back at the data root, so "up/secret.json" looks like a plain name under
    // scenes/ and only following the link shows where it leads.
    std::filesystem::create_directory_symlink(m_root.path(), m_root.path() + "/scenes/up");

    const std::size_t mark = logMark();
    EXPECT_EQ(load(row.json), nullptr);
    const auto errors = errorsSince(mark);
    ASSERT_EQ(errors.size(), 1u);
    // For the Cycle row this ends in "/scenes/prefabs/Back.json: $.include: ".
    const std::string prefix = m_root.path() + "/" + row.file + ": " + row.jsonPath + ": ";
    EXPECT_NE(errors[0].find(prefix), std::string::npos) << errors[0] << "\nexpected: " << prefix;
    EXPECT_NE(errors[0].find(row.reason), std::string::npos) << errors[0];
}

// A wrong count is blamed on the file that wrote it: FaultInTheIncludedFile expects Bad.json with
// a path from its own root, FaultLaidOver expects Level.json although the component comes from
// Rig.json.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneIncludeRefusal,
    ::testing::Values(
        IncludeRefusal{"MissingFile", R"({"objects":[{"name":"A"},{"include":"prefabs/None.json"}]})",
                       "scenes/Level.json", "objects[1].include", "cannot open included file"},
        IncludeRefusal{"Cycle", R"({"objects":[{"include":"prefabs/Loop.json"}]})",
                       "scenes/prefabs/Back.json", "$.include", "include cycle"},
        IncludeRefusal{"SceneIncludesItself", R"({"objects":[{"include":"Level.json"}]})",
                       "scenes/Level.json", "objects[0].include", "include cycle"},
        IncludeRefusal{"ParentFolder", R"({"objects":[{"include":"../secret.json"}]})", "scenes/Level.json",
                       "objects[0].include", "not a .json file name under scenes/"},
        IncludeRefusal{"AbsolutePath", R"({"objects":[{"include":"/etc/passwd.json"}]})", "scenes/Level.json",
                       "objects[0].include", "not a .json file name under scenes/"},
        IncludeRefusal{"NotJson", R"({"objects":[{"include":"prefabs/Rig.txt"}]})", "scenes/Level.json",
                       "objects[0].include", "not a .json file name under scenes/"},
        IncludeRefusal{"NotAString", R"({"objects":[{"include":3}]})", "scenes/Level.json",
                       "objects[0].include", "expected a file name"},
        IncludeRefusal{"LinkOutOfTheFolder", R"({"objects":[{"include":"up/secret.json"}]})",
                       "scenes/Level.json", "objects[0].include", "leads outside scenes/"},
        IncludeRefusal{"FaultInTheIncludedFile",
                       R"({"objects":[{"name":"A","children":[{"include":"prefabs/Bad.json"}]}]})",
                       "scenes/prefabs/Bad.json", "$.children[0].components[0].count", "expected an integer"},
        IncludeRefusal{"FaultLaidOver",
                       R"({"objects":[{"name":"Keeper"},{"include":"prefabs/Rig.json",
                         "children":[{"name":"Eye","components":[{"type":"ProbeScript","count":"x"}]}]}]})",
                       "scenes/Level.json", "objects[1].children[0].components[0].count",
                       "expected an integer"},
        IncludeRefusal{"ChildOverWithoutAName",
                       R"({"objects":[{"include":"prefabs/Rig.json","children":[{"active":false}]}]})",
                       "scenes/Level.json", "objects[0].children[0].name", "expected the name of a child"},
        IncludeRefusal{"UnknownKeyBesideTheInclude",
                       R"({"objects":[{"include":"prefabs/Rig.json","colour":1}]})", "scenes/Level.json",
                       "objects[0].colour", "unknown key"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace probe
