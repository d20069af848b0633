/*
 * Keeps one process-wide table from kind to generator; a mesh name is cut at its first colon to
 * find its generator, which gets the rest as parameters.
 */
#include "engine/render/mesh_generators.h"

#include <map>

namespace engine {

namespace {
std::map<std::string, MeshGenerator>& generators() {
    static std::map<std::string, MeshGenerator> table;
    return table;
}
}  // namespace

void MeshGenerators::add(const std::string& kind, MeshGenerator generator) {
    generators()[kind] = std::move(generator);
}

std::unique_ptr<Mesh> MeshGenerators::generate(const std::string& name, std::string& error) {
    const std::size_t colon = name.find(':');
    const auto found = generators().find(name.substr(0, colon));
    // Leaves `error` as it came, so the caller passes it in empty to tell an unknown kind from
    // refused parameters.
    if (found == generators().end()) return nullptr;
    // "Pine:3" gives "3"; "Pine" and "Pine:" both give an empty text.
    const std::string parameters = colon == std::string::npos ? std::string() : name.substr(colon + 1);
    auto mesh = found->second(name, parameters, error);
    if (!mesh) error = "mesh '" + name + "': " + error;
    return mesh;
}

std::vector<std::string> MeshGenerators::kinds() {
    std::vector<std::string> names;
    for (const auto& [kind, generator] : generators()) names.push_back(kind);
    return names;
}

}  // namespace engine
