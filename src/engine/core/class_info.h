#pragma once
// What the engine knows about a component class: its name, how to make one, and the fields, handlers and
// delayed-call targets it describes once (engine/core/describe.h builds these). The scene loader, the
// scheduler, button bindings and the scenario runner all look things up here.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Component;
class FieldSource;
class Object;

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const FieldSource&, const FieldInfo&)> load;
    std::function<std::string(const Component&)> print;
    std::function<void(Component&, const char*)> nameRefs;  // tells the field's Refs their field name
    // For reference fields: the object or component referenced (element `index` of a list); null otherwise.
    std::function<Object*(const Component&, std::size_t index)> target;
    std::optional<double> minimum;  // values below are refused by the loader
    std::optional<double> maximum;  // values above are refused by the loader

    FieldInfo& min(double bound) {
        minimum = bound;
        return *this;
    }
    FieldInfo& max(double bound) {
        maximum = bound;
        return *this;
    }
};

// A public method a button or slider can be bound to, or a private one a delayed call can name.
struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;                  // for buttons and delayed calls
    std::function<void(Component&, float)> callWithValue;  // for sliders' value-changed
};

// A process-wide static of a class: readable by name (the scenario runner), restorable to its launch value.
struct StaticInfo {
    std::string name;
    std::function<std::string()> print;
    std::function<void()> restoreLaunchValue;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract classes
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> handlers;
    std::vector<MethodInfo> delayedTargets;
    std::vector<StaticInfo> statics;

    const FieldInfo* findField(std::string_view field) const;
    const MethodInfo* findHandler(std::string_view handler) const;
    const MethodInfo* findDelayedTarget(std::string_view method) const;
    const StaticInfo* findStatic(std::string_view name) const;
};

class ClassRegistry {
public:
    static ClassInfo& add(ClassInfo info);
    static const ClassInfo* find(std::string_view name);
    static const ClassInfo* find(std::type_index type);
    static const std::vector<std::unique_ptr<ClassInfo>>& all();
    // Puts every registered static back to its launch value, as a fresh process would have it.
    static void restoreLaunchValues();
};

// The class description of T; classes that never registered get an anonymous, empty one.
template <class T>
const ClassInfo& classInfoOf() {
    if (const ClassInfo* info = ClassRegistry::find(std::type_index(typeid(T)))) return *info;
    ClassInfo info;
    info.name = typeid(T).name();
    info.type = typeid(T);
    return ClassRegistry::add(std::move(info));
}

}  // namespace engine
