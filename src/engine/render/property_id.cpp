#include "engine/render/property_id.h"

#include <deque>
#include <unordered_map>

namespace engine::render {
namespace {

struct Names {
    std::unordered_map<std::string, int> ids;
    std::deque<std::string> names;  // deque: references handed out stay valid as names are added
};

Names& names() {
    static Names table;
    return table;
}

}  // namespace

int propertyId(std::string_view name) {
    Names& table = names();
    auto found = table.ids.find(std::string(name));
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
