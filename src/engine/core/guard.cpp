/*
 * Turns an error caught by guarded() into one log line, with the component's place given as its
 * full scene path.
 */
#include "engine/core/guard.h"

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

void logMissingReference(const Component& component, std::string_view stage, const MissingReference& error) {
    // Holds no frame number or time, so a fault repeating every frame gives equal text, which Log
    // counts instead of writing again.
    Log::error("MissingReferenceException: " + component.className() + " on '" +
               component.gameObject().path() + "': field '" + error.field() +
               "' is not assigned or was destroyed (in " + std::string(stage) + ")");
}

void logCallbackError(const Component& component, std::string_view stage, const std::exception& error) {
    Log::error("Exception in " + component.className() + " on '" + component.gameObject().path() + "' (in " +
               std::string(stage) + "): " + error.what());
}

}  // namespace engine
