/*
 * Checks two per-frame rules of level one by moving the player directly and running one frame: the
 * follower takes the player's x and y but keeps its own z, and the gate panel opens only when the
 * player is nearer than 1 to the trunk point.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CS/MainManager.h"
#include "engine/core/transform.h"
#include "flow_run.h"

namespace {

TEST(LevelOne, FollowerKeepsLevelWithThePlayerAtItsOwnDepth) {
    flow::Run run{"Main"};
    run.frames(1);
    const float depth = run.object("FollowGlow").transform().position().z;
    run.object("Player").transform().setPosition({3.5f, 2.25f, -7});
    run.frames(1);
    EXPECT_EQ(run.object("FollowGlow").transform().position(), engine::Vector3(3.5f, 2.25f, depth));
}

TEST(LevelOne, TrunkTestIsStrictInSinglePrecision) {
    flow::Run run{"Main"};
    run.frames(1);
    const engine::Vector3 trunk = run.object("Tree/TrunkPoint").transform().position();
    engine::Transform& player = run.object("Player").transform();
    engine::GameObject& gate = run.object("Canvas/Hud/GatePanel");
    // Offsets at exactly 1, and the nearest float inside.
    const engine::Vector3 exactlyOne[] = {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}};
    for (const engine::Vector3& offset : exactlyOne) {
        player.setPosition(trunk + offset);
        // Confirms that adding the offset did not round the distance away from 1, or the boundary
        // would not be tested.
        ASSERT_EQ(engine::distance(player.position(), trunk), 1.0f);
        run.frames(1);
        EXPECT_FALSE(gate.activeSelf());
    }
    player.setPosition(trunk + engine::Vector3(std::nextafter(1.0f, 0.0f), 0, 0));
    run.frames(1);
    EXPECT_TRUE(gate.activeSelf());
}

}  // namespace
