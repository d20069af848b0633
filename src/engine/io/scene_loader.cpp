/*
 * Turns the JSON text of a scene into a Scene, or logs an error and returns null. The text is
 * first read into a Json tree by a SAX builder. Build then works in two passes: the first creates
 * objects, transforms and unfilled components, bringing in included files on the way, and the
 * second loads the component fields, which may look up objects by path. The queued components
 * point into the Json trees, so those trees have to live until the second pass is over. Faults
 * travel as LoadError, with file and JSON path, up to SceneLoader::fromText.
 */
#include "engine/io/scene_loader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "engine/core/class_info.h"
#include "engine/core/field_source.h"
#include "engine/core/log.h"
#include "engine/io/data_root.h"
#include "engine/io/text_file.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Limits that keep a hostile or broken file from exhausting the stack or memory.
constexpr int kMaxJsonDepth = 256;
// Counts objects, with those in the "objects" list at level 1. Each child level takes two JSON
// containers, the array and the object, so in one file the object at level 64 is container 3 + 2 *
// 63 = 129 and fits within kMaxJsonDepth.
constexpr int kMaxObjectDepth = 64;
// Measured in bytes after the parser has resolved escapes, for keys as well as values.
constexpr size_t kMaxStringBytes = 64 * 1024;

// "include" is missing here because checkObjectKeys allows it only where the caller says so.
constexpr const char* kObjectKeys[] = {"name",  "active",     "position", "rotation",
                                       "scale", "components", "children"};

