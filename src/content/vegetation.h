#pragma once
// Trees, the forest backdrops and what grows under them. Kinds, their parameters with defaults, and their
// sub-meshes in order (mesh_kinds.h):
//
//   Pine        seed height=7               bark, needles
//   Oak         seed height=6               bark, leaves
//   DeadTree    seed height=5               bark
//   AncientTree seed                        bark, leaves, glow (the hollow in its trunk facing -z, sparks)
//   Forest      seed w=40 d=10 count=20     bark, needles, leaves  (pines and oaks in one mesh: backdrops)
//   Bush        seed                        leaves
//   GrassPatch  seed w=4 d=4 count=40       grass  (single sheets: for a two-sided material)
//   Mushrooms   seed count=4                stems, caps
//   Log         seed length=3 radius=0.3    bark, cut wood
#include <vector>

#include "content/mesh_kinds.h"

namespace content {

std::vector<MeshKind> vegetationKinds();

}  // namespace content
