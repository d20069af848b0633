#pragma once
// Scene: owns its objects (in scene-file order, objects made at run time after them) and runs their
// lifecycle: awake/onEnable on activation, start before the first update, update per frame, and at the
// end of the frame onDisable/onDestroy and deletion of what was destroyed.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace engine {

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();  // every remaining component gets onDisable/onDestroy, in scene order
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return m_name; }
    // The material of the scene's sky, by name; empty is the engine's default sky. Each scene starts with
    // its own, so a sky replaced by a script lasts until the next load.
    const std::string& skyMaterial() const { return m_skyMaterial; }
    void setSkyMaterial(std::string material) { m_skyMaterial = std::move(material); }

    GameObject& createObject(std::string name, Transform* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return m_objects; }

    // Object by path from the root ("Canvas/Gate/Text"); null if there is none. Destroyed objects are
    // skipped.
    GameObject* find(std::string_view path) const;

    // One step of a path: the objects directly under `parent` (the roots when null) with this name, in order,
    // destroyed ones skipped, for as long as `visit` returns true. Both find() and the scene loader's path
    // resolution walk with it.
    template <class F>
    void forEachChildNamed(const Transform* parent, std::string_view name, F&& visit) const {
        auto offer = [&](GameObject& candidate) {
            return candidate.isDestroyed() || candidate.name() != name || visit(candidate);
        };
        if (!parent) {
            for (const auto& object : m_objects)
                if (!object->transform().parent() && !offer(*object)) return;
        } else {
            for (Transform* child : parent->children())
                if (!offer(child->gameObject())) return;
        }
    }

    // The first component of type T, in scene order, that is enabled on an object active in the hierarchy.
    template <class T>
    T* findFirstObjectOfType() const {
        T* first = nullptr;
        forEachActiveAndEnabled<T>([&](T& c) {
            first = &c;
            return false;
        });
        return first;
    }
    // All of them, in the same order.
    // Visits every such component in scene order without gathering them: for per-frame walks that must
    // not allocate.
    template <class T, class F>
    void forEachObjectOfType(F&& visit) const {
        forEachActiveAndEnabled<T>([&](T& c) {
            visit(c);
            return true;
        });
    }
    template <class T>
    std::vector<T*> findObjectsOfType() const {
        std::vector<T*> found;
        forEachActiveAndEnabled<T>([&](T& c) {
            found.push_back(&c);
            return true;
        });
        return found;
    }

    // Destroyed at once for every Ref; removed with its components and children at the end of the frame.
    void destroy(GameObject& object);
    void destroy(Component& component);

    // Components of one class in scene-file order, as the scenario runner's C#i addresses count them;
    // fixed when the scene is loaded, so destroying one never shifts the others.
    const std::vector<Ref<Component>>& componentsOfClass(std::string_view className) const;
    void indexComponentsByClass();

    // Lifecycle, driven by the frame loop.
    void activate();  // awake + onEnable of everything active, at load
    void runStarts();
    void runUpdates();
    void flushDestroyed();

    // Re-evaluates enable state below `object` after a show/hide or an enabled change.
    void refreshActivation(GameObject& object);
    void refreshActivation(Component& component);
    void markOrderDirty() { m_orderDirty = true; }
    bool activated() const { return m_activated; }

private:
    // What both finds visit, in scene order, for as long as `visit` returns true.
    template <class T, class F>
    void forEachActiveAndEnabled(F&& visit) const {
        for (const auto& object : m_objects) {
            if (object->isDestroyed() || !object->activeInHierarchy()) continue;
            for (const auto& c : object->components())
                if (auto* typed = dynamic_cast<T*>(c.get()); typed && typed->isActiveAndEnabled())
                    if (!visit(*typed)) return;
        }
    }

    void rebuildOrder();
    void destroyNow(GameObject& object);

    std::string m_name;
    std::string m_skyMaterial;
    std::vector<std::unique_ptr<GameObject>> m_objects;
    std::vector<Component*> m_order;
    bool m_orderDirty = true;
    bool m_activated = false;
    std::vector<GameObject*> m_pendingObjects;
    std::vector<Component*> m_pendingComponents;
    std::unordered_map<std::string, std::vector<Ref<Component>>> m_byClass;
};

}  // namespace engine
