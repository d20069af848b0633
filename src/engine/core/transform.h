#pragma once
// Position, rotation and scale of an object relative to its parent; world values are derived on demand.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Transform : public Component {
public:
    Vector3 localPosition() const { return m_localPosition; }
    Quaternion localRotation() const { return m_localRotation; }
    Vector3 localScale() const { return m_localScale; }
    void setLocalPosition(const Vector3& p) { m_localPosition = p; }
    void setLocalRotation(const Quaternion& q) { m_localRotation = q; }
    void setLocalScale(const Vector3& s) { m_localScale = s; }
    Vector3 localEulerAngles() const { return toEuler(m_localRotation); }
    void setLocalEulerAngles(const Vector3& degrees) { m_localRotation = fromEuler(degrees); }

    Vector3 position() const;
    void setPosition(const Vector3& world);
    Quaternion rotation() const;
    void setRotation(const Quaternion& world);
    Vector3 eulerAngles() const { return toEuler(rotation()); }
    void setEulerAngles(const Vector3& degrees) { setRotation(fromEuler(degrees)); }
    Vector3 lossyScale() const;

    Vector3 forward() const;  // +Z of the object in world space
    Vector3 right() const;    // +X
    Vector3 up() const;       // +Y

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 transformPoint(const Vector3& local) const;
    Vector3 transformDirection(const Vector3& local) const;

    // Rotates this object about a world point around a world axis by `degrees` (position and rotation).
    void rotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void translate(const Vector3& worldDelta) { setPosition(position() + worldDelta); }
    void lookAt(const Vector3& worldTarget, const Vector3& worldUp = {0, 1, 0});

    Transform* parent() const { return m_parent; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local values are.
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return m_children; }

private:
    Vector3 m_localPosition{0.0f};
    Quaternion m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_localScale{1.0f};
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
};

}  // namespace engine
