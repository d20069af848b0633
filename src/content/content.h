#pragma once
// This game's art as content on top of the engine: the generated meshes and the sound its scenes name.
namespace content {

// Registers every kind of generated mesh and every clip's recipe with the engine, once, before the first
// launch.
void registerAll();

}  // namespace content
