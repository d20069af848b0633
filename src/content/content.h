#pragma once
// This game's level art as content on top of the engine: the generated meshes its scenes name.
namespace content {

// Registers every kind of generated mesh with the engine; the app calls it once at launch.
void registerAll();

}  // namespace content
