/*
 * Wakes, starts, updates and retires components through guarded callbacks, with flags on each
 * component recording which ones it has had. The passes walk m_order, a flat list of raw pointers
 * rebuilt at the start of a pass when marked dirty. destroy() only marks and queues;
 * flushDestroyed() later makes the last callbacks and frees the memory, so it must run outside the
 * passes, whose pointers would otherwise dangle. Within a frame runStarts() goes ahead of
 * runUpdates(), which skips components that have not started.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/guard.h"

namespace engine {

// Lifecycle hooks are protected on Component; the scene is the one caller.
class Lifecycle {
public:
    static void awake(Component& c) {
        guarded(c, "awake", [&] { c.awake(); });
    }
    static void onEnable(Component& c) {
        guarded(c, "onEnable", [&] { c.onEnable(); });
    }
    static void start(Component& c) {
        guarded(c, "start", [&] { c.start(); });
    }
    static void update(Component& c) {
        guarded(c, "update", [&] { c.update(); });
    }
    static void onDisable(Component& c) {
        guarded(c, "onDisable", [&] { c.onDisable(); });
    }
    static void onDestroy(Component& c) {
        guarded(c, "onDestroy", [&] { c.onDestroy(); });
    }

    // Brings the callbacks in line with the component's present state; repeating it with nothing
    // changed calls nothing. awake needs only an active object, so a disabled component on one
    // still wakes but gets no onEnable.
    static void refresh(Component& c) {
        if (c.isDestroyed()) return;
        if (!c.m_awoken && c.gameObject().activeInHierarchy()) {
            // Set before the call: awake may show or hide its own object and so come back into
            // refresh(), which must not wake it twice.
            c.m_awoken = true;
            awake(c);
        }
        // Asked after awake, which may have hidden, disabled or destroyed the component.
        const bool shouldBeEnabled = c.isActiveAndEnabled();
        if (shouldBeEnabled && !c.m_enableNotified) {
            c.m_enableNotified = true;
            onEnable(c);
        } else if (!shouldBeEnabled && c.m_enableNotified) {
            c.m_enableNotified = false;
            onDisable(c);
        }
    }

    // Undoes only what was done: onDisable if the last notice was onEnable, onDestroy if awake was
    // called. A component that never woke gets neither.
    static void retire(Component& c) {
        if (c.m_enableNotified) {
            c.m_enableNotified = false;
            onDisable(c);
        }
        if (c.m_awoken) onDestroy(c);
    }

    static bool needsStart(const Component& c) { return !c.m_started; }
    static void markStarted(Component& c) { c.m_started = true; }
    static bool started(const Component& c) { return c.m_started; }
    static void markDestroyed(Component& c) { c.markDestroyed(); }
    static void markDestroyed(GameObject& o) { o.markDestroyed(); }
};

Scene::Scene(std::string name) : m_name(std::move(name)) {}

Scene::~Scene() {
    // Going away: nothing wakes or enables again, whatever the last callbacks and the unlinking below do.
    m_activated = false;
    // By index: the callbacks may still add components and objects, which go with the rest.
    for (size_t i = 0; i < m_objects.size(); ++i)
        for (size_t j = 0; j < m_objects[i]->m_components.size(); ++j)
            Lifecycle::retire(*m_objects[i]->m_components[j]);
    // Children are deleted with the list; unlink them first so no transform points at a freed parent.
    for (auto& object : m_objects) object->transform().setParent(nullptr, false);
}

// Each object has its own allocation, so the returned reference survives later growth of
// m_objects. Under `parent` the new object keeps its local values.
GameObject& Scene::createObject(std::string name, Transform* parent) {
    m_objects.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& object = *m_objects.back();
    if (parent) object.transform().setParent(parent, false);
    m_orderDirty = true;
    return object;
}

// Takes the first match at each step and never goes back: for "Canvas/Gate", if the first Canvas
// has no Gate the result is null, even when a second Canvas has one. An empty path gives null.
GameObject* Scene::find(std::string_view path) const {
    const Transform* level = nullptr;
    GameObject* found = nullptr;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        found = nullptr;
        forEachChildNamed(level, path.substr(0, slash), [&](GameObject& match) {
            found = &match;
            return false;
        });
        if (!found) return nullptr;
        level = &found->transform();
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return found;
}

void Scene::destroy(GameObject& object) {
    if (object.isDestroyed()) return;
    // Children queue ahead of their parent: destroying Canvas, with Gate below it and Text below
    // that, queues Text, Gate, Canvas.
    for (Transform* child : object.transform().children()) destroy(child->gameObject());
    for (auto& c : object.m_components) Lifecycle::markDestroyed(*c);
    Lifecycle::markDestroyed(object);
    m_pendingObjects.push_back(&object);
}

void Scene::destroy(Component& component) {
    if (component.isDestroyed()) return;
    if (&component == &component.gameObject().transform()) {
        destroy(component.gameObject());  // an object without its transform makes no sense
        return;
    }
    Lifecycle::markDestroyed(component);
    m_pendingComponents.push_back(&component);
}

const std::vector<Ref<Component>>& Scene::componentsOfClass(std::string_view className) const {
    static const std::vector<Ref<Component>> none;
    auto it = m_byClass.find(std::string(className));
    return it == m_byClass.end() ? none : it->second;
}

void Scene::indexComponentsByClass() {
    m_byClass.clear();
    for (const auto& object : m_objects)
        for (const auto& c : object->m_components)
            m_byClass[c->className()].push_back(Ref<Component>(c.get()));
}

void Scene::rebuildOrder() {
    m_order.clear();
    for (const auto& object : m_objects)
        for (const auto& c : object->m_components) m_order.push_back(c.get());
    m_orderDirty = false;
}

void Scene::activate() {
    // Set ahead of the loop, so an object that some awake shows or re-parents is refreshed at
    // once.
    m_activated = true;
    if (m_orderDirty) rebuildOrder();
    const size_t count = m_order.size();
    for (size_t i = 0; i < count; ++i) Lifecycle::refresh(*m_order[i]);
}

void Scene::runStarts() {
    if (m_orderDirty) rebuildOrder();
    const size_t count = m_order.size();
    for (size_t i = 0; i < count; ++i) {
        Component& c = *m_order[i];
        if (Lifecycle::needsStart(c) && c.isActiveAndEnabled()) {
            // Marked first, so a start cut short by a missing reference is not run again.
            Lifecycle::markStarted(c);
            Lifecycle::start(c);
        }
    }
}

void Scene::runUpdates() {
    if (m_orderDirty) rebuildOrder();
    const size_t count = m_order.size();
    for (size_t i = 0; i < count; ++i) {
        Component& c = *m_order[i];
        if (Lifecycle::started(c) && c.isActiveAndEnabled()) Lifecycle::update(c);
    }
}

void Scene::refreshActivation(GameObject& object) {
    if (!m_activated) return;  // a scene being built wakes all at once in activate()
    // By index: a waking component may add components to this object or children to it.
    for (size_t i = 0; i < object.m_components.size(); ++i) Lifecycle::refresh(*object.m_components[i]);
    const auto& children = object.transform().children();
    for (size_t i = 0; i < children.size(); ++i) refreshActivation(children[i]->gameObject());
}

void Scene::refreshActivation(Component& component) {
    if (m_activated) Lifecycle::refresh(component);
}

void Scene::flushDestroyed() {
    // Callbacks below may destroy more; keep going until nothing is pending.
    while (!m_pendingObjects.empty() || !m_pendingComponents.empty()) {
        // Moved out so that destroy() calls made by callbacks fill a fresh list, not the one being
        // walked. Components go before objects because a queued component may belong to a queued
        // object, which must still exist here.
        auto components = std::move(m_pendingComponents);
        m_pendingComponents.clear();
        for (Component* c : components) {
            Lifecycle::retire(*c);
            auto& list = c->gameObject().m_components;
            // Searched for only after retire(), whose callbacks may have added components and
            // moved the list.
            list.erase(std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; }));
        }
        auto objects = std::move(m_pendingObjects);
        m_pendingObjects.clear();
        for (GameObject* o : objects) destroyNow(*o);
        // m_order still holds pointers to what was just freed.
        m_orderDirty = true;
    }
}

void Scene::destroyNow(GameObject& object) {
    for (size_t i = 0; i < object.m_components.size(); ++i) Lifecycle::retire(*object.m_components[i]);
    // Takes the object off its parent's child list, which would otherwise keep a pointer to freed
    // memory.
    object.transform().setParent(nullptr, false);
    // Walks a copy, as setParent() takes each child off the original list. A child moved here
    // after destroy() was called is not marked destroyed and lives on as a root.
    for (Transform* child : std::vector<Transform*>(object.transform().children()))
        child->setParent(nullptr, false);
    auto it =
        std::find_if(m_objects.begin(), m_objects.end(), [&](const auto& p) { return p.get() == &object; });
    if (it != m_objects.end()) m_objects.erase(it);
}

}  // namespace engine
