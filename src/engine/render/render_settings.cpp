/*
 * Works out the ambient light and sky for the scene in view. The scene and its RenderSettings are
 * looked up again on each call, so a change of scene or field shows at the next call.
 */
#include "engine/render/render_settings.h"
#include "engine/render/physical_bounds.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/assets.h"
#include "engine/render/color.h"
#include "engine/render/frame_state.h"

#include <set>

namespace engine {

void RenderSettings::describe(Describe<RenderSettings>& d) {
    d.field("ambientLight", &RenderSettings::ambientLight).min(0).max(bounds::kBrightestChannel);
    d.field("ambientIntensity", &RenderSettings::ambientIntensity).min(0).max(bounds::kStrongestIntensity);
    d.field("skyMaterial", &RenderSettings::skyMaterial);
}

RenderSettings* RenderSettings::current() {
    Scene* scene = render::sceneInView();
    return scene ? scene->findFirstObjectOfType<RenderSettings>() : nullptr;
}

Material* RenderSettings::skybox() {
    Scene* scene = render::sceneInView();
    if (!scene) return nullptr;
    std::string name = scene->skyMaterial();
    if (name.empty())
        if (const RenderSettings* settings = current()) name = settings->skyMaterial;
    if (name.empty()) {
        return render::engineMaterial("Skybox/Gradient", "scenes have no default sky");
    }
    std::string error;
    Material* material = Assets::material(name, error);
    if (!material) {
        // Kept for the whole process: a name that failed once stays quiet in later scenes too,
        // though each call still returns null.
        static std::set<std::string> reported;
        if (reported.insert(name).second) Log::error("sky material: " + error);
    }
    return material;
}

Vector3 RenderSettings::ambient() {
    RenderSettings* settings = current();
    if (!settings) return Vector3(0.0f);
    // Converted before the intensity is applied, so in linear space an intensity of 2 doubles the
    // light itself, not its gamma-encoded value. Alpha is dropped.
    const Color c = activeColorSpace() == ColorSpace::Linear ? gammaToLinear(settings->ambientLight)
                                                             : settings->ambientLight;
    return Vector3(c) * settings->ambientIntensity;
}

}  // namespace engine
