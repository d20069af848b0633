#include "engine/app/frame_rate_tour.h"

namespace engine {

FrameRateTour::FrameRateTour(std::vector<std::string> scenes, double secondsEach)
    : m_scenes(std::move(scenes)), m_secondsEach(secondsEach) {}

std::string FrameRateTour::frameShown(double now, const std::string& scene) {
    if (finished()) return "";
    const std::string& expected = m_scenes[m_next];
    if (scene != expected) {
        // Still on the way there (a load takes effect at the end of a frame), or it has left by itself.
        return m_arrived < 0.0 ? "" : close();
    }
    if (m_arrived < 0.0) {
        m_arrived = now;
        m_current = Measurement{expected, 0, 0.0};
        return "";
    }
    if (m_countFrom < 0.0) {
        if (now - m_arrived >= kWarmUpSeconds) m_countFrom = now;
        return "";
    }
    m_current.frames += 1;
    m_current.seconds = now - m_countFrom;
    return m_current.seconds >= m_secondsEach ? close() : "";
}

std::string FrameRateTour::close() {
    m_measurements.push_back(m_current);
    m_arrived = -1.0;
    m_countFrom = -1.0;
    ++m_next;
    return finished() ? "" : m_scenes[m_next];
}

}  // namespace engine
