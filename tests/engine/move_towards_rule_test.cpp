// moveTowards compares the squared remaining distance with the squared step. Where the square root of the
// squared distance rounds down onto the step while the squared step stays below it, the standard rule does
// not land yet: it takes a full step, which here stops short of the target, and lands on the next call.
#include <gtest/gtest.h>

#include "engine/core/math.h"

TEST(MoveTowardsRule, SquaredComparisonDecidesTheLanding) {
    const engine::Vector3 from{21.4185371f, 11.0264206f, 16.9338074f};
    const engine::Vector3 to{-16.7652206f, -27.9795475f, -0.71412468f};
    const float step = 57.3664894f;
    const engine::Vector3 d = to - from;
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    ASSERT_LE(std::sqrt(squared), step);  // the case: by the rounded length it would land...
    ASSERT_GT(squared, step * step);      // ...but not by the squared comparison

    const engine::Vector3 once = engine::moveTowards(from, to, step);
    EXPECT_NE(once, to);
    EXPECT_LT(engine::distance(once, to), 1e-4f);
    EXPECT_EQ(engine::moveTowards(once, to, step), to);
}
