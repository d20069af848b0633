#pragma once
// Everything the game adds to the engine, in one list: the engine's own components, the generated meshes
// of its level art, the game's components and the lighting's. Every program that runs the game calls it
// once, first thing (the executable, the test and benchmark mains).
#include "CS/game_components.h"
#include "content/content.h"
#include "engine/app/engine_components.h"
#include "lighting/lighting_components.h"

inline void registerAll() {
    engine::registerEngineComponents();
    content::registerAll();
    registerGameComponents();
    registerLightingComponents();
}
