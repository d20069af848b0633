// The frame-rate cap of play, on a clock the test moves: frames are due a period apart however sleeps
// overshoot, a stall starts the count afresh, and no cap never sleeps.
#include "engine/app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Clock = engine::FramePacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

class FramePacerTest : public ::testing::Test {
protected:
    void work(Clock::duration d) { m_now += d; }

    Clock::time_point m_start = Clock::time_point() + std::chrono::hours(1);
    Clock::time_point m_now = m_start;
    Clock::duration m_overshoot{0};
    std::vector<Clock::duration> m_sleeps;  // wake-up times since the start
    // Declared after the clock it reads. Sleeps wake `m_overshoot` late, as a real one may.
    engine::FramePacer pacer{[this] { return m_now; },
                             [this](Clock::time_point due) {
                                 m_sleeps.push_back(due - m_start);
                                 m_now = due + m_overshoot;
                             }};
};

TEST_F(FramePacerTest, FramesAreDueOnePeriodApartEvenWhenSleepsOvershoot) {
    m_overshoot = microseconds(700);
    for (int i = 0; i < 90; ++i) {
        work(milliseconds(2));
        pacer.wait(90);
    }
    ASSERT_EQ(m_sleeps.size(), 90u);
    EXPECT_NEAR(std::chrono::duration<double>(m_sleeps[0]).count(), 1.0 / 90, 1e-8);
    EXPECT_NEAR(std::chrono::duration<double>(m_sleeps.back()).count(), 1.0, 1e-6) << "90 frames in a second";
}

TEST_F(FramePacerTest, AStallStartsTheCountAfresh) {
    work(milliseconds(5));
    pacer.wait(60);  // due at 16.7 ms
    work(milliseconds(60));
    pacer.wait(60);  // due at 33.3 ms, now 76.7: more than a frame behind, no sleep
    ASSERT_EQ(m_sleeps.size(), 1u);
    const Clock::duration stalled = m_now - m_start;
    work(milliseconds(1));
    pacer.wait(60);
    ASSERT_EQ(m_sleeps.size(), 2u);
    EXPECT_NEAR(std::chrono::duration<double>(m_sleeps[1] - stalled).count(), 1.0 / 60, 1e-8)
        << "a period after the stall, not a rush through the missed frames";
}

TEST_F(FramePacerTest, ALittleLateFrameIsMadeUpByTheNext) {
    work(milliseconds(20));  // late for the first due time at 16.7 ms, by less than a frame
    pacer.wait(60);
    EXPECT_TRUE(m_sleeps.empty());
    work(milliseconds(2));
    pacer.wait(60);
    ASSERT_EQ(m_sleeps.size(), 1u);
    EXPECT_NEAR(std::chrono::duration<double>(m_sleeps[0]).count(), 2.0 / 60, 1e-8);
}

TEST_F(FramePacerTest, NoCapNeverSleepsAndANewCapCountsFromNow) {
    for (int i = 0; i < 10; ++i) {
        work(milliseconds(3));
        pacer.wait(0);
    }
    EXPECT_TRUE(m_sleeps.empty());
    const Clock::duration capped = m_now - m_start;
    pacer.wait(120);
    ASSERT_EQ(m_sleeps.size(), 1u);
    EXPECT_NEAR(std::chrono::duration<double>(m_sleeps[0] - capped).count(), 1.0 / 120, 1e-8);
}

}  // namespace
