#pragma once
// Level-art meshes generated from their names, so scenes are built without model files. A name is a kind
// with optional parameters after a colon: "Pine", "Pine:3" (a bare number is the seed),
// "Island:w=28,d=36,depth=14". Sizes are metres; the same name always gives the same mesh.
//
// Each mesh is shaded through its vertex colours (occlusion, tint variation; the Standard shader multiplies
// them in) and split into sub-meshes by surface, one material each, in the order each kind lists:
//
//   Pine        seed height=7               bark, needles
//   Oak         seed height=6               bark, leaves
//   DeadTree    seed height=5               bark
//   AncientTree seed                        bark, leaves, glow (the hollow in its trunk facing -z, sparks)
//   Forest      seed w=40 d=10 count=20     bark, needles, leaves  (pines and oaks in one mesh: backdrops)
//   Rock        seed                        stone, moss      (about 1 m across)
//   Bush        seed                        leaves
//   GrassPatch  seed w=4 d=4 count=40       grass
//   Mushrooms   seed count=4                stems, caps
//   Log         seed length=3 radius=0.3    bark, cut wood
//   Valley      seed size=80 flat=30 height=6 res=64     ground (flat at y 0 within `flat` of the centre)
//   Island      seed w=10 d=10 depth=12     grass top (flat at y 0 over w x d), cliffs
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
//   Swirl                                   body             (a soft coiled heap, about 0.35 high)
//   Robe        height=1 radius=0.3         cloth            (a robed figure with sleeves, centred)
#include <memory>
#include <string>

#include "engine/render/mesh.h"

namespace engine {

class ProceduralMeshes {
public:
    // The mesh `name` describes. Null with `error` empty when the name is no generator's; null with
    // `error` set when it is one's but a parameter is unknown or not a number.
    static std::unique_ptr<Mesh> generate(const std::string& name, std::string& error);
};

}  // namespace engine
