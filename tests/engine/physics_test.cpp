// Player physics on Bullet: gravity, ground, walls, jumps, slopes, riding what moves, falling off the edge,
// physics off, and the scenario runner's walk. Every scene is a fixture written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/app/host.h"
#include "engine/app/player_walk.h"
#include "engine/app/scenario.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/player_controller.h"
#include "engine/physics/scene_physics.h"
#include "support/log_lines.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// Something a scenario can address to walk to: the field `target` names an object.
class WalkGoal : public engine::Component {
public:
    engine::Ref<engine::GameObject> target;
    static void describe(engine::Describe<WalkGoal>& d) { d.field("target", &WalkGoal::target); }
};
[[maybe_unused]] const bool s_walkGoalRegistered = engine::registerComponent<WalkGoal>("PhysicsTestWalkGoal");

constexpr float kDt = 1.0f / 60.0f;
constexpr float kHalfHeight = 0.85f;  // the default player's capsule, centre to sole

// A player (with a camera child) standing on nothing yet, at `position`.
std::string player(const Vector3& p, float yaw = 0.0f) {
    return R"({"name":"Player","position":[)" + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
           std::to_string(p.z) + R"(],"rotation":[0,)" + std::to_string(yaw) +
           R"(,0],"components":[{"type":"PlayerController"}],
              "children":[{"name":"Eye","position":[0,0.7,0],"components":[{"type":"Camera"}]}]})";
}

// A box collider object.
std::string box(const std::string& name, const Vector3& p, const Vector3& size, const Vector3& rotation = {},
                const std::string& more = "") {
    auto v = [](const Vector3& x) {
        return "[" + std::to_string(x.x) + "," + std::to_string(x.y) + "," + std::to_string(x.z) + "]";
    };
    return R"({"name":")" + name + R"(","position":)" + v(p) + R"(,"rotation":)" + v(rotation) +
           R"(,"components":[{"type":"BoxCollider","size":)" + v(size) + "}" + more + "]}";
}

// The ground of every fixture: a 10 x 10 slab whose top is at y = 9.5, above the fall line at 8.
const std::string kGround = box("Ground", {0, 9, 0}, {10, 1, 10});
constexpr float kGroundTop = 9.5f;

class PhysicsTest : public ::testing::Test {
protected:
    void load(const std::string& objects) {
        const std::string text = R"({"objects":[)" + objects + "]}";
        host.engine().setSceneFactory([text](const std::string& name) {
            return engine::SceneLoader::fromText(name, text, "fixture.json");
        });
        host.setPhysics(engine::createPhysics(host));
        ASSERT_NE(host.physics(), nullptr) << "no physics registered";
        ASSERT_TRUE(host.launch("Fixture")) << lastLog();
    }
    static std::string lastLog() {
        return engine::Log::lines().empty() ? "" : engine::Log::lines().back().text;
    }
    engine::PlayerController& controller() {
        return *host.player()->getComponent<engine::PlayerController>();
    }
    Vector3 position() { return host.player()->transform().position(); }
    engine::GameObject& object(const std::string& path) { return *host.engine().scene().find(path); }
    // Runs `seconds` of frames holding the stick at `walk`.
    void run(float seconds, Vector2 walk = {0, 0}) {
        const int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) frame(walk, false);
    }
    void frame(Vector2 walk = {0, 0}, bool jump = false) {
        host.physics()->setMoveInput(walk, jump);
        host.frame(kDt);
    }

    engine::Host host;
};

TEST_F(PhysicsTest, FallsUnderGravityOntoABoxAndRestsThere) {
    load(kGround + "," + player({0, 12, 0}));
    run(0.5f);
    // Half a second of free fall from rest: g t^2 / 2 = 1.23 m (1.27 by the frame-stepped integration).
    EXPECT_NEAR(position().y, 12.0f - 1.25f, 0.05f);
    EXPECT_LT(controller().velocity().y, -4.5f);
    EXPECT_FALSE(controller().grounded());
    run(1.5f);
    EXPECT_TRUE(controller().grounded());
    EXPECT_EQ(controller().ground(), object("Ground").getComponent<engine::Collider>());
    EXPECT_NEAR(position().y, kGroundTop + kHalfHeight, 0.01f);
    const Vector3 rest = position();
    run(2.0f);
    EXPECT_NEAR(position().y, rest.y, 1e-4f) << "resting must not creep or jitter";
    EXPECT_EQ(position().x, rest.x);
    EXPECT_EQ(position().z, rest.z);
}

