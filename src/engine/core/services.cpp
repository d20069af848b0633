/*
 * Passes time, scene and sky calls to whichever Engine is current at that moment, while the frame
 * cap and the quit and playing flags sit in one process-wide AppState. That state belongs to no
 * engine and outlasts them, so a further launch in the same process needs resetForLaunch() to
 * start from the defaults.
 */
#include "engine/core/services.h"

#include "engine/core/engine.h"

namespace engine {

namespace {
struct AppState {
    int targetFrameRate = -1;
    bool quitRequested = false;
    bool playing = true;
};
AppState& app() {
    static AppState state;
    return state;
}
}  // namespace

float Time::deltaTime() {
    return Engine::current().deltaTime();
}
// A float loses fine steps as it grows: past 131072 seconds (about 36 hours) neighbouring values
// are 1/64 s apart, close to a whole frame at 60 fps.
float Time::time() {
    return static_cast<float>(Engine::current().time());
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(Engine::current().unscaledTime());
}
std::uint64_t Time::frameCount() {
    return Engine::current().frameCount();
}
std::uint64_t Time::renderedFrameCount() {
    return Engine::current().renderedFrameCount();
}

void SceneManager::loadScene(const std::string& name) {
    Engine::current().requestLoad(name);
}
std::string SceneManager::activeSceneName() {
    return Engine::current().hasScene() ? Engine::current().scene().name() : std::string();
}

void SceneSky::setMaterial(const std::string& name) {
    Engine::current().scene().setSkyMaterial(name);
}
std::string SceneSky::material() {
    return Engine::current().hasScene() ? Engine::current().scene().skyMaterial() : std::string();
}

void Application::setTargetFrameRate(int fps) {
    app().targetFrameRate = fps;
}
int Application::targetFrameRate() {
    return app().targetFrameRate;
}
void Application::quit() {
    app().quitRequested = true;
}
bool Application::quitRequested() {
    return app().quitRequested;
}
bool Application::isPlaying() {
    return app().playing;
}
void Application::setPlaying(bool playing) {
    app().playing = playing;
}
// Puts back the playing flag (true) as well.
void Application::resetForLaunch() {
    app() = AppState{};
}

// Goes by the scene the object belongs to, without asking the current Engine.
void destroy(GameObject& object) {
    object.scene().destroy(object);
}
void destroy(Component& component) {
    component.gameObject().scene().destroy(component);
}

}  // namespace engine