// Carries a finished message that already names the file and the JSON path, which is why fromText
// logs it apart from other exceptions.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string lineAndColumn(const std::string& text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Control characters of a key (a NUL among them) would end or garble the message line; they are shown as
// \uXXXX, the way the file writes them.
std::string keyText(const std::string& key) {
    std::string out;
    // Read as unsigned so that the bytes of UTF-8 characters, 0x80 and up, don't turn negative and
    // pass for control characters.
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7f) {
            // Backslash, u, four hex digits and the terminator take 7 bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A key at the top of the file stands without a leading dot: "objects", but "objects[0].name"
// below it.
std::string memberPath(const std::string& parent, const std::string& key) {
    return parent.empty() ? keyText(key) : parent + "." + keyText(key);
}

// Declared early because the two classes need each other: JsonFieldSource keeps a reference to
// Build, and Build creates JsonFieldSource objects. The members that call into Build are therefore
// defined after it.
class Build;
Json parse(const std::string& text, const std::string& file);

// Shows one Json value to the field codecs, together with the path that its error messages name.
// It holds references only, so the Build and the Json tree must outlive it and the sources that at
// and member derive from it.
class JsonFieldSource final : public FieldSource {
public:
    JsonFieldSource(const Build& build, const Json& value, std::string path)
        : m_build(build), m_value(value), m_path(std::move(path)) {}

    bool isNull() const override { return m_value.is_null(); }
    bool isBool() const override { return m_value.is_boolean(); }
    bool isNumber() const override { return m_value.is_number(); }
    // A number written as 3.0 counts as an integer, 3.5 does not.
    bool isInteger() const override {
        if (m_value.is_number_integer()) return true;
        if (!m_value.is_number_float()) return false;
        const double d = m_value.get<double>();
        return std::isfinite(d) && std::trunc(d) == d;  // whole, whatever its size; codecs check the range
    }
    bool isString() const override { return m_value.is_string(); }
    bool isArray() const override { return m_value.is_array(); }
    bool isObject() const override { return m_value.is_object(); }
    // On a value of another kind the library throws an exception that knows no JSON path, so the
    // matching is... test belongs before this call and the other conversions.
    bool asBool() const override { return m_value.get<bool>(); }
    double asNumber() const override { return m_value.get<double>(); }
    // The cast from double is defined only within the range of long long, so a value such as
    // 1e300, which isInteger accepts, has to be range-checked with asNumber before this is called.
    long long asInteger() const override {
        return m_value.is_number_integer() ? m_value.get<long long>()
                                           : static_cast<long long>(m_value.get<double>());
    }
    std::string asString() const override { return m_value.get<std::string>(); }
    // The library counts 1 for a plain value and 0 for null, so a size alone does not show that
    // the value is an array.
    size_t size() const override { return m_value.size(); }
    std::unique_ptr<FieldSource> at(size_t index) const override {
        return std::make_unique<JsonFieldSource>(m_build, m_value.at(index),
                                                 m_path + "[" + std::to_string(index) + "]");
    }
    bool has(const std::string& key) const override { return m_value.is_object() && m_value.contains(key); }
    // A missing key ends the load with an error at this path, so the caller never gets a null
    // pointer; an optional key is to be tested with has.
    std::unique_ptr<FieldSource> member(const std::string& key) const override {
        if (!has(key)) fail("missing '" + key + "'");
        return std::make_unique<JsonFieldSource>(m_build, m_value.at(key), m_path + "." + key);
    }
    GameObject& resolveObject(const std::string& path) const override;
    std::string dataPath(const std::string& relative) const override;
    [[noreturn]] void fail(const std::string& reason) const override;

private:
    const Build& m_build;
    const Json& m_value;
    std::string m_path;
};

// One load: the file being read and the scene being built from it.
class Build {
public:
    Build(const std::string& sceneName, std::string file)
        : m_file(std::move(file)), m_scene(std::make_unique<Scene>(sceneName)) {
        // The scene's own file counts as being built from the start, so an included file that
        // includes the scene again is caught as a cycle.
        m_including.push_back(identity(m_file));
    }

    [[noreturn]] void fail(const std::string& path, const std::string& reason) const {
        throw LoadError(m_file + ": " + (path.empty() ? "$" : path) + ": " + reason);
    }

    // Can run only once, as it moves the scene out at the end. If something throws before that,
    // the half-built scene is destroyed together with this Build.
    std::unique_ptr<Scene> run(const Json& root) {
        if (!root.is_object()) fail("", "expected an object with \"objects\"");
        // Unknown keys are refused rather than skipped, so a misspelt key is reported instead of
        // silently having no effect.
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "objects") fail(keyText(it.key()), "unknown key");
        // The test with contains has to come first: on a const Json, operator[] with a missing key
        // is undefined behaviour.
        if (!root.contains("objects") || !root["objects"].is_array())
            fail("objects", "expected an array of objects");
        const Json& objects = root["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            createObject(objects[i], "objects[" + std::to_string(i) + "]", nullptr, 1);
        // Components are filled only once every object exists, so references may point anywhere.
        for (auto& pending : m_components) fillComponent(pending);
        m_scene->indexComponentsByClass();
        return std::move(m_scene);
    }

    // Walks the path one name at a time, starting among the scene's root objects (level is null)
    // and then among the children of the last object found. For "Player/Hand" it needs exactly one
    // root named "Player" and exactly one "Hand" under it; none or several at either step fails
    // the load.
    GameObject& resolve(const std::string& path, const std::string& where) const {
        if (path.empty()) fail(where, "empty object path");
        const Transform* level = nullptr;
        GameObject* found = nullptr;
        size_t start = 0;
        // The test includes equality so that a trailing slash is not overlooked: for "A/" the
        // second round starts at 2, the path's length, and looks for a child with an empty name,
        // which objectName never lets a scene file give.
        while (start <= path.size()) {
            const size_t slash = path.find('/', start);
            const std::string segment =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            std::vector<GameObject*> matches;
            // Gathers the matches instead of stopping at the first, since a second one makes the
            // path ambiguous.
            m_scene->forEachChildNamed(level, segment, [&](GameObject& match) {
                matches.push_back(&match);
                return true;
            });
            // On the last segment slash is npos, and substr then gives the whole path.
            const std::string sofar = path.substr(0, slash);
            if (matches.empty()) fail(where, "no object at path '" + path + "' ('" + sofar + "' not found)");
            if (matches.size() > 1)
                fail(where, "path '" + path + "' is ambiguous: " + std::to_string(matches.size()) +
                                " objects named '" + segment + "' at '" + sofar + "'");
            found = matches.front();
            level = &found->transform();
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return *found;
    }

private:
    // A component whose fields are still to be loaded. The file name is copied because m_file has
    // moved on by the time the entry is filled.
    struct PendingComponent {
        Component* component;
        const Json* json;
        std::string path;
        std::string file;
    };

    // Messages name the file a value was written in: the scene's own, or the included file being built.
    class InFile {
    public:
        // Swaps the name in for the life of the guard; the destructor puts the outer one back,
        // also when an exception passes through. Guards nest as the includes do, so each has to
        // end before the one around it.
        InFile(Build& build, std::string file) : m_build(build), m_outer(std::move(build.m_file)) {
            m_build.m_file = std::move(file);
        }
        ~InFile() { m_build.m_file = std::move(m_outer); }
        InFile(const InFile&) = delete;
        InFile& operator=(const InFile&) = delete;

    private:
        Build& m_build;
        std::string m_outer;
    };

    // Gives one spelling for one file by resolving symbolic links and dots, so that names can be
    // compared as strings. The part of the path that doesn't exist is kept as written, and if the
    // lookup fails the name is returned unchanged.
    static std::string identity(const std::string& file) {
        std::error_code ignored;
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ignored);
        return canonical.empty() ? file : canonical.string();
    }

    static Vector3 vec3(const Build& b, const Json& j, const std::string& path) {
        if (!j.is_array() || j.size() != 3) b.fail(path, "expected an array of 3 numbers");
        Vector3 v;
        for (int i = 0; i < 3; ++i) {
            const Json& element = j[static_cast<size_t>(i)];
            // The range is checked on the double, before the conversion: 1e39 is a fine double but
            // exceeds FLT_MAX, about 3.4e38, and is refused.
            if (!element.is_number() || std::abs(element.get<double>()) > FLT_MAX)
                b.fail(path + "[" + std::to_string(i) + "]", "expected a number a float can hold");
            v[i] = element.get<float>();
        }
        return v;
    }

    // Creates the object first and applies its keys after, so that its children have a parent to
    // be attached to. A null parent makes it a root object.
    GameObject& createObject(const Json& json, const std::string& path, Transform* parent, int depth) {
        if (depth > kMaxObjectDepth)
            fail(path, "objects nested deeper than " + std::to_string(kMaxObjectDepth));
        if (!json.is_object()) fail(path, "expected an object");
        // Has to come before the key check below, which would refuse "include" as unknown.
        if (json.contains("include")) return createIncluded(json, path, parent, depth);
        checkObjectKeys(json, path, false);
        if (!json.contains("name")) fail(path + ".name", "expected a non-empty string");
        GameObject& object = m_scene->createObject(objectName(json, path), parent);
        applyObjectKeys(object, json, path, depth, false);
        return object;
    }

    // {"include": "prefabs/Player.json", ...}: the object written in that file (under the data root's
    // scenes/), with the keys beside "include" laid over it. Over an included object, a component entry
    // sets fields of the object's first component of that type (or adds one it lacks) and a child entry
    // with a child's name is laid over that child (or added), so a scene writes only what is its own.
    GameObject& createIncluded(const Json& json, const std::string& path, Transform* parent, int depth) {
        checkObjectKeys(json, path, true);
        const std::string where = path + ".include";
        const std::string file = includedFile(json["include"], where);
        const std::string id = identity(file);
        // Only files still being built are compared, so including one prefab many times side by
        // side is fine. If a includes b and b includes a, the message shows a -> b -> a.
        if (std::find(m_including.begin(), m_including.end(), id) != m_including.end()) {
            std::string chain;
            for (const std::string& link : m_including) chain += link + " -> ";
            fail(where, "include cycle: " + chain + id);
        }
        std::string text, reason;
        if (!readTextFile(file, text, reason))
            fail(where, "cannot open included file " + file + ": " + reason);
        // A fault in the included file names it after the include that brought it in: what the file holds
        // may be fine in itself and refused only in this scene (a path to an object the scene lacks).
        const std::string named = m_file + ": " + where + ": " + file;
        // The tree is kept in m_included because the queued components point into it after this
        // method has returned. A deque doesn't move its elements when more are appended, so this
        // reference also survives the nested includes below.
        const Json& included = m_included.emplace_back(parse(text, named));

        m_including.push_back(id);
        GameObject* object = nullptr;
        {
            InFile inIncluded(*this, named);
            // The depth is passed on unchanged, as the included object takes the place of the
            // include entry instead of sitting below it. Paths start again at "$", the top of the
            // included file.
            object = &createObject(included, "$", parent, depth);
        }
        m_including.pop_back();
        // By now the guard has ended, so faults in the keys beside "include" are reported against
        // the including file. Without a "name" the object keeps the one from its own file.
        if (json.contains("name")) object->setName(objectName(json, path));
        applyObjectKeys(*object, json, path, depth, true);
        return *object;
    }

    // Checks the name twice: first as text, then as the file it leads to once links are resolved.
    // "prefabs/Player.json" passes the first check, "../Player.json" fails it on its ".." part.
    std::string includedFile(const Json& include, const std::string& where) const {
        if (!include.is_string()) fail(where, "expected a file name under scenes/");
        const std::string relative = include.get<std::string>();
        // Plain relative paths only: an include never reaches outside the data root's scenes folder.
        const std::filesystem::path lexical(relative);
        // A backslash is refused because some platforms treat it as a separator and others as part
        // of a name.
        bool plain = !relative.empty() && lexical.is_relative() && relative.find('\\') == std::string::npos &&
                     lexical.extension() == ".json";
        for (const auto& part : lexical)
            if (part.empty() || part == "." || part == "..") plain = false;
        if (!plain) fail(where, "'" + relative + "' is not a .json file name under scenes/");
        const std::string folder = identity(dataPath("scenes"));
        const std::string file = dataPath("scenes/" + relative);
        // Asks whether the resolved name begins with the resolved folder, which catches a link
        // inside scenes/ that points elsewhere. The added slash keeps a neighbour such as
        // "scenes2" from matching.
        if (identity(file).rfind(folder + "/", 0) != 0)
            fail(where, "'" + relative + "' leads outside scenes/");
        return file;
    }

    void checkObjectKeys(const Json& json, const std::string& path, bool included) const {
        for (auto it = json.begin(); it != json.end(); ++it)
            if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), it.key()) ==
                    std::end(kObjectKeys) &&
                !(included && it.key() == "include"))
                fail(memberPath(path, it.key()), "unknown key");
    }

    // The caller must have made sure that "name" is present. A slash is refused because resolve
    // splits paths at it and could never find such an object.
    std::string objectName(const Json& json, const std::string& path) const {
        if (!json["name"].is_string() || json["name"].get<std::string>().empty())
            fail(path + ".name", "expected a non-empty string");
        const std::string name = json["name"].get<std::string>();
        if (name.find('/') != std::string::npos) fail(path + ".name", "object names cannot contain '/'");
        return name;
    }

    // `over`: the keys are laid over an included object rather than building a new one.
    void applyObjectKeys(GameObject& object, const Json& json, const std::string& path, int depth,
                         bool over) {
        // Touches only what the keys name. A new object thus keeps its defaults for the rest, and
        // an included one keeps what its own file set.
        Transform& t = object.transform();
        if (json.contains("position")) t.setLocalPosition(vec3(*this, json["position"], path + ".position"));
        if (json.contains("rotation"))
            t.setLocalEulerAngles(vec3(*this, json["rotation"], path + ".rotation"));
        if (json.contains("scale")) t.setLocalScale(vec3(*this, json["scale"], path + ".scale"));
        if (json.contains("active")) {
            if (!json["active"].is_boolean()) fail(path + ".active", "expected true or false");
            object.setActive(json["active"].get<bool>());
        }
        if (json.contains("components")) {
            const Json& list = json["components"];
            if (!list.is_array()) fail(path + ".components", "expected an array");
            for (size_t i = 0; i < list.size(); ++i)
                addComponent(object, list[i], path + ".components[" + std::to_string(i) + "]", over);
        }
        if (json.contains("children")) {
            const Json& list = json["children"];
            if (!list.is_array()) fail(path + ".children", "expected an array");
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string childPath = path + ".children[" + std::to_string(i) + "]";
                // Looks for an existing child only when overlaying; in a plain object two children
                // with the same name become two objects.
                GameObject* child = over ? childToOverlay(t, list[i], childPath) : nullptr;
                if (child) {
                    // A matched child bypasses createObject, which would otherwise have checked
                    // its keys.
                    checkObjectKeys(list[i], childPath, false);
                    // The overlay goes on downwards, so grandchildren are matched by name too. A
                    // child that has to be created below starts as a plain object instead.
                    applyObjectKeys(*child, list[i], childPath, depth + 1, true);
                } else {
                    createObject(list[i], childPath, &t, depth + 1);
                }
            }
        }
    }

    // Null means that the entry is to be created. That includes an entry that is no object, which
    // createObject then reports, and one with its own "include", which adds a child and never
    // changes one.
    GameObject* childToOverlay(const Transform& parent, const Json& json, const std::string& path) const {
        if (!json.is_object() || json.contains("include")) return nullptr;
        if (!json.contains("name")) fail(path + ".name", "expected the name of a child to change or add");
        GameObject* found = nullptr;
        m_scene->forEachChildNamed(&parent, objectName(json, path), [&](GameObject& match) {
            found = &match;
            // Ends the search at the first match, so among children of the same name the first is
            // the one changed.
            return false;
        });
        return found;
    }

    // Finds or creates the component and queues its fields; none are loaded yet. If an included
    // file sets a field to 5 and the scene sets it to 8, the entries are queued in that order on
    // the same component and 8 remains.
    void addComponent(GameObject& object, const Json& json, const std::string& path, bool over) {
        if (!json.is_object()) fail(path, "expected an object");
        if (!json.contains("type") || !json["type"].is_string())
            fail(path + ".type", "expected a component class name");
        const std::string type = json["type"].get<std::string>();
        const ClassInfo* info = ClassRegistry::find(type);
        // A class registered without a create function can't be made from a file and is refused
        // like an unknown name.
        if (!info || !info->create) fail(path + ".type", "unknown component '" + type + "'");
        if (type == "Transform") fail(path + ".type", "every object has its Transform already");
        Component* component = nullptr;
        // Compares the addresses of the class descriptions, so only the exact class matches, not
        // one derived from it. Two overlay entries of one type both land on the first such
        // component, even if the first entry has only just added it.
        if (over)
            for (const auto& existing : object.components())
                if (&existing->classInfo() == info) {
                    component = existing.get();
                    break;
                }
        if (!component) component = &object.addComponent(*info);
        // Filled in the order written, so what is laid over an included object comes after its own values.
        m_components.push_back({component, &json, path, m_file});
    }

    // Runs in the second pass, when field loaders can already resolve paths to other objects. Json
    // objects keep their keys sorted, so the fields load in alphabetical order, not in the order
    // written.
    void fillComponent(const PendingComponent& pending) {
        // The first pass has ended and m_file names the scene again, so the entry's own file is
        // put back for the messages.
        InFile inOwnFile(*this, pending.file);
        Component& component = *pending.component;
        const ClassInfo& info = component.classInfo();
        for (auto it = pending.json->begin(); it != pending.json->end(); ++it) {
            const std::string& key = it.key();
            const std::string path = memberPath(pending.path, key);
            // Already used by addComponent to choose the class.
            if (key == "type") continue;
            if (key == "enabled") {
                if (!it->is_boolean()) fail(path, "expected true or false");
                component.setEnabled(it->get<bool>());
                continue;
            }
            const FieldInfo* field = info.findField(key);
            if (!field) fail(path, "unknown field '" + keyText(key) + "' of " + info.name);
            // The source is a temporary that ends with this statement, so a loader must copy what
            // it needs from it.
            field->load(component, JsonFieldSource(*this, *it, path), *field);
            // The elements of a list field are new Refs; they learn the field's name here.
            field->nameRefs(component, field->name.c_str());
        }
    }

    std::string m_file;
    std::unique_ptr<Scene> m_scene;
    std::vector<PendingComponent> m_components;
    std::deque<Json> m_included;           // stable: pending components point into them
    std::vector<std::string> m_including;  // the files being built, outermost first
};

