#pragma once
// RenderSettings: the scene's ambient light and sky, on one component of the scene (the first active one
// counts). A scene without one has no ambient light. The sky is the scene's sky material
// (Scene::skyMaterial) once a script has set one, else this component's `skyMaterial`.
#include <string>

#include "engine/core/component.h"
#include "engine/core/describe.h"

namespace engine {

class Material;

class RenderSettings : public Component {
public:
    Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};  // gamma-space
    float ambientIntensity = 1.0f;
    std::string skyMaterial;  // the sky the scene starts with, by material name; empty: the default sky

    static void describe(Describe<RenderSettings>& d);

    // Linear ambient colour times intensity; black without RenderSettings.
    static Vector3 ambient();
    static RenderSettings* current();
    // The sky material of the current scene: its Scene::skyMaterial by name, else the `skyMaterial` of its
    // RenderSettings, or the engine's default sky when both are empty; null (logged once per name) when
    // the name finds no material.
    static Material* skybox();
};

}  // namespace engine
