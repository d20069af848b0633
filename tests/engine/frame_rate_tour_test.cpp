// The window's frame-rate tour on a clock the test moves: it counts the frames shown after a scene's
// warm-up over the seconds they took, asks for each scene in turn, waits for a load to arrive, and ends a
// measurement early when the scene leaves by itself.
#include "engine/app/frame_rate_tour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::FrameRateTour;

class FrameRateTourTest : public ::testing::Test {
protected:
    // Shows `frames` frames of `scene`, `interval` seconds apart; returns the last load the tour asked for.
    std::string show(const std::string& scene, int frames, double interval) {
        std::string asked;
        for (int i = 0; i < frames && !tour.finished(); ++i) {
            m_now += interval;
            if (std::string next = tour.frameShown(m_now, scene); !next.empty()) asked = next;
        }
        return asked;
    }

    double m_now = 100.0;
    FrameRateTour tour{{"Start", "Main", "End"}, 2.0};
};

TEST_F(FrameRateTourTest, CountsTheFramesAfterTheWarmUpOverTheSecondsTheyTook) {
    // A second at 4 frames a second, then 32 frames a second: only the fast frames count.
    show("Start", 5, 0.25);
    EXPECT_TRUE(tour.counting());
    const std::string next = show("Start", 64, 1.0 / 32);
    ASSERT_EQ(tour.measurements().size(), 1u);
    const FrameRateTour::Measurement& m = tour.measurements()[0];
    EXPECT_EQ(m.scene, "Start");
    EXPECT_EQ(m.frames, 64);
    EXPECT_NEAR(m.seconds, 2.0, 1e-9);
    EXPECT_NEAR(m.framesPerSecond(), 32.0, 1e-9);
    EXPECT_EQ(next, "Main");
    EXPECT_FALSE(tour.counting());
}

TEST_F(FrameRateTourTest, FramesOfTheSceneLeftCountForNothingUntilTheLoadArrives) {
    show("Start", 200, 0.02);
    ASSERT_EQ(tour.measurements().size(), 1u);
    EXPECT_EQ(show("Start", 3, 0.02), "") << "the load takes effect a frame later; no second request";
    EXPECT_EQ(tour.measurements().size(), 1u);
    show("Main", 50, 0.02);  // one second of warm-up
    show("Main", 100, 0.1);
    ASSERT_EQ(tour.measurements().size(), 2u);
    EXPECT_NEAR(tour.measurements()[1].framesPerSecond(), 10.0, 1e-6);
}

TEST_F(FrameRateTourTest, ASceneThatLeavesByItselfEndsItsMeasurementAndTheTourGoesOn) {
    show("Start", 200, 1.0 / 32);
    show("Main", 200, 1.0 / 32);
    show("End", 65, 1.0 / 32);  // the arrival, a second of warm-up, one second counted of the two
    EXPECT_FALSE(tour.finished());
    show("Start", 1, 1.0 / 32);  // the ending went back to the title
    ASSERT_TRUE(tour.finished());
    const FrameRateTour::Measurement& end = tour.measurements()[2];
    EXPECT_EQ(end.scene, "End");
    EXPECT_EQ(end.frames, 32);
    EXPECT_NEAR(end.seconds, 1.0, 1e-9);
    std::vector<std::string> scenes;
    for (const auto& m : tour.measurements()) scenes.push_back(m.scene);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Start", "Main", "End"}));
}

}  // namespace
