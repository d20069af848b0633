#pragma once
// Things the levels are furnished with: crystals, chests, candles, lanterns, runes, the cart and its track,
// platforms, arches, the key and the padlock. Kinds, their parameters with defaults, and their sub-meshes in
// order (mesh_kinds.h):
//
//   Fragment                                crystal          (a star about 1 across)
//   Crystal     seed                        crystal          (a cluster growing from y 0, about 1 high)
//   ChestBody   w=0.9 h=0.5 d=0.6           wood, iron       (centred; the front faces +z)
//   ChestLid    w=0.9 d=0.6                 wood, iron       (from y 0 up, z from 0 to d: hinged at z 0)
//   Candle      height=0.5 radius=0.06      wax, wick        (centred)
//   Lantern     height=2                    iron, glass      (a post with a lamp; the lamp near the top)
//   RuneStone   glyph=0                     stone, glyph     (a tablet about 0.5 across facing -z)
//   RuneCircle  radius=1 glyphs=8           glow             (a flat ring at y 0.01)
//   Track       length=2                    wood, iron       (sleepers and two rails along x)
//   Cart        seed                        wood, iron       (wheels on y 0, about 1.2 long along x)
//   Platform    w=3 d=3 thickness=0.3       stone, glow      (top face at y thickness/2)
//   Arch        w=2.4 h=3                   stone, glow      (standing on y 0, spanning x)
//   Key                                     gold             (about 0.3 long, lying along z)
//   Padlock                                 iron, brass
#include <vector>

#include "content/mesh_kinds.h"

namespace content {

std::vector<MeshKind> propKinds();

}  // namespace content
