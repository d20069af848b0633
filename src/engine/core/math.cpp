/*
 * Measures and steps between points, and converts rotations between Euler degrees and quaternions.
 * fromEuler and toEuler rely on the same yaw * pitch * roll order, so they must change together.
 */
#include "engine/core/math.h"

#include <cmath>

namespace engine {

float distance(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

Vector3 moveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    // Compared squared, as the standard rule states it; the square root only scales the step.
    const Vector3 delta = target - current;
    const float squared = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
    // The zero test also prevents a division by zero below. Squaring hides the sign, so a negative
    // step is kept out here and moves away from the target.
    if (squared == 0.0f || (maxDistanceDelta >= 0.0f && squared <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + delta / std::sqrt(squared) * maxDistanceDelta;
}

Quaternion angleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quaternion fromEuler(const Vector3& degrees) {
    return angleAxis(degrees.y, {0, 1, 0}) * angleAxis(degrees.x, {1, 0, 0}) *
           angleAxis(degrees.z, {0, 0, 1});
}

Vector3 toEuler(const Quaternion& q) {
    // Rotation matrix of yaw(Y) * pitch(X) * roll(Z); recover the three angles from its entries.
    const glm::mat3 m = glm::mat3_cast(q);
    // Rounding can push the entry just past 1, where asin gives NaN.
    const float sinPitch = glm::clamp(-m[2][1], -1.0f, 1.0f);
    const float pitch = std::asin(sinPitch);
    float yaw, roll;
    if (std::abs(sinPitch) < 0.9999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near 90 degrees of pitch, yaw and roll turn about one axis, so yaw takes both: pitch 90,
        // yaw 30, roll 10 returns yaw 20, roll 0.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0.0f;
    }
    auto wrap = [](float deg) { return deg < 0.0f ? deg + 360.0f : deg; };
    return {wrap(glm::degrees(pitch)), wrap(glm::degrees(yaw)), wrap(glm::degrees(roll))};
}

}  // namespace engine
