/*
 * Connects a component to its object, its scene and the scheduler. Enabling goes through the
 * scene, and invoke finds its method in the class description before handing it to the scheduler.
 */
#include "engine/core/component.h"

#include <cmath>

#include "engine/core/class_info.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

Transform& Component::transform() const {
    return m_gameObject->transform();
}

void Component::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    // Set before the scene is told, so isActiveAndEnabled already gives the new answer during the
    // refresh.
    m_enabled = enabled;
    m_gameObject->scene().refreshActivation(*this);
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && !isDestroyed() && m_gameObject->activeInHierarchy();
}

const std::string& Component::className() const {
    return m_class->name;
}

void Component::invoke(std::string_view method, float delaySeconds) {
    // Only methods described with delayed() are found here; a button handler of the same name does
    // not count.
    const MethodInfo* target = m_class->findDelayedTarget(method);
    if (!target) {
        Log::error("Trying to invoke method " + className() + "." + std::string(method) +
                   " couldn't be called.");
        return;
    }
    if (std::isnan(delaySeconds)) {
        Log::error("Invoke of " + className() + "." + std::string(method) +
                   " ignored: the delay is not a number");
        return;
    }
    Engine::current().scheduler().request(*this, *target, delaySeconds);
}

}  // namespace engine
