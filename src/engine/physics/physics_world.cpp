/*
 * Mirrors a scene's colliders in a Bullet collision world and answers capsule and ray queries
 * against it. sync walks the scene, keeps one Body per collider, rebuilds shapes that changed,
 * records poses and takes out bodies it did not meet. The queries read that world and get from a
 * Bullet object back to its collider through the user pointer sync sets. movement compares the two
 * poses a Body holds, so its answer covers the last sync only. Nothing here steps a simulation.
 */
#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"

namespace engine {

namespace {

btVector3 toBullet(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vector3 fromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

// Position and rotation only: scale goes into the shape.
Matrix4x4 rigidPose(const Transform& t) {
    return glm::translate(Matrix4x4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
}

// The walk starts at the object itself, so the root counts as within its own subtree.
bool isWithin(const GameObject& object, const GameObject& root) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

// Bullet measures a capsule between its cap centres: radius 0.35 and height 1.7 give 1.0. Heights
// under two radii are held at 0, which leaves a sphere.
std::unique_ptr<btConvexShape> capsuleShape(float radius, float height) {
    return std::make_unique<btCapsuleShape>(radius, std::max(height - 2.0f * radius, 0.0f));
}

// The closest surface the capsule runs into; touching surfaces it leaves or slides along do not stop it.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    // The two points must differ, since a zero direction cannot be normalised; sweepCapsule
    // returns early for that case.
    SweepCallback(const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), direction((to - from).normalized()) {}

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        // Bullet may hand the normal over in the hit object's frame; it has to be in world space
        // to compare with the direction.
        const btVector3 normal =
            normalInWorldSpace
                ? result.m_hitNormalLocal
                : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Returning the unchanged fraction drops this hit without shortening the sweep. Moving
        // down onto a floor gives a dot product of -1 and is kept; moving level across it gives 0
        // and is dropped.
        if (normal.dot(direction) > -1e-3f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    btVector3 direction;
};

// The deepest overlap with each collider, as the push that resolves it.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    explicit PenetrationCallback(const btCollisionObject* self) : self(self) {}

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Bullet's contact distance is negative for an overlap, so -0.02 is a depth of 0.02.
        const float depth = -point.getDistance();
        if (depth <= 1e-4f) return 0;
        // The normal points from b towards a.
        const bool selfIsA = a->getCollisionObject() == self;
        const btCollisionObject* other = selfIsA ? b->getCollisionObject() : a->getCollisionObject();
        const btVector3 away = selfIsA ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        auto& deepest = pushes[other];
        // A flat contact can report several points for one collider; adding them all would push
        // the capsule out several times over.
        if (depth > deepest.first) deepest = {depth, away * depth};
        return 0;
    }

    const btCollisionObject* self;
    std::unordered_map<const btCollisionObject*, std::pair<float, btVector3>> pushes;
};

// [SECTION] Bodies

struct Body {
    Ref<Collider> collider;
    ColliderShape shape;  // Bullet reads a height field's samples in place from here
    std::unique_ptr<btCollisionShape> btShape;
    btCollisionObject object;
    Vector3 shapeOffset{0.0f};  // where Bullet's shape origin sits in the object's frame
    Matrix4x4 previous{1.0f}, current{1.0f};
    bool inWorld = false;
    bool reported = false;  // its problem has been logged
    // The generation of the last sync that met this collider; an older number tells sync to take
    // the body out.
    unsigned seen = 0;
};

}  // namespace

struct PhysicsWorld::Impl {
    // The world keeps pointers to the three objects declared before it, so this order makes it go
    // first on destruction.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    // Bodies are held by pointer so that their addresses, which Bullet and the user pointers keep,
    // survive a rehash of the map.
    std::unordered_map<const Collider*, std::unique_ptr<Body>> bodies;
    unsigned generation = 0;

    void remove(Body& body) {
        if (!body.inWorld) return;
        world.removeCollisionObject(&body.object);
        body.inWorld = false;
    }

