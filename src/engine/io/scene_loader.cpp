#include "engine/io/scene_loader.h"

#include <cfloat>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/io/data_root.h"
#include "engine/io/field_source.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Limits that keep a hostile or broken file from exhausting the stack or memory.
constexpr int kMaxJsonDepth = 256;
constexpr int kMaxObjectDepth = 64;
constexpr size_t kMaxStringBytes = 64 * 1024;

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

class Build;

class JsonFieldSource final : public FieldSource {
public:
    JsonFieldSource(const Build& build, const Json& value, std::string path)
        : m_build(build), m_value(value), m_path(std::move(path)) {}

    bool isNull() const override { return m_value.is_null(); }
    bool isBool() const override { return m_value.is_boolean(); }
    bool isNumber() const override { return m_value.is_number(); }
    bool isInteger() const override {
        if (m_value.is_number_integer()) return true;
        if (!m_value.is_number_float()) return false;
        const double d = m_value.get<double>();
        return std::isfinite(d) && std::trunc(d) == d;  // whole, whatever its size; codecs check the range
    }
    bool isString() const override { return m_value.is_string(); }
    bool isArray() const override { return m_value.is_array(); }
    bool isObject() const override { return m_value.is_object(); }
    bool asBool() const override { return m_value.get<bool>(); }
    double asNumber() const override { return m_value.get<double>(); }
    long long asInteger() const override {
        return m_value.is_number_integer() ? m_value.get<long long>()
                                           : static_cast<long long>(m_value.get<double>());
    }
    std::string asString() const override { return m_value.get<std::string>(); }
    size_t size() const override { return m_value.size(); }
    std::unique_ptr<FieldSource> at(size_t index) const override {
        return std::make_unique<JsonFieldSource>(m_build, m_value.at(index),
                                                 m_path + "[" + std::to_string(index) + "]");
    }
    bool has(const std::string& key) const override { return m_value.is_object() && m_value.contains(key); }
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
        : m_file(std::move(file)), m_scene(std::make_unique<Scene>(sceneName)) {}

    [[noreturn]] void fail(const std::string& path, const std::string& reason) const {
        throw LoadError(m_file + ": " + (path.empty() ? "$" : path) + ": " + reason);
    }

    std::unique_ptr<Scene> run(const Json& root) {
        if (!root.is_object()) fail("", "expected an object with \"objects\"");
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "objects") fail(it.key(), "unknown key");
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