// Hands over this value's own path as well, so a reference that can't be resolved is reported
// where it was written.
GameObject& JsonFieldSource::resolveObject(const std::string& path) const {
    return m_build.resolve(path, m_path);
}
std::string JsonFieldSource::dataPath(const std::string& relative) const {
    // The qualified name matters: a plain dataPath would find this member again and recurse
    // without end.
    return engine::dataPath(relative);
}
void JsonFieldSource::fail(const std::string& reason) const {
    m_build.fail(m_path, reason);
}

// Builds the document while it is read, so a fault can name the JSON path where it was met: a number no
// double holds, a key given twice in one object (the parser would keep the last silently), nesting or
// strings past the limits.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
public:
    // Text and file name are held by reference and must outlive the builder, as they do within
    // parse.
    DocumentBuilder(const std::string& text, const std::string& file) : m_text(text), m_file(file) {}

    Json take() { return std::move(m_root); }

    // The callbacks return true to let the parser go on; a fault leaves by exception, not by
    // returning false.
    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t&) override { return value(v); }
    bool string(string_t& v) override {
        checkLength(v);
        return value(std::move(v));
    }
    bool binary(binary_t&) override { return value(nullptr); }  // not in JSON text
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        checkLength(k);
        Open& object = m_open.back();
        if (object.node->contains(k)) fail(memberPath(object.path, k), "duplicate key '" + keyText(k) + "'");
        // The value arrives in a later callback, so the key is kept until place stores it and
        // nextPath names it.
        m_key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t byte, const std::string& token,
                     const nlohmann::detail::exception& e) override {
        // The parser reports how many bytes it has read, including the one at fault, so one less
        // is the index of that byte. Zero is kept from wrapping round.
        const std::string where = lineAndColumn(m_text, byte == 0 ? 0 : byte - 1);
        if (e.id == 406)  // a number out of a double's range
            fail(nextPath(), "number " + token + " at " + where + " is out of range");
        // The library's text repeats the position ("parse error at line L, column C: why"); the line gives
        // it once, then only the why.
        const std::string what = e.what();
        // The search starts at "parse error" to skip the tag in front of it. If that text is
        // missing, both searches give npos and the message is shown whole.
        const size_t why = what.find(": ", what.find("parse error"));
        fail("",
             "invalid JSON at " + where + ": " + (why == std::string::npos ? what : what.substr(why + 2)));
    }