    // Bullet keeps pointers into a shape's data, so a changed shape is rebuilt with the body out of the
    // world.
    void build(Body& body, const ColliderShape& shape) {
        remove(body);
        // The old shape goes before body.shape is overwritten, because a height field still points
        // into the samples there.
        body.btShape.reset();
        body.shape = shape;
        body.shapeOffset = shape.center;
        switch (shape.kind) {
            case ColliderShape::Kind::Box:
                body.btShape = std::make_unique<btBoxShape>(toBullet(shape.halfExtents));
                break;
            case ColliderShape::Kind::Sphere:
                body.btShape = std::make_unique<btSphereShape>(shape.radius);
                break;
            case ColliderShape::Kind::Capsule:
                body.btShape = capsuleShape(shape.radius, shape.height);
                break;
            case ColliderShape::Kind::Heightfield: {
                // The samples are taken from the body's own copy, since the argument is a local of
                // sync and ends with it. There must be at least one, as low and high are
                // dereferenced.
                const std::vector<float>& heights = body.shape.heights;
                const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
                auto field = std::make_unique<btHeightfieldTerrainShape>(
                    shape.resolution, shape.resolution, heights.data(), *low, *high, 1, false);
                field->setLocalScaling({shape.cellSize.x, 1.0f, shape.cellSize.y});
                field->setMargin(0.0f);
                // Bullet centres a height field on its bounds; ours starts at the object's origin.
                const float cells = static_cast<float>(shape.resolution - 1);
                // With 5 samples a side and cells of 2, the shift is 4 along x and z; heights from
                // -1 to 3 shift it up by 1.
                body.shapeOffset += Vector3(shape.cellSize.x * cells * 0.5f, (*low + *high) * 0.5f,
                                            shape.cellSize.y * cells * 0.5f);
                body.btShape = std::move(field);
                break;
            }
        }
        body.object.setCollisionShape(body.btShape.get());
    }

    void place(Body& body) {
        // The offset is multiplied on the right, so it turns with the object.
        const Matrix4x4 pose = body.current * glm::translate(Matrix4x4(1.0f), body.shapeOffset);
        btTransform t;
        t.setFromOpenGLMatrix(&pose[0][0]);
        body.object.setWorldTransform(t);
    }
};

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    clear();
}

void PhysicsWorld::clear() {
    // The world holds raw pointers to the bodies, so they leave it before they are freed.
    for (auto& [key, body] : m_impl->bodies) m_impl->remove(*body);
    m_impl->bodies.clear();
}

void PhysicsWorld::sync(Scene& scene, const GameObject* ignore, bool fresh) {
    Impl& w = *m_impl;
    const unsigned generation = ++w.generation;
    scene.forEachObjectOfType<Collider>([&](Collider& each) {
        Collider* collider = &each;
        // A skipped collider keeps its old generation, so a body it already had is taken out by
        // the loop at the end.
        if (ignore && isWithin(collider->gameObject(), *ignore)) return;
        auto& slot = w.bodies[collider];
        // The map is keyed by address, which a new collider can reuse, so the Ref is checked as
        // well before a body is kept.
        if (!slot || slot->collider.get() != collider) {
            if (slot) w.remove(*slot);
            slot = std::make_unique<Body>();
            slot->collider = Ref<Collider>(collider);
            slot->object.setUserPointer(slot.get());
        }
        Body& body = *slot;
        body.seen = generation;
        // The faulty collider's body stays in the map, marked as seen, so its error is logged once
        // and not at every sync. Once the problem clears, a later one is logged again.
        if (const std::string problem = collider->problem(); !problem.empty()) {
            if (!body.reported)
                Log::error(collider->className() + " on '" + collider->gameObject().path() + "': " + problem);
            body.reported = true;
            w.remove(body);
            body.btShape.reset();
            return;
        }
        body.reported = false;
        const Transform& t = collider->transform();
        const ColliderShape shape = collider->shape(t.lossyScale());
        const bool rebuilt = !body.btShape || !(shape == body.shape);
        if (rebuilt) w.build(body, shape);
        const Matrix4x4 pose = rigidPose(t);
        // A body entering the world, or any body in a fresh sync, gets two equal poses, so
        // movement reports nothing for it.
        body.previous = body.inWorld && !fresh ? body.current : pose;
        body.current = pose;
        if (rebuilt || body.previous != body.current) {
            w.place(body);
            if (body.inWorld) w.world.updateSingleAabb(&body.object);
        }
        if (!body.inWorld) {
            w.world.addCollisionObject(&body.object);
            body.inWorld = true;
        }
    });
    // Bodies not met this time leave the world. Those whose collider still exists keep their built
    // shape for when they are met again; the others are erased.
    for (auto it = w.bodies.begin(); it != w.bodies.end();) {
        Body& body = *it->second;
        if (body.seen == generation) {
            ++it;
            continue;
        }
        w.remove(body);
        if (!body.collider.get())
            it = w.bodies.erase(it);
        else
            ++it;
    }
}

