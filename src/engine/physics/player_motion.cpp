#include "engine/physics/player_motion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/player_controller.h"

namespace engine {

namespace {

constexpr float kSkin = 0.005f;  // gap kept between the capsule and what it touches
constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 4;
constexpr float kEdgeProbe = 0.02f;  // how far past a touched edge the ground beyond it is looked for

Vector3 flat(Vector3 v) {
    v.y = 0.0f;
    const float length = glm::length(v);
    return length > 1e-6f ? v / length : Vector3(0.0f);
}

// The player's capsule and the queries it moves by.
struct Capsule {
    const PhysicsWorld& world;
    float radius;
    float height;
    float walkableNormalY;  // ground whose normal rises at least this much is walkable

    PhysicsWorld::Hit sweep(const Vector3& from, const Vector3& to) const {
        return world.sweepCapsule(radius, height, from, to);
    }

    // How far the capsule can move straight by `delta` before it touches something (kept off it by kSkin).
    float travel(const Vector3& from, const Vector3& delta, PhysicsWorld::Hit& hit) const {
        hit = {};
        const float length = glm::length(delta);
        if (length <= 0.0f) return 0.0f;
        hit = sweep(from, from + delta);
        return hit.hit ? std::max(0.0f, hit.fraction * length - kSkin) : length;
    }

    // Moves by `delta`, sliding along what it runs into. With `steepIsWall`, too-steep surfaces are walls:
    // their upward lean is ignored, so walking into them never climbs them.
    Vector3 slide(Vector3 position, Vector3 delta, bool steepIsWall) const {
        Vector3 previousNormal{0.0f};
        for (int i = 0; i < kSlideIterations; ++i) {
            const float length = glm::length(delta);
            if (length < 1e-6f) break;
            PhysicsWorld::Hit hit;
            const float moved = travel(position, delta, hit);
            position += delta / length * moved;
            if (!hit.hit) break;
            Vector3 normal = hit.normal;
            if (steepIsWall && normal.y < walkableNormalY) {
                normal = flat(normal);
                if (normal == Vector3(0.0f)) break;
            }
            Vector3 rest = delta * (1.0f - hit.fraction);
            rest -= normal * glm::dot(rest, normal);
            if (i > 0 && glm::dot(rest, previousNormal) < 0.0f) {
                // In a crease between two surfaces: only along their line is free.
                const Vector3 crease = glm::cross(previousNormal, normal);
                if (glm::length(crease) < 1e-4f) break;
                const Vector3 along = glm::normalize(crease);
                rest = along * glm::dot(rest, along);
            }
            previousNormal = normal;
            delta = rest;
        }
        return position;
    }

    // Whether a hit under the capsule is ground to stand on. The rounded bottom meets a ledge's edge with
    // a slanted normal; what counts there is the face beyond the edge, found by a short ray just past it.
    bool standsOn(const Vector3& centre, const PhysicsWorld::Hit& hit) const {
        if (hit.normal.y >= walkableNormalY) return true;
        const Vector3 outward = flat(hit.point - centre);
        if (outward == Vector3(0.0f)) return false;
        const Vector3 probe = hit.point + outward * kEdgeProbe;
        const PhysicsWorld::Hit face =
            world.ray(probe + Vector3(0.0f, kEdgeProbe, 0.0f), probe - Vector3(0.0f, kEdgeProbe, 0.0f));
        return face.hit && face.normal.y >= walkableNormalY;
    }