// Walls stop the player at any speed (the capsule is swept, so fast motion cannot tunnel), and walking
// into a wall at an angle slides along it.
TEST_F(PhysicsTest, CannotPassAWall) {
    struct Case {
        float speed;
        Vector2 stick;
    };
    for (const Case& c : {Case{3.5f, {0, 1}}, Case{120.0f, {0, 1}}, Case{3.5f, {0.7f, 0.7f}}}) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + " stick.x " + std::to_string(c.stick.x));
        load(kGround + "," + box("Wall", {0, 11, 2}, {10, 3, 0.2f}) + "," + player({0, 10.4f, -2}));
        controller().walkSpeed = c.speed;
        run(2.0f, c.stick);
        const float wallFace = 2.0f - 0.1f - controller().radius;
        EXPECT_LT(position().z, wallFace + 1e-3f);
        EXPECT_GT(position().z, wallFace - 0.05f);
        if (c.stick.x > 0) {
            EXPECT_GT(position().x, 2.0f) << "slides along the wall";
        }
    }
}

TEST_F(PhysicsTest, JumpsOnlyFromTheGroundAndLandsAgain) {
    load(kGround + "," + player({0, kGroundTop + kHalfHeight + 0.1f, 0}));
    run(0.5f);
    ASSERT_TRUE(controller().grounded());
    const float rest = position().y;
    frame({0, 0}, true);
    EXPECT_FALSE(controller().grounded());
    float apex = position().y;
    for (int i = 0; i < 30; ++i) {
        frame({0, 0}, true);  // held: no second jump in the air
        apex = std::max(apex, position().y);
    }
    // v^2 / 2g = 1.27 m for the default 5 m/s.
    EXPECT_NEAR(apex - rest, 25.0f / (2.0f * 9.81f), 0.06f);
    run(1.0f);
    EXPECT_TRUE(controller().grounded());
    EXPECT_NEAR(position().y, rest, 0.01f);
}

// A walkable slope is walked up; a steeper one is a wall. Ramps are boxes tilted about x.
TEST_F(PhysicsTest, WalksUpGentleSlopesNotSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (const Case& c : {Case{20.0f, true}, Case{35.0f, true}, Case{60.0f, false}}) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees");
        // The ramp rises along +z from the ground; its lower edge is buried in the ground.
        const float rad = c.degrees * 3.14159265f / 180.0f;
        const Vector3 centre{0, kGroundTop + 2.0f * std::sin(rad) - 0.5f * std::cos(rad),
                             1.0f + 2.0f * std::cos(rad) + 0.5f * std::sin(rad)};
        load(kGround + "," + box("Ramp", centre, {3, 1, 4}, {-c.degrees, 0, 0}) + "," +
             player({0, kGroundTop + kHalfHeight + 0.05f, -1}));
        run(1.2f, {0, 1});
        const float climbed = position().y - (kGroundTop + kHalfHeight);
        if (c.climbs) {
            EXPECT_GT(climbed, 0.5f);
        } else {
            EXPECT_LT(climbed, 0.3f);
        }
    }
}

// Ledges up to the step height are walked onto; the bottom of the capsule rounds a little more.
TEST_F(PhysicsTest, StepsOntoLowLedgesButNotHighOnes) {
    load(kGround + "," + box("Step", {0, kGroundTop + 0.125f, 3}, {4, 0.25f, 4}) + "," +
         box("Ledge", {3, kGroundTop + 0.4f, 2}, {2, 0.8f, 2}) + "," +
         player({0, kGroundTop + kHalfHeight, 0}));
    run(1.0f, {0, 1});
    EXPECT_NEAR(position().y, kGroundTop + 0.25f + kHalfHeight, 0.01f);
    controller().teleport({3, kGroundTop + kHalfHeight, 0});
    run(1.0f, {0, 1});
    EXPECT_NEAR(position().y, kGroundTop + kHalfHeight, 0.01f);
    EXPECT_LT(position().z, 1.0f - controller().radius + 1e-3f);
}

