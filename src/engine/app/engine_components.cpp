/*
 * Ties each engine component class to a type name, with one registerComponent call per class. The
 * calls cover transforms, rendering, widgets, audio, animation, the player and the collider
 * shapes. The class is a template argument, so its header has to be included here.
 */
#include "engine/app/engine_components.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/describe.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/plane_collider.h"
#include "engine/physics/player_controller.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_processing.h"
#include "engine/render/render_settings.h"
#include "engine/ui/escape_key.h"
#include "engine/ui/widgets.h"

namespace engine {

// The string is the name scene files use and the template argument is the class behind it. They
// are spelled alike, but they are separate: a renamed class must keep its old string, or existing
// scene files no longer match it. A new component needs a line here.
void registerEngineComponents() {
    registerComponent<Transform>("Transform");
    registerComponent<Camera>("Camera");
    registerComponent<Light>("Light");
    registerComponent<MeshFilter>("MeshFilter");
    registerComponent<MeshRenderer>("MeshRenderer");
    registerComponent<RenderSettings>("RenderSettings");
    registerComponent<PostProcessing>("PostProcessing");
    registerComponent<RectTransform>("RectTransform");
    registerComponent<Label>("Label");
    registerComponent<Image>("Image");
    registerComponent<Button>("Button");
    registerComponent<Slider>("Slider");
    registerComponent<InputField>("InputField");
    registerComponent<EscapeKey>("EscapeKey");
    registerComponent<AudioSource>("AudioSource");
    registerComponent<Animator>("Animator");
    registerComponent<PlayerController>("PlayerController");
    // Each collider shape has its own name, so a new shape needs its own entry.
    registerComponent<BoxCollider>("BoxCollider");
    registerComponent<SphereCollider>("SphereCollider");
    registerComponent<CapsuleCollider>("CapsuleCollider");
    registerComponent<PlaneCollider>("PlaneCollider");
    registerComponent<TerrainCollider>("TerrainCollider");
}

}  // namespace engine
