#pragma once
// Math vocabulary of the engine: glm types under engine names, plus the few helpers the game relies on
// with exact semantics (single-precision distance, move-toward that lands exactly).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;
using Color = glm::vec4;

// Euclidean distance in single precision, as the proximity tests compare it.
float distance(const Vector3& a, const Vector3& b);

// Steps `current` toward `target` by at most `maxDistanceDelta`; lands exactly on the target when the
// remaining distance is zero or not greater than the step, so an exact equality test succeeds on arrival.
Vector3 moveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);

Quaternion angleAxis(float degrees, const Vector3& axis);
Quaternion fromEuler(const Vector3& degrees);  // applied Z, then X, then Y (yaw last)
Vector3 toEuler(const Quaternion& q);          // degrees, inverse of fromEuler

}  // namespace engine