private:
    // A container that has been opened but not yet closed, with the path its contents are reported
    // under.
    struct Open {
        Json* node;
        std::string path;
    };

    [[noreturn]] void fail(const std::string& path, const std::string& reason) const {
        throw LoadError(m_file + ": " + (path.empty() ? "$" : path) + ": " + reason);
    }

    void checkLength(const std::string& text) const {
        if (text.size() > kMaxStringBytes)
            fail(nextPath(), "a string is longer than " + std::to_string(kMaxStringBytes) + " bytes");
    }

    // The path of the value read next: the key just read, or the next element of the open array.
    std::string nextPath() const {
        // With nothing open yet the value is the document itself, and its empty path is shown as
        // "$".
        if (m_open.empty()) return "";
        const Open& parent = m_open.back();
        if (parent.node->is_object()) return memberPath(parent.path, m_key);
        // The size of an array is the index its next element will get: with two elements in place,
        // the path ends in [2].
        return parent.path + "[" + std::to_string(parent.node->size()) + "]";
    }

    // Puts the value where the parser stands, as the root, an array element or the value of m_key,
    // and returns its address in the tree. The addresses in m_open stay good because a container
    // gets no further element until the one opened inside it has closed.
    Json* place(Json&& v) {
        if (m_open.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        Json& parent = *m_open.back().node;
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        return &(parent[m_key] = std::move(v));
    }

    bool value(Json&& v) {
        place(std::move(v));
        return true;
    }

    bool open(Json&& container) {
        // Tested before the new container is added, so 256 may be open at once and the 257th is
        // refused.
        if (static_cast<int>(m_open.size()) >= kMaxJsonDepth)
            fail("", "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        // Has to be worked out before place runs, which grows the parent: the third element of an
        // array is [2] now and would be called [3] afterwards.
        std::string path = nextPath();
        m_open.push_back({place(std::move(container)), std::move(path)});
        return true;
    }

    bool close() {
        // The finished container already sits in its parent, so only the stack entry goes.
        m_open.pop_back();
        return true;
    }

    const std::string& m_text;
    const std::string& m_file;
    Json m_root;
    std::vector<Open> m_open;  // the containers being filled; each is the last element of its parent
    std::string m_key;
};

Json parse(const std::string& text, const std::string& file) {
    DocumentBuilder builder(text, file);
    // The result needs no test, since parse_error throws. Text left over after the document counts
    // as an error too.
    Json::sax_parse(text, &builder);
    return builder.take();
}

// Accepts 1 to 64 letters, digits, underscores or hyphens. Dots and slashes are not among them, so
// "../town" and "town.json" both fail.
bool validSceneName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace

std::unique_ptr<Scene> SceneLoader::fromText(const std::string& sceneName, const std::string& text,
                                             const std::string& file) {
    try {
        // The tree has to stay alive through run, because the queued components of the scene's own
        // file point into it.
        const Json root = parse(text, file);
        return Build(sceneName, file).run(root);
    } catch (const LoadError& e) {
        Log::error(std::string("Scene '") + sceneName + "' not loaded: " + e.what());
    } catch (const std::exception& e) {
        // Catches what other code throws, such as a type error from the Json library, and adds the
        // file name that those messages lack.
        Log::error(std::string("Scene '") + sceneName + "' not loaded: " + file + ": " + e.what());
    }
    return nullptr;
}

// The path also serves as the file name in messages and as the first link of the include chain.
std::unique_ptr<Scene> SceneLoader::fromFile(const std::string& sceneName, const std::string& path) {
    std::string text, reason;
    if (!readTextFile(path, text, reason)) {
        Log::error("Scene '" + sceneName + "' couldn't be loaded: " + path + ": " + reason);
        return nullptr;
    }
    return fromText(sceneName, text, path);
}

std::unique_ptr<Scene> SceneLoader::byName(const std::string& sceneName) {
    // Only plain names: a scene name never reaches the file system as a path of its own.
    if (!validSceneName(sceneName)) {
        Log::error("Scene '" + sceneName + "' couldn't be loaded because it is not one of the game's scenes");
        return nullptr;
    }
    // The name "town" leads to scenes/town.json under the current data root.
    return fromFile(sceneName, dataPath("scenes/" + sceneName + ".json"));
}

}  // namespace engine