    GameObject& resolve(const std::string& path, const std::string& where) const {
        if (path.empty()) fail(where, "empty object path");
        const Transform* level = nullptr;
        GameObject* found = nullptr;
        size_t start = 0;
        while (start <= path.size()) {
            const size_t slash = path.find('/', start);
            const std::string segment =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            std::vector<GameObject*> matches;
            m_scene->forEachChildNamed(level, segment, [&](GameObject& match) {
                matches.push_back(&match);
                return true;
            });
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
    struct PendingComponent {
        Component* component;
        const Json* json;
        std::string path;
    };

    static Vector3 vec3(const Build& b, const Json& j, const std::string& path) {
        if (!j.is_array() || j.size() != 3) b.fail(path, "expected an array of 3 numbers");
        Vector3 v;
        for (int i = 0; i < 3; ++i) {
            const Json& element = j[static_cast<size_t>(i)];
            if (!element.is_number() || std::abs(element.get<double>()) > FLT_MAX)
                b.fail(path + "[" + std::to_string(i) + "]", "expected a number a float can hold");
            v[i] = element.get<float>();
        }
        return v;
    }

    void createObject(const Json& json, const std::string& path, Transform* parent, int depth) {
        if (depth > kMaxObjectDepth)
            fail(path, "objects nested deeper than " + std::to_string(kMaxObjectDepth));
        if (!json.is_object()) fail(path, "expected an object");
        static const char* const keys[] = {"name",  "active",     "position", "rotation",
                                           "scale", "components", "children"};
        for (auto it = json.begin(); it != json.end(); ++it)
            if (std::find(std::begin(keys), std::end(keys), it.key()) == std::end(keys))
                fail(path + "." + it.key(), "unknown key");
        if (!json.contains("name") || !json["name"].is_string() || json["name"].get<std::string>().empty())
            fail(path + ".name", "expected a non-empty string");
        const std::string name = json["name"].get<std::string>();
        if (name.find('/') != std::string::npos) fail(path + ".name", "object names cannot contain '/'");

        GameObject& object = m_scene->createObject(name, parent);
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
                addComponent(object, list[i], path + ".components[" + std::to_string(i) + "]");
        }
        if (json.contains("children")) {
            const Json& list = json["children"];
            if (!list.is_array()) fail(path + ".children", "expected an array");
            for (size_t i = 0; i < list.size(); ++i)
                createObject(list[i], path + ".children[" + std::to_string(i) + "]", &t, depth + 1);
        }
    }

    void addComponent(GameObject& object, const Json& json, const std::string& path) {
        if (!json.is_object()) fail(path, "expected an object");
        if (!json.contains("type") || !json["type"].is_string())
            fail(path + ".type", "expected a component class name");
        const std::string type = json["type"].get<std::string>();
        const ClassInfo* info = ClassRegistry::find(type);
        if (!info || !info->create) fail(path + ".type", "unknown component '" + type + "'");
        if (type == "Transform") fail(path + ".type", "every object has its Transform already");
        Component& component = object.addComponent(*info);
        m_components.push_back({&component, &json, path});
    }

    void fillComponent(const PendingComponent& pending) {
        Component& component = *pending.component;
        const ClassInfo& info = component.classInfo();
        for (auto it = pending.json->begin(); it != pending.json->end(); ++it) {
            const std::string& key = it.key();
            const std::string path = pending.path + "." + key;
            if (key == "type") continue;
            if (key == "enabled") {
                if (!it->is_boolean()) fail(path, "expected true or false");
                component.setEnabled(it->get<bool>());
                continue;
            }
            const FieldInfo* field = info.findField(key);
            if (!field) fail(path, "unknown field '" + key + "' of " + info.name);
            field->load(component, JsonFieldSource(*this, *it, path), *field);
            // The elements of a list field are new Refs; they learn the field's name here.
            field->nameRefs(component, field->name.c_str());
        }
    }

    std::string m_file;
    std::unique_ptr<Scene> m_scene;
    std::vector<PendingComponent> m_components;
};

GameObject& JsonFieldSource::resolveObject(const std::string& path) const {
    return m_build.resolve(path, m_path);
}
std::string JsonFieldSource::dataPath(const std::string& relative) const {
    return engine::dataPath(relative);
}
void JsonFieldSource::fail(const std::string& reason) const {
    m_build.fail(m_path, reason);
}

Json parse(const std::string& text, const std::string& file) {
    auto guard = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth > kMaxJsonDepth)
            throw LoadError(file + ": $: nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        if ((event == Json::parse_event_t::value || event == Json::parse_event_t::key) &&
            parsed.is_string() && parsed.get_ref<const std::string&>().size() > kMaxStringBytes)
            throw LoadError(file + ": $: a string is longer than " + std::to_string(kMaxStringBytes) +
                            " bytes");
        return true;
    };
    try {
        return Json::parse(text, guard);
    } catch (const Json::parse_error& e) {
        // The library's text repeats the position ("parse error at line L, column C: why"); the line
        // gives it once, then only the why.
        std::string what = e.what();
        const size_t why = what.find(": ", what.find("parse error"));
        throw LoadError(file + ": $: invalid JSON at " + lineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1) +
                        ": " + (why == std::string::npos ? what : what.substr(why + 2)));
    }
}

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
        const Json root = parse(text, file);
        return Build(sceneName, file).run(root);
    } catch (const LoadError& e) {
        Log::error(std::string("Scene '") + sceneName + "' not loaded: " + e.what());
    } catch (const std::exception& e) {
        Log::error(std::string("Scene '") + sceneName + "' not loaded: " + file + ": " + e.what());
    }
    return nullptr;
}

std::unique_ptr<Scene> SceneLoader::fromFile(const std::string& sceneName, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::error("Scene '" + sceneName + "' not loaded: cannot open " + path);
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return fromText(sceneName, text.str(), path);
}

std::unique_ptr<Scene> SceneLoader::byName(const std::string& sceneName) {
    // Only plain names: a scene name never reaches the file system as a path of its own.
    const std::string path = dataPath("scenes/" + sceneName + ".json");
    if (!validSceneName(sceneName) || !std::ifstream(path)) {
        Log::error("Scene '" + sceneName + "' couldn't be loaded because it is not one of the game's scenes");
        return nullptr;
    }
    return fromFile(sceneName, path);
}

}  // namespace engine
