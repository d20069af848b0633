#pragma once
// GameObject: a named node of a scene with a Transform and an ordered list of components. Objects are owned
// by their Scene; code holds them through Ref<GameObject>.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/class_info.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    Scene& scene() const { return *m_scene; }
    Transform& transform() const { return *m_transform; }
    // Path from the scene root, names joined by '/': how scene files and log lines name objects.
    std::string path() const;

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const;
    // Show or hide. A hidden object keeps its transform; its components get onDisable, and onEnable
    // (with awake on first activation) when it is shown again.
    void setActive(bool active);

    template <class T>
    T& addComponent() {
        auto component = std::make_unique<T>();
        T& ref = *component;
        attach(std::move(component), classInfoOf<T>());
        return ref;
    }
    Component& addComponent(const ClassInfo& info);

    template <class T>
    T* getComponent() const {
        for (const auto& c : m_components)
            if (auto* typed = dynamic_cast<T*>(c.get()); typed && !c->isDestroyed()) return typed;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> found;
        forEachComponent<T>([&](T& c) { found.push_back(&c); });
        return found;
    }
    // The same components visited in place, for per-frame walks that must not allocate.
    template <class T, class F>
    void forEachComponent(F&& visit) const {
        for (const auto& c : m_components)
            if (auto* typed = dynamic_cast<T*>(c.get()); typed && !c->isDestroyed()) visit(*typed);
    }
    template <class T>
    T* getComponentInChildren() const {
        if (T* own = getComponent<T>()) return own;
        for (Transform* child : m_transform->children())
            if (T* found = child->gameObject().getComponentInChildren<T>()) return found;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

private:
    friend class Scene;
    void attach(std::unique_ptr<Component> component, const ClassInfo& info);

    Scene* m_scene;
    std::string m_name;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
    bool m_activeSelf = true;
};

}  // namespace engine
