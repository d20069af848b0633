#include "engine/core/game_object.h"

#include "engine/core/scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : m_scene(&scene), m_name(std::move(name)) {
    addComponent<Transform>();
    m_transform = static_cast<Transform*>(m_components.front().get());
}

GameObject::~GameObject() = default;

std::string GameObject::path() const {
    std::string result = m_name;
    for (Transform* p = m_transform->parent(); p; p = p->parent())
        result = p->gameObject().name() + "/" + result;
    return result;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = m_transform; t; t = t->parent())
        if (!t->gameObject().m_activeSelf) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    m_scene->refreshActivation(*this);
}

Component& GameObject::addComponent(const ClassInfo& info) {
    auto component = info.create();
    Component& ref = *component;
    attach(std::move(component), info);
    return ref;
}

void GameObject::attach(std::unique_ptr<Component> component, const ClassInfo& info) {
    component->m_gameObject = this;
    component->m_class = &info;
    // Every Ref field names itself in a missing-reference line, whether a scene file fills it or not.
    for (const FieldInfo& field : info.fields) field.nameRefs(*component, field.name.c_str());
    Component& added = *component;
    m_components.push_back(std::move(component));
    m_scene->markOrderDirty();
    // Added at run time: wakes at once, as a scene object would have at load.
    if (m_scene->activated()) m_scene->refreshActivation(added);
}

}  // namespace engine
