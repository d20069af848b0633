#pragma once
// The engine's own components, by the names scene files give them. Registered explicitly, once, before
// the first launch: a program linked statically (or for a phone) keeps no object file that nothing names,
// so components cannot register themselves from their own files.
namespace engine {

void registerEngineComponents();

}  // namespace engine