bool PhysicsWorld::movement(const Collider& collider, Matrix4x4& motion) const {
    auto it = m_impl->bodies.find(&collider);
    if (it == m_impl->bodies.end() || !it->second->inWorld) return false;
    const Body& body = *it->second;
    if (body.previous == body.current) return false;
    // This maps world points from the old pose to the new one: a platform going from x = 2 to x =
    // 3 gives a shift of +1. On a false return motion is left untouched.
    motion = body.current * glm::inverse(body.previous);
    return true;
}

int PhysicsWorld::colliderCount() const {
    return m_impl->world.getNumCollisionObjects();
}

PhysicsWorld::Hit PhysicsWorld::sweepCapsule(float radius, float height, const Vector3& from,
                                             const Vector3& to) const {
    Hit hit;
    if (from == to) return hit;
    const auto shape = capsuleShape(radius, height);
    const btTransform start(btQuaternion::getIdentity(), toBullet(from));
    const btTransform end(btQuaternion::getIdentity(), toBullet(to));
    SweepCallback callback(start.getOrigin(), end.getOrigin());
    m_impl->world.convexSweepTest(shape.get(), start, end, callback);
    if (!callback.hasHit()) return hit;
    hit.hit = true;
    hit.fraction = callback.m_closestHitFraction;
    const Vector3 normal = fromBullet(callback.m_hitNormalWorld);
    // A zero normal cannot be normalised, so the direction back along the sweep stands in for it.
    hit.normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : glm::normalize(from - to);
    hit.point = fromBullet(callback.m_hitPointWorld);
    auto* body = static_cast<const Body*>(callback.m_hitCollisionObject->getUserPointer());
    hit.collider = body ? body->collider.get() : nullptr;
    return hit;
}

// From (0, 2, 0) to (0, -2, 0) over a floor at y = 0, the fraction is 0.5 and the normal points
// up.
PhysicsWorld::Hit PhysicsWorld::ray(const Vector3& from, const Vector3& to) const {
    Hit hit;
    btCollisionWorld::ClosestRayResultCallback callback(toBullet(from), toBullet(to));
    m_impl->world.rayTest(toBullet(from), toBullet(to), callback);
    if (!callback.hasHit()) return hit;
    hit.hit = true;
    hit.fraction = callback.m_closestHitFraction;
    hit.normal = glm::normalize(fromBullet(callback.m_hitNormalWorld));
    hit.point = fromBullet(callback.m_hitPointWorld);
    auto* body = static_cast<const Body*>(callback.m_collisionObject->getUserPointer());
    hit.collider = body ? body->collider.get() : nullptr;
    return hit;
}

Vector3 PhysicsWorld::penetration(float radius, float height, const Vector3& at) const {
    const auto shape = capsuleShape(radius, height);
    // The probe is never added to the world; contactTest checks it against the objects there.
    btCollisionObject probe;
    probe.setCollisionShape(shape.get());
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBullet(at)));
    PenetrationCallback callback(&probe);
    m_impl->world.contactTest(&probe, callback);
    btVector3 push(0, 0, 0);
    // Pushes of different colliders add up: 0.1 into a floor and 0.2 into a wall give both at
    // once.
    for (const auto& [object, deepest] : callback.pushes) push += deepest.second;
    return fromBullet(push);
}

}  // namespace engine
