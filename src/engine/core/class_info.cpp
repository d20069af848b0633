/*
 * Holds the process-wide list of class descriptions and searches it by name or by type.
 * Registration goes through add, and the lookups hand out pointers into the list, so an entry's
 * address must not change once it is there. Searches are linear and return the first match, or
 * null when there is none.
 */
#include "engine/core/class_info.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<std::unique_ptr<ClassInfo>>& registry() {
    static std::vector<std::unique_ptr<ClassInfo>> classes;
    return classes;
}
template <class List, class Item = typename List::value_type>
const Item* findByName(const List& list, std::string_view name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.name == name; });
    return it == list.end() ? nullptr : &*it;
}
}  // namespace

const FieldInfo* ClassInfo::findField(std::string_view field) const {
    return findByName(fields, field);
}
const MethodInfo* ClassInfo::findHandler(std::string_view handler) const {
    return findByName(handlers, handler);
}
const MethodInfo* ClassInfo::findDelayedTarget(std::string_view method) const {
    return findByName(delayedTargets, method);
}

const StaticInfo* ClassInfo::findStatic(std::string_view name) const {
    return findByName(statics, name);
}

void ClassRegistry::restoreLaunchValues() {
    // Each static carries its own restore function, holding the value it had when it was
    // described.
    for (const auto& info : registry())
        for (const auto& s : info->statics) s.restoreLaunchValue();
}

ClassInfo& ClassRegistry::add(ClassInfo info) {
    // A class used before its registration ran got an anonymous entry; fill that one in so earlier
    // lookups stay valid.
    for (auto& existing : registry())
        if (existing->type == info.type && info.type != typeid(void)) {
            *existing = std::move(info);
            // Assigned in place, so the address stays the same, but the old fields, handlers and
            // statics are replaced; pointers to those do not survive.
            return *existing;
        }
    // Held by unique_ptr, so growing the vector leaves existing descriptions where they are.
    registry().push_back(std::make_unique<ClassInfo>(std::move(info)));
    return *registry().back();
}

const ClassInfo* ClassRegistry::find(std::string_view name) {
    for (const auto& info : registry())
        if (info->name == name) return info.get();
    return nullptr;
}

const ClassInfo* ClassRegistry::find(std::type_index type) {
    for (const auto& info : registry())
        if (info->type == type) return info.get();
    return nullptr;
}

const std::vector<std::unique_ptr<ClassInfo>>& ClassRegistry::all() {
    return registry();
}

}  // namespace engine