// A collider moved by an Animator carries the player standing on it, sideways, up and round.
TEST_F(PhysicsTest, RidesAMovingPlatform) {
    struct Case {
        const char* name;
        Vector3 to;
        float yaw;
    };
    for (const Case& c :
         {Case{"sideways", {6, 10, 0}, 0}, Case{"up", {0, 14, 0}, 0}, Case{"turning", {0, 10, 0}, 90}}) {
        SCOPED_TRACE(c.name);
        const std::string clip = R"(,{"type":"Animator","clips":[{"trigger":"Go","keys":[
            {"time":0,"position":[0,10,0]},{"time":3,"position":[)" +
                                 std::to_string(c.to.x) + "," + std::to_string(c.to.y) + "," +
                                 std::to_string(c.to.z) + R"(],"rotation":[0,)" + std::to_string(c.yaw) +
                                 "," + "0]}]}]}";
        // No ground under the platform's path: only the platform holds the player up.
        load(box("Platform", {0, 10, 0}, {3, 0.5f, 3}, {}, clip) + "," + player({1, 12, 0}));
        run(1.0f);
        ASSERT_TRUE(controller().grounded());
        const Vector3 onBoard = position() - Vector3(0, 10, 0);
        const float yaw = controller().yaw();
        object("Platform").getComponent<engine::Animator>()->setTrigger("Go");
        run(3.5f);
        const engine::Transform& platform = object("Platform").transform();
        EXPECT_TRUE(controller().grounded());
        const Vector3 expected = platform.position() + platform.rotation() * onBoard;
        EXPECT_NEAR(position().x, expected.x, 0.03f);
        EXPECT_NEAR(position().y, expected.y, 0.03f);
        EXPECT_NEAR(position().z, expected.z, 0.03f);
        const float turned = std::fmod(controller().yaw() - yaw + 540.0f, 360.0f) - 180.0f;
        EXPECT_NEAR(turned, c.yaw, 0.5f);
    }
}

TEST_F(PhysicsTest, WalksOffTheEdgeAndFallsBelowTheFallLine) {
    load(kGround + "," + player({0, kGroundTop + kHalfHeight, 3}));
    run(1.0f, {0, 1});  // 3.5 m: past the edge at z = 5
    EXPECT_FALSE(controller().grounded());
    run(1.0f);
    EXPECT_GT(position().z, 5.0f);
    EXPECT_LT(position().y, 8.0f);
}

// Hidden objects are not solid; shown again, they are.
TEST_F(PhysicsTest, HiddenCollidersAreNotSolid) {
    load(box("Low", {0, 0, 0}, {10, 1, 10}) + "," + box("High", {0, 9, 0}, {10, 1, 10}) + "," +
         player({0, 12, 0}));
    object("High").setActive(false);
    run(2.0f);
    EXPECT_NEAR(position().y, 0.5f + kHalfHeight, 0.01f);
    object("High").setActive(true);
    controller().teleport({0, 12, 0});
    run(2.0f);
    EXPECT_NEAR(position().y, kGroundTop + kHalfHeight, 0.01f);
}

TEST_F(PhysicsTest, StandsOnTerrainAtItsHeight) {
    // A 10 x 10 field rising 2 along z: at its middle the ground is 1 above the object's origin.
    load(R"({"name":"Hill","position":[-5,9,-5],"components":[{"type":"TerrainCollider","size":[10,2,10],
              "resolution":3,"heights":[0,0,0, 0.5,0.5,0.5, 1,1,1]}]},)" +
         player({0, 14, 0}));
    run(2.0f);
    EXPECT_TRUE(controller().grounded());
    // On an 11 degree slope the capsule touches slightly uphill of its centre line.
    const float slope = std::atan(0.2f);
    EXPECT_NEAR(position().y,
                10.0f + controller().radius / std::cos(slope) + kHalfHeight - controller().radius, 0.01f);
}

TEST_F(PhysicsTest, TerrainWithTheWrongNumberOfHeightsIsLoggedOnceAndLeftOut) {
    const size_t mark = testlog::mark();
    load(kGround +
         R"(,{"name":"Bad","components":[{"type":"TerrainCollider","resolution":3,"heights":[0,1]}]},)" +
         player({0, 12, 0}));
    run(0.5f);
    EXPECT_EQ(testlog::count("TerrainCollider on 'Bad': expected 9 heights for resolution 3, got 2", mark),
              1u);
    auto* physics = dynamic_cast<engine::ScenePhysics*>(host.physics());
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->world().colliderCount(), 1);
}

// With physics off the player stays exactly where it is put, whatever the input; turned on again, it
// starts from there at rest, not with the speed it had before.
TEST_F(PhysicsTest, PhysicsOffKeepsThePlayerExactlyWherePlaced) {
    load(kGround + "," + player({0, 30, 0}));
    run(1.0f);  // falling at about 10 m/s
    host.setPhysicsEnabled(false);
    const Vector3 placed{1.25f, 20.0f, -2.5f};
    controller().teleport(placed);
    run(1.0f, {1, 1});
    EXPECT_EQ(position(), placed);
    host.setPhysicsEnabled(true);
    frame();
    EXPECT_EQ(position().x, placed.x);
    EXPECT_LT(position().y, placed.y);
    EXPECT_GT(position().y, placed.y - 0.01f) << "the fall restarts from rest";
}

