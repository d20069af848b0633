#pragma once
// The ground: rocks, the valley floor and floating islands. Kinds, their parameters with defaults, and their
// sub-meshes in order (mesh_kinds.h):
//
//   Rock        seed                        stone, moss      (about 1 m across)
//   Valley      seed size=80 flat=30 height=6 res=64     ground (flat at y 0 within `flat` of the centre)
//   Island      seed w=10 d=10 depth=12     grass top (flat at y 0 over w x d), cliffs
#include <vector>

#include "content/mesh_kinds.h"

namespace content {

std::vector<MeshKind> terrainKinds();

}  // namespace content
