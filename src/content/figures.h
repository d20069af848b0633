#pragma once
// Figures: the robed villagers and the soft heap. Kinds, their parameters with defaults, and their sub-meshes
// in order (mesh_kinds.h):
//
//   Swirl                                   body             (a soft coiled heap, about 0.35 high)
//   Robe        height=1 radius=0.3         cloth            (a robed figure with sleeves, centred)
#include <vector>

#include "content/mesh_kinds.h"

namespace content {

std::vector<MeshKind> figureKinds();

}  // namespace content
