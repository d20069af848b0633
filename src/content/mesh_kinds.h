#pragma once
// The kinds of generated mesh, each made from its name so that scenes are built without model files. A
// name is a kind with optional parameters after a colon: "Pine", "Pine:3" (a bare number is the seed),
// "Island:w=28,d=36,depth=14". Sizes are metres; the same name always gives the same mesh.
//
// Each mesh is shaded through its vertex colours (occlusion, tint variation; the Standard shader multiplies
// them in) and split into sub-meshes by surface, one material each, in the order each kind lists.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/mesh_builder.h"

namespace content {

// A kind's parameters: its defaults with what the name sets laid over them.
class Params {
public:
    explicit Params(std::map<std::string, float> values) : m_values(std::move(values)) {}
    float operator[](const std::string& key) const { return m_values.at(key); }
    int seed() const { return static_cast<int>(m_values.at("seed")); }
    // A count parameter as a whole number, kept to what a mesh can hold.
    int count(const std::string& key) const;

private:
    std::map<std::string, float> m_values;
};

// `build` makes the level of detail its builder asks for (Builder::level); a kind with coarser levels lists,
// for each, the pixels a metre must span fewer than for it to be drawn (Mesh::addLevelOfDetail). A kind whose
// detail follows its parameters (a grid of cells of a chosen size) gives those thresholds in pixels per unit
// of its own and `thresholdUnitMetres` the metres of that unit.
struct MeshKind {
    std::string name;
    int subMeshes;
    std::map<std::string, float> defaults;
    std::function<void(Builder&, const Params&)> build;
    std::vector<float> coarserBelowPixelsPerMetre = {};
    std::function<float(const Params&)> thresholdUnitMetres = {};
};

// Lets the engine's asset library make these kinds by name.
void registerMeshKinds(const std::vector<MeshKind>& kinds);

}  // namespace content
