#pragma once
// PhysicsWorld: the collision world of one scene's colliders (Bullet inside), and the capsule queries the
// player's motion is made of. The world holds no moving bodies of its own: each step it is brought up to date
// with the scene (colliders follow their transforms, appear when shown, go when hidden or destroyed) and
// remembers how each collider moved since the step before, so whatever stands on it can be carried along.
#include <memory>

#include "engine/core/math.h"

namespace engine {

class Collider;
class GameObject;
class Scene;

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Forgets every collider (a new scene).
    void clear();
    // Brings the world up to date with the active, enabled colliders of `scene`, leaving out those on
    // `ignore` and below it (the player's own). With `fresh`, no collider counts as having moved.
    void sync(Scene& scene, const GameObject* ignore, bool fresh);
    // The rigid motion (world pose now times the inverse of the pose at the previous sync) of a collider in
    // the world; false if it did not move or is not in the world.
    bool movement(const Collider& collider, Matrix4x4& motion) const;
    int colliderCount() const;

    struct Hit {
        bool hit = false;
        float fraction = 1.0f;  // of the way from `from` to `to`
        Vector3 normal{0.0f};   // of the surface hit, facing the capsule
        Vector3 point{0.0f};    // where it touched
        Collider* collider = nullptr;
    };
    // Sweeps an upright capsule (centre, radius, end-to-end height) from `from` to `to`. Surfaces the capsule
    // already touches but moves away from or along are not hits.
    Hit sweepCapsule(float radius, float height, const Vector3& from, const Vector3& to) const;
    // The first surface on the segment from `from` to `to`.
    Hit ray(const Vector3& from, const Vector3& to) const;
    // The push that takes a capsule at `at` out of the colliders it overlaps (zero when it is clear).
    Vector3 penetration(float radius, float height, const Vector3& at) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
