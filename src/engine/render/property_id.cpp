#include "engine/render/property_id.h"

#include <deque>
#include <functional>
#include <unordered_map>

namespace engine::render {
namespace {

// Looked up by the view itself: names are set by the dozen every frame, and many are longer than a
// string holds without the heap.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
        return std::hash<std::string_view>{}(name);
    }
};

struct Names {
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> ids;
    std::deque<std::string> names;  // deque: references handed out stay valid as names are added
};

Names& names() {
    static Names table;
    return table;
}

}  // namespace

int propertyId(std::string_view name) {
    Names& table = names();
    auto found = table.ids.find(name);
    if (found != table.ids.end()) return found->second;
    const int id = static_cast<int>(table.names.size());
    table.names.emplace_back(name);
    table.ids.emplace(table.names.back(), id);
    return id;
}

const std::string& propertyName(int id) {
    static const std::string unknown = "<unknown property>";
    const Names& table = names();
    if (id < 0 || id >= static_cast<int>(table.names.size())) return unknown;
    return table.names[static_cast<std::size_t>(id)];
}

}  // namespace engine::render