    // Pushes the capsule out of whatever it overlaps (a platform that moved into it, a teleport into a wall).
    Vector3 recover(Vector3 position) const {
        for (int i = 0; i < kRecoverIterations; ++i) {
            const Vector3 push = world.penetration(radius, height, position);
            const float depth = glm::length(push);
            if (depth < 1e-5f) break;
            position += push + push / depth * kSkin;
        }
        return position;
    }
};

Capsule capsuleOf(const PhysicsWorld& world, const PlayerController& player) {
    const float limit = std::clamp(player.slopeLimit, 0.0f, 89.9f);
    return {world, player.radius, std::max(player.height, 2.0f * player.radius),
            std::cos(glm::radians(limit))};
}

}  // namespace

void PlayerMotion::step(const PhysicsWorld& world, PlayerController& player, const MoveInput& input,
                        float deltaTime) {
    Transform& transform = player.transform();
    Vector3 position = transform.position();
    if (Collider* ground = player.m_ground.get()) {
        Matrix4x4 motion;
        if (world.movement(*ground, motion)) {
            position = Vector3(motion * Vector4(position, 1.0f));
            const Vector3 turned = Vector3(motion * Vector4(0.0f, 0.0f, 1.0f, 0.0f));
            const float yaw = glm::degrees(std::atan2(turned.x, turned.z));
            if (std::abs(yaw) > 1e-4f) player.turn(yaw, 0.0f);
        }
    }
    const Capsule capsule = capsuleOf(world, player);
    position = capsule.recover(position);
    const Vector3 start = position;

    if (deltaTime > 0.0f) {
        Vector2 stick = input.walk;
        if (glm::length(stick) > 1.0f) stick = glm::normalize(stick);
        const Vector3 walk =
            (flat(transform.right()) * stick.x + flat(transform.forward()) * stick.y) * player.walkSpeed;
        if (input.jump && player.m_grounded) {
            player.m_velocity.y = player.jumpSpeed;
            player.m_grounded = false;
            player.m_ground = Ref<Collider>();
        }
        const int steps = std::max(1, static_cast<int>(std::ceil(deltaTime / kMaxSubstep - 1e-4f)));
        const float seconds = deltaTime / static_cast<float>(steps);
        for (int i = 0; i < steps; ++i) substep(world, player, position, walk, seconds);
        player.m_velocity.x = (position.x - start.x) / deltaTime;
        player.m_velocity.z = (position.z - start.z) / deltaTime;
    }
    transform.setPosition(position);
}

void PlayerMotion::substep(const PhysicsWorld& world, PlayerController& player, Vector3& position,
                           const Vector3& walk, float seconds) {
    const Capsule capsule = capsuleOf(world, player);
    float& vy = player.m_velocity.y;
    auto leaveGround = [&player] {
        player.m_grounded = false;
        player.m_ground = Ref<Collider>();
    };
    if (!player.m_grounded) vy = std::max(vy - player.gravity * seconds, -kMaxFallSpeed);

    if (vy > 0.0f) {
        PhysicsWorld::Hit hit;
        const float rise = capsule.travel(position, {0.0f, vy * seconds, 0.0f}, hit);
        position.y += rise;
        if (hit.hit) vy = 0.0f;  // head against a ceiling
        position = capsule.slide(position, walk * seconds, true);
        leaveGround();
        return;
    }

    // Grounded, the player goes up by a step, across, then down onto whatever is underfoot: that climbs
    // ledges and follows the ground down slopes instead of flying off them. If that does not end on ground
    // (the step met an obstacle's edge), it walks at its own height instead.
    const float fall = -vy * seconds;
    struct Attempt {
        Vector3 position;
        float lift = 0.0f;
        float drop = 0.0f;
        PhysicsWorld::Hit under;
        bool stands = false;
    };
    auto attempt = [&](float stepUp) {
        Attempt a;
        PhysicsWorld::Hit up;
        a.lift = capsule.travel(position, {0.0f, stepUp, 0.0f}, up);
        a.position = capsule.slide(position + Vector3(0.0f, a.lift, 0.0f), walk * seconds, true);
        const float reach = a.lift + fall + (player.m_grounded ? player.stepHeight : 0.0f);
        a.drop = capsule.travel(a.position, {0.0f, -reach, 0.0f}, a.under);
        a.stands = a.under.hit && capsule.standsOn(a.position - Vector3(0.0f, a.drop, 0.0f), a.under);
        return a;
    };
    Attempt a = attempt(player.m_grounded ? player.stepHeight : 0.0f);
    if (player.m_grounded && !a.stands) a = attempt(0.0f);
    position = a.position;
    if (a.stands) {
        position.y -= a.drop;
        vy = 0.0f;
        player.m_grounded = true;
        player.m_ground = Ref<Collider>(a.under.collider);
    } else if (a.under.hit && a.drop < a.lift + fall) {
        // Too steep to stand on: slide down it with what is left of the fall.
        position.y -= a.drop;
        position = capsule.slide(position, {0.0f, a.drop - a.lift - fall, 0.0f}, false);
        leaveGround();
    } else {
        position.y -= a.lift + fall;
        leaveGround();
    }
}

}  // namespace engine
