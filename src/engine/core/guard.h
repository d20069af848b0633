#pragma once
// Every call the engine makes into a component goes through guarded(): a missing reference (or any other
// error escaping a component) is logged as one line naming the class, the object and the field, the rest
// of that callback is skipped, and the frame goes on.
#include <exception>
#include <string_view>

#include "engine/core/ref.h"

namespace engine {

class Component;

void logMissingReference(const Component& component, std::string_view stage, const MissingReference& error);
void logCallbackError(const Component& component, std::string_view stage, const std::exception& error);

template <class F>
void guarded(const Component& component, std::string_view stage, F&& call) {
    try {
        call();
    } catch (const MissingReference& error) {
        logMissingReference(component, stage, error);
    } catch (const std::exception& error) {
        logCallbackError(component, stage, error);
    }
}

}  // namespace engine
