#pragma once
// Meshes made from their names, so that scenes are built without model files: a kind, then optional
// parameters after a colon ("Pine", "Pine:3", "Island:w=28,d=36"). The kinds are a game's content, added at
// launch; the asset library asks here for a mesh name that is neither a primitive nor registered.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh.h"

namespace engine {

// Makes the mesh `name` from the text after its colon (empty when there is none), or returns null with
// `error` saying which parameter it refuses.
using MeshGenerator = std::function<std::unique_ptr<Mesh>(const std::string& name,
                                                          const std::string& parameters, std::string& error)>;

class MeshGenerators {
public:
    // A second generator for a kind replaces the first.
    static void add(const std::string& kind, MeshGenerator generator);
    // The mesh `name` describes. Null with `error` empty when the name is no kind's; null with `error`
    // set when it is one's but its parameters are refused.
    static std::unique_ptr<Mesh> generate(const std::string& name, std::string& error);
    static std::vector<std::string> kinds();
};

}  // namespace engine
