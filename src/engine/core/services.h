#pragma once
// The engine services as the game sees them: static entry points onto the running Engine.
#include <cstdint>
#include <string>

namespace engine {

class GameObject;
class Component;

struct Time {
    static float deltaTime();
    static float time();                  // game seconds since launch
    static float realtimeSinceStartup();  // unscaled seconds since launch
    static std::uint64_t frameCount();
    static std::uint64_t renderedFrameCount();
};

struct SceneManager {
    // Takes effect at the end of the frame; statements after the request still run.
    static void loadScene(const std::string& name);
    static std::string activeSceneName();
};

// The current scene's sky, as its material's name (see Scene::skyMaterial).
struct SceneSky {
    static void setMaterial(const std::string& name);
    static std::string material();
};

struct Application {
    static void setTargetFrameRate(int fps);  // 0 or less: no explicit cap
    static int targetFrameRate();
    static void quit();
    static bool quitRequested();
    static bool isPlaying();
    static void setPlaying(bool playing);
    static void resetForLaunch();  // clears the quit flag and frame cap, as a fresh process has them
};

// Show/hide and destroy, as the game calls them.
void destroy(GameObject& object);
void destroy(Component& component);

}  // namespace engine
