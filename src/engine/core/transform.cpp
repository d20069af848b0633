/*
 * Stores only local values and works out world ones by recursing up the parent chain on each call,
 * so there is no cache to invalidate but deep chains cost more. World setters convert through the
 * parent and write the local value. setParent() keeps the parent pointer and the child lists in
 * step, then has the scene refresh activation.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

// Scale applies first, then rotation, then translation, then the parent: with scale 2 and position
// (1,0,0), unrotated and without a parent, local (1,0,0) lands at (3,0,0).
Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = glm::translate(Matrix4x4(1.0f), m_localPosition) * glm::mat4_cast(m_localRotation) *
                      glm::scale(Matrix4x4(1.0f), m_localScale);
    return m_parent ? m_parent->localToWorldMatrix() * local : local;
}

// Needs a non-zero scale on each axis all the way up; a flattened axis has no inverse.
// setPosition() under a parent relies on this too.
Matrix4x4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::position() const {
    return m_parent ? Vector3(m_parent->localToWorldMatrix() * Vector4(m_localPosition, 1.0f))
                    : m_localPosition;
}

void Transform::setPosition(const Vector3& world) {
    m_localPosition = m_parent ? Vector3(m_parent->worldToLocalMatrix() * Vector4(world, 1.0f)) : world;
}

Quaternion Transform::rotation() const {
    return m_parent ? m_parent->rotation() * m_localRotation : m_localRotation;
}

void Transform::setRotation(const Quaternion& world) {
    m_localRotation = m_parent ? glm::inverse(m_parent->rotation()) * world : world;
}

// Multiplies axis by axis and ignores rotation, so it is inexact for a turned child of an unevenly
// scaled parent.
Vector3 Transform::lossyScale() const {
    return m_parent ? m_parent->lossyScale() * m_localScale : m_localScale;
}

Vector3 Transform::forward() const {
    return glm::normalize(rotation() * Vector3(0, 0, 1));
}
Vector3 Transform::right() const {
    return glm::normalize(rotation() * Vector3(1, 0, 0));
}
Vector3 Transform::up() const {
    return glm::normalize(rotation() * Vector3(0, 1, 0));
}

Vector3 Transform::transformPoint(const Vector3& local) const {
    return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::transformDirection(const Vector3& local) const {
    return rotation() * local;
}

// The offset from the point is turned, then added back: from (3,0,0), 180 degrees about Y around
// (1,0,0) turns offset 2 into -2 and ends at (-1,0,0).
void Transform::rotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    const Quaternion turn = angleAxis(degrees, axis);
    setPosition(point + turn * (position() - point));
    setRotation(turn * rotation());
}

void Transform::lookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    const Vector3 dir = worldTarget - position();
    // A zero vector cannot be normalized, so the rotation is left as it was.
    if (glm::length(dir) == 0.0f) return;
    // quatLookAt looks down -Z; our forward is +Z.
    setRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

// `parent` must not be this transform or one below it, since world values recurse until they meet
// a null parent.
void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    // Read before the link changes, as all three depend on the old parent.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_parent = parent;
    if (m_parent) m_parent->m_children.push_back(this);
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        // World scale 2 under a parent of scale 4 becomes local 0.5.
        m_localScale = m_parent ? worldScale / m_parent->lossyScale() : worldScale;
    }
    // Under a hidden parent the object is hidden too (and shown again when moved out).
    gameObject().scene().refreshActivation(gameObject());
}

}  // namespace engine
