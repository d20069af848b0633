// Transform math, move-toward, distance and number-to-text, each checked against values worked out by hand.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "support/case_name.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

constexpr float kTol = 1e-5f;

void expectNear(const Vector3& actual, const Vector3& expected, float tol = kTol) {
    EXPECT_NEAR(actual.x, expected.x, tol) << "x";
    EXPECT_NEAR(actual.y, expected.y, tol) << "y";
    EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

class TransformMath : public ::testing::Test {
protected:
    engine::Scene scene{"T"};
    engine::Transform& make(const char* name, engine::Transform* parent = nullptr) {
        return scene.createObject(name, parent).transform();
    }
};

// Directions of an unrotated object and of yaw and pitch: +Z forward, +Y up, +X right; yaw 90 turns
// forward to +X, pitch 90 turns it down.
TEST_F(TransformMath, DirectionsFollowTheRotation) {
    auto& t = make("T");
    expectNear(t.forward(), {0, 0, 1});
    expectNear(t.up(), {0, 1, 0});
    expectNear(t.right(), {1, 0, 0});
    t.setEulerAngles({0, 90, 0});
    expectNear(t.forward(), {1, 0, 0});
    expectNear(t.right(), {0, 0, -1});
    expectNear(t.up(), {0, 1, 0});
    t.setEulerAngles({90, 0, 0});
    expectNear(t.forward(), {0, -1, 0});
    expectNear(t.up(), {0, 0, 1});
    t.setEulerAngles({0, 0, 90});  // roll: right turns up
    expectNear(t.right(), {0, 1, 0});
    expectNear(t.forward(), {0, 0, 1});
}

// Euler angles read back as set (in 0..360), for angles away from the pitch poles.
TEST_F(TransformMath, EulerAnglesRoundTrip) {
    auto& t = make("T");
    for (const Vector3& e : {Vector3{10, 20, 30}, Vector3{350, 181, 5}, Vector3{45, 0, 270},
                             Vector3{0, 359, 0}, Vector3{80, 100, 200}, Vector3{300, 45, 0}}) {
        SCOPED_TRACE(::testing::Message() << e.x << " " << e.y << " " << e.z);
        t.setLocalEulerAngles(e);
        expectNear(t.localEulerAngles(), e, 1e-3f);
    }
}

// A child's world pose is the parent's matrix applied to its local pose, and world writes invert it.
TEST_F(TransformMath, WorldAndLocalWithParenting) {
    auto& parent = make("P");
    parent.setLocalPosition({1, 2, 3});
    parent.setLocalEulerAngles({0, 90, 0});
    parent.setLocalScale({2, 2, 2});
    auto& child = make("C", &parent);
    child.setLocalPosition({1, 0, 0});
    // (1,0,0) scaled by 2, turned 90 about Y to (0,0,-2), moved by (1,2,3).
    expectNear(child.position(), {1, 2, 1});
    expectNear(child.transformPoint({0, 0, 1}), parent.transformPoint({1, 0, 1}));
    child.setPosition({1, 2, 3});
    expectNear(child.localPosition(), {0, 0, 0});
    child.setPosition({1, 6, 3});
    expectNear(child.localPosition(), {0, 2, 0});
    child.setLocalEulerAngles({0, 90, 0});
    expectNear(child.forward(), {0, 0, -1});  // two quarter turns
    expectNear(child.eulerAngles(), {0, 180, 0}, 1e-3f);
    child.setRotation(Quaternion(1, 0, 0, 0));
    expectNear(child.forward(), {0, 0, 1});
    expectNear(child.lossyScale(), {2, 2, 2});
    const engine::Matrix4x4 identity = child.worldToLocalMatrix() * child.localToWorldMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(identity[c][r], c == r ? 1.0f : 0.0f, kTol);
    // A grandchild composes both.
    auto& grandchild = make("G", &child);
    grandchild.setLocalPosition({0, 0, 1});
    expectNear(grandchild.position(), child.position() + Vector3(0, 0, 2));
}

// Re-parenting keeps the world pose by default, the local pose when asked.
TEST_F(TransformMath, SetParentKeepsWorldOrLocalPose) {
    auto& parent = make("P");
    parent.setLocalPosition({10, 0, 0});
    parent.setLocalEulerAngles({0, 90, 0});
    auto& a = make("A");
    a.setLocalPosition({1, 2, 3});
    a.setLocalEulerAngles({0, 30, 0});
    a.setParent(&parent);
    expectNear(a.position(), {1, 2, 3});
    expectNear(a.eulerAngles(), {0, 30, 0}, 1e-3f);
    EXPECT_EQ(parent.children().size(), 1u);
    a.setParent(nullptr);
    expectNear(a.position(), {1, 2, 3});
    EXPECT_TRUE(parent.children().empty());
    auto& b = make("B");
    b.setLocalPosition({1, 0, 0});
    b.setParent(&parent, false);
    expectNear(b.localPosition(), {1, 0, 0});
    expectNear(b.position(), {10, 0, -1});
}

// Orbit: position turned about the point, rotation turned by the same angle; a full circle returns.
TEST_F(TransformMath, RotateAroundTurnsPositionAndRotation) {
    auto& t = make("T");
    t.setPosition({3, 1, 0});
    t.rotateAround({1, 1, 0}, {0, 1, 0}, 90);
    expectNear(t.position(), {1, 1, -2});
    expectNear(t.forward(), {1, 0, 0});
    expectNear(t.up(), {0, 1, 0});
    for (int i = 0; i < 3; ++i) t.rotateAround({1, 1, 0}, {0, 1, 0}, 90);
    expectNear(t.position(), {3, 1, 0}, 1e-4f);
    expectNear(t.forward(), {0, 0, 1}, 1e-4f);
    // About a tilted axis the distance to the point is kept and the up direction tilts with it.
    t.rotateAround({0, 0, 0}, {1, 0, 0}, 90);
    EXPECT_NEAR(engine::distance(t.position(), {0, 0, 0}), std::sqrt(10.0f), 1e-4f);
    expectNear(t.position(), {3, 0, 1}, 1e-4f);
    expectNear(t.up(), {0, 0, 1}, 1e-4f);
    // The axis need not be of unit length.
    auto& u = make("U");
    u.setPosition({0, 0, 5});
    u.rotateAround({0, 0, 0}, {0, 7, 0}, 180);
    expectNear(u.position(), {0, 0, -5}, 1e-4f);
}

TEST_F(TransformMath, LookAtPointsForwardAtTheTarget) {
    auto& t = make("T");
    t.setPosition({1, 0, 1});
    t.lookAt({1, 0, 5});
    expectNear(t.forward(), {0, 0, 1});
    t.lookAt({4, 0, 1});
    expectNear(t.forward(), {1, 0, 0});
    expectNear(t.up(), {0, 1, 0});
    t.lookAt({1, 3, 5});
    expectNear(t.forward(), glm::normalize(Vector3(0, 3, 4)));
}

struct MoveCase {
    Vector3 from, to;
    float step;
    Vector3 expected;
};

class MoveTowards : public ::testing::TestWithParam<MoveCase> {};

// Lands exactly on the target when the rest is not longer than the step; otherwise steps exactly `step`.
TEST_P(MoveTowards, StepsOrLandsExactly) {
    const auto& c = GetParam();
    const Vector3 result = engine::moveTowards(c.from, c.to, c.step);
    if (c.expected == c.to) {
        EXPECT_EQ(result, c.to);  // exact, so an exact comparison with the target succeeds
    } else {
        expectNear(result, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MoveTowards,
    ::testing::Values(MoveCase{{0, 0, 0}, {3, 4, 0}, 1, {0.6f, 0.8f, 0}},  // one step along the line
                      MoveCase{{0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}},        // exactly the distance
                      MoveCase{{0, 0, 0}, {3, 4, 0}, 50, {3, 4, 0}},       // more than the distance
                      MoveCase{{1, 1, 1}, {1, 1, 1}, 0, {1, 1, 1}},        // already there, no step
                      MoveCase{{0, 0, 0}, {3, 4, 0}, 0, {0, 0, 0}},        // no step
                      MoveCase{{0.1f, 0.2f, 0.3f},
                               {0.1f, 0.2f, 0.3000001f},
                               1e-3f,
                               {0.1f, 0.2f, 0.3000001f}}),  // a tiny remainder lands too
    [](const ::testing::TestParamInfo<MoveCase>& info) {
        auto point = [](const Vector3& p) {
            return testnames::number(p.x) + " " + testnames::number(p.y) + " " + testnames::number(p.z);
        };
        return testnames::caseName("from " + point(info.param.from) + " to " + point(info.param.to) +
                                   " step " + testnames::number(info.param.step));
    });

// Stepping repeatedly arrives at the target exactly, in the number of steps the distance needs.
TEST(MoveTowardsLoop, RepeatedStepsArriveExactly) {
    const Vector3 target{-12.37f, 4.2f, 99.9f};
    Vector3 position{0.3f, -7.1f, 0.0f};
    const float step = 0.173f;
    const float total = engine::distance(position, target);
    int steps = 0;
    while (position != target && steps < 10000) {
        position = engine::moveTowards(position, target, step);
        ++steps;
    }
    EXPECT_EQ(position, target);
    EXPECT_NEAR(steps, std::ceil(total / step), 1);
    EXPECT_EQ(engine::distance(position, target), 0.0f);
}

TEST(Distance, IsSinglePrecisionEuclidean) {
    EXPECT_EQ(engine::distance({0, 0, 0}, {3, 4, 12}), 13.0f);
    EXPECT_EQ(engine::distance({1, 2, 3}, {1, 2, 3}), 0.0f);
    const Vector3 a{0.1f, 0.2f, 0.3f}, b{1.7f, -2.9f, 8.3f};
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    EXPECT_EQ(engine::distance(a, b), std::sqrt(dx * dx + dy * dy + dz * dz));
}

struct FormatCase {
    double value;
    bool isFloat;  // float, else int
    const char* text;
};

class NumberToText : public ::testing::TestWithParam<FormatCase> {};

// Integers in decimal; floats in the shortest text that reads back to the same float, whole values without
// a decimal point, plain decimals for everyday magnitudes.
TEST_P(NumberToText, PrintsAsTheGameShowsNumbers) {
    const auto& c = GetParam();
    const std::string text =
        c.isFloat ? engine::toText(static_cast<float>(c.value)) : engine::toText(static_cast<int>(c.value));
    EXPECT_EQ(text, c.text);
    if (c.isFloat) {
        EXPECT_EQ(std::stof(text), static_cast<float>(c.value));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberToText,
    ::testing::Values(FormatCase{13, true, "13"}, FormatCase{0.5, true, "0.5"}, FormatCase{0, true, "0"},
                      FormatCase{2, true, "2"}, FormatCase{11, true, "11"}, FormatCase{-1, true, "-1"},
                      FormatCase{0.1, true, "0.1"}, FormatCase{0.3, true, "0.3"},
                      FormatCase{0.75, true, "0.75"}, FormatCase{1.0 / 3.0, true, "0.33333334"},
                      FormatCase{2.5, true, "2.5"}, FormatCase{60, true, "60"}, FormatCase{120, true, "120"},
                      FormatCase{3.14159274, true, "3.1415927"}, FormatCase{100000, true, "100000"},
                      FormatCase{1000000, true, "1000000"}, FormatCase{123456.5, true, "123456.5"},
                      FormatCase{0.0001, true, "0.0001"}, FormatCase{1e20, true, "1e+20"},
                      FormatCase{1e-7, true, "1e-07"}, FormatCase{13, false, "13"}, FormatCase{0, false, "0"},
                      FormatCase{-42, false, "-42"}, FormatCase{120, false, "120"},
                      FormatCase{2147483647, false, "2147483647"}),
    [](const auto& info) {
        std::string name = std::string(info.param.isFloat ? "float_" : "int_") + info.param.text;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(NumberToText, Booleans) {
    EXPECT_EQ(engine::toText(true), "true");
    EXPECT_EQ(engine::toText(false), "false");
}

}  // namespace
