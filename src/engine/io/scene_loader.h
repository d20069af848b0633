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
//
// An object written once for several scenes (a player rig, a settings panel) lives in a file of its own
// under scenes/ holding that one object, and a scene includes it where an object would stand:
//
//   { "include": "prefabs/Player.json", "position": [0, 1, -6],
//     "children": [ { "name": "Camera", "components": [ { "type": "Camera", "fieldOfView": 50 } ] } ] }
//
// The keys beside "include" are laid over the included object: transform, active and name replace its
// own; a component entry sets fields of its first component of that type (or adds the component); a child
// entry naming one of its children is laid over that child the same way (or adds a new child). Include
// paths are relative to scenes/ and cannot leave it; a missing file or an include cycle is refused like
// any other fault, naming the file and JSON path where it is written.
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
