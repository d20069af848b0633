#pragma once
// Test-only driver for the game-flow tests: one fresh launch on the game's own scenes, frames of a fixed
// length, and lookups that fail the test (instead of crashing) when the scene lacks what it needs.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/app/host.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"
#include "support/log_lines.h"

namespace flow {

class Run {
public:
    explicit Run(const std::string& firstScene = "Start") { launched = host.launch(firstScene); }

    void frames(int count) {
        for (int i = 0; i < count; ++i) host.frame(dt);
    }
    // As the scenario runner's `wait`: enough whole frames to cover the time.
    void seconds(double s) { frames(static_cast<int>(std::ceil(s / dt - 1e-6))); }

    engine::Scene& scene() { return host.engine().scene(); }
    std::string sceneName() { return scene().name(); }

    engine::GameObject* find(const std::string& path) { return scene().find(path); }
    engine::GameObject& object(const std::string& path) {
        engine::GameObject* found = find(path);
        if (!found) throw std::runtime_error("no object " + path + " in scene " + sceneName());
        return *found;
    }
    template <class T>
    T& component(const std::string& path) {
        T* found = object(path).getComponent<T>();
        if (!found) throw std::runtime_error("no such component on " + path);
        return *found;
    }

    bool logged(const std::string& line) const { return testlog::count(line) > 0; }

    engine::Host host;
    bool launched = false;
    float dt = 1.0f / 60.0f;
};

}  // namespace flow
