#pragma once
// FramePacer: holds play to the game's frame-rate cap. Each frame is due one period after the last one was
// due, so the rate stays exact on average however a single sleep overshoots; after falling behind by
// more than a frame it counts afresh from now instead of rushing to catch up. A cap of 0 or less holds
// nothing back (the display's refresh does, with v-sync on).
#include <chrono>
#include <functional>

namespace engine {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using SleepUntil = std::function<void(Clock::time_point)>;

    FramePacer();  // the steady clock and a real sleep
    FramePacer(Now now, SleepUntil sleepUntil);

    // Called once a frame is done: waits until the next one is due.
    void wait(int cap);

private:
    Now m_now;
    SleepUntil m_sleepUntil;
    Clock::time_point m_due;
};

}  // namespace engine