// Walking follows the player's yaw: the stick's forward is where the player faces.
TEST_F(PhysicsTest, WalkingIsRelativeToTheYaw) {
    load(kGround + "," + player({0, kGroundTop + kHalfHeight, 0}, 90.0f));
    run(0.2f);
    const Vector3 start = position();
    run(0.5f, {0, 1});
    EXPECT_NEAR(position().x - start.x, 3.5f * 0.5f, 0.05f);
    EXPECT_NEAR(position().z, start.z, 1e-3f);
    controller().turn(-90.0f, -20.0f);
    EXPECT_NEAR(controller().yaw(), 0.0f, 1e-3f);
    const Vector3 eye = object("Player/Eye").transform().localEulerAngles();
    EXPECT_NEAR(eye.x, 340.0f, 1e-3f);
    controller().turn(0.0f, -200.0f);
    EXPECT_NEAR(object("Player/Eye").transform().localEulerAngles().x, 360.0f - 85.0f, 1e-3f);
}

// [SECTION] walk

class WalkTest : public PhysicsTest {
protected:
    // Runs one scenario line on the host; returns the failure text, empty on success.
    std::string scenario(const std::string& line) {
        engine::Scenario s;
        std::string error;
        if (!s.parse("walk.txt", line + "\n", error)) return error;
        s.run(host, {});
        return s.failure();
    }
};

TEST_F(WalkTest, WalksToAReachableTargetTurningAndHoppingAsNeeded) {
    // The goal is behind the player, past a low crate across the whole ground that has to be jumped.
    load(
        kGround + "," + box("Crate", {0, kGroundTop + 0.3f, -2}, {10, 0.6f, 0.6f}) + "," +
        R"({"name":"Goal","position":[0.5,10,-4]},{"name":"Goals","components":[{"type":"PhysicsTestWalkGoal","target":"Goal"}]},)" +
        player({0, kGroundTop + kHalfHeight, 1}));
    run(0.2f);
    EXPECT_EQ(scenario("walk PhysicsTestWalkGoal.target"), "");
    EXPECT_LT(engine::WalkSteering::horizontalDistance(position(), {0.5f, 0, -4}),
              engine::WalkSteering::kArrivalRadius);
    EXPECT_NEAR(controller().yaw(), 174.3f, 10.0f) << "faces where it walked";
}

TEST_F(WalkTest, FailsNamingWhereItGotForAnUnreachableTarget) {
    // A tall wall all across the ground between the player and the goal.
    load(
        kGround + "," + box("Wall", {0, 12, 0}, {10, 5, 0.4f}) + "," +
        R"({"name":"Goal","position":[0,10,3]},{"name":"Goals","components":[{"type":"PhysicsTestWalkGoal","target":"Goal"}]},)" +
        player({0, kGroundTop + kHalfHeight, -3}));
    run(0.2f);
    const std::string failure = scenario("walk PhysicsTestWalkGoal.target");
    const Vector3 at = position();
    EXPECT_NEAR(at.z, -0.2f - controller().radius, 0.02f) << "stopped at the wall";
    char reached[128];
    std::snprintf(reached, sizeof reached, "(%.2f, %.2f, %.2f), %.2f away", at.x, at.y, at.z,
                  engine::WalkSteering::horizontalDistance(at, {0, 10, 3}));
    // 6 m at 3.5 m/s: 5 s + 3 x 1.7 s.
    EXPECT_EQ(failure, std::string("walk.txt:1: expected the player within 0.4 of PhysicsTestWalkGoal.target "
                                   "(0.00, 10.00, 3.00) in 10.1 s, got ") +
                           reached);
}

TEST_F(WalkTest, NeedsPhysicsOn) {
    load(
        kGround + "," +
        R"({"name":"Goal","position":[0,10,3]},{"name":"Goals","components":[{"type":"PhysicsTestWalkGoal","target":"Goal"}]},)" +
        player({0, kGroundTop + kHalfHeight, -3}));
    host.setPhysicsEnabled(false);
    EXPECT_EQ(scenario("walk PhysicsTestWalkGoal.target"),
              "walk.txt:1: expected physics on to walk to PhysicsTestWalkGoal.target, got physics off");
    EXPECT_EQ(position(), Vector3(0, kGroundTop + kHalfHeight, -3));
}

}  // namespace
