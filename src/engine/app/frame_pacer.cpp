/*
 * Paces frames against an absolute due time, with the clock and the sleep passed in as functions.
 */
#include "engine/app/frame_pacer.h"

#include <thread>

namespace engine {

FramePacer::FramePacer()
    : FramePacer([] { return Clock::now(); },
                 [](Clock::time_point due) { std::this_thread::sleep_until(due); }) {}

// m_due is read through m_now, so m_now must stay declared before it.
FramePacer::FramePacer(Now now, SleepUntil sleepUntil)
    : m_now(std::move(now)), m_sleepUntil(std::move(sleepUntil)), m_due(m_now()) {}

void FramePacer::wait(int cap) {
    const Clock::time_point now = m_now();
    if (cap <= 0) {
        m_due = now;
        return;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
    m_due += period;
    // At a cap of 50 the period is 20 ms: a frame 15 ms late keeps the schedule, one 30 ms late
    // restarts it from now.
    if (m_due + period < now) m_due = now;
    if (m_due > now) m_sleepUntil(m_due);
}

}  // namespace engine
