#pragma once
// Component: behaviour attached to a GameObject. The engine drives the lifecycle hooks; game and lighting
// components override the ones they need. Engine hooks are camelCase; the game's own handlers keep their
// historical names and are found through the class's description (see engine/core/describe.h).
#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace engine {

class GameObject;
class Transform;
struct ClassInfo;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Runs the method registered under `method` on this component after `delaySeconds` of game time.
    // Every request adds one call; nothing cancels them but this component's destruction or a scene load.
    void invoke(std::string_view method, float delaySeconds);

    const ClassInfo& classInfo() const { return *m_class; }
    const std::string& className() const;

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class GameObject;
    friend class Scene;
    friend class Lifecycle;

    GameObject* m_gameObject = nullptr;
    const ClassInfo* m_class = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enableNotified = false;  // onEnable ran and onDisable has not yet
};

}  // namespace engine
