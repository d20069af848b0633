#pragma once
// Scene files: JSON, one file a scene (scenes/<Name>.json under the data root). The whole file is checked
// and the new scene built before it replaces anything: any fault is one error line "FILE: JSON-PATH: reason"
// and no scene comes back, so the current one stays.
//
//   { "objects": [ { "name": "Canvas", "active": true,
//                    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//                    "components": [ { "type": "Label", "text": "Light:2" } ],
//                    "children": [ ... ] } ] }
//
// Rotations are Euler angles in degrees. Component fields are those the class describes; references are
// object paths from the root ("Canvas/Gate/Text").
#include <memory>
#include <string>

#include "engine/core/scene.h"

namespace engine {

class SceneLoader {
public:
    // Parses and builds; on any fault logs one line and returns null. `file` names the source in messages.
    static std::unique_ptr<Scene> fromText(const std::string& sceneName, const std::string& text,
                                           const std::string& file);
    static std::unique_ptr<Scene> fromFile(const std::string& sceneName, const std::string& path);
    // Scene by name from the data root's scenes/ folder; an unknown name logs an error and returns null.
    static std::unique_ptr<Scene> byName(const std::string& sceneName);
};

}  // namespace engine
