#pragma once
// Delayed calls by method name. Each request is one more call; calls fall due by game time and run by due
// time, then request order. A call requested in a frame never runs in that same frame, even with delay 0.
// The call holds a handle to its component: a destroyed target is dropped, never dereferenced.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Component;
struct MethodInfo;

class Scheduler {
public:
    Scheduler() { m_calls.reserve(1024); }

    void request(Component& target, const MethodInfo& method, float delaySeconds);
    // Runs every call due at `now` that was requested before the current frame `frame`.
    void runDue(double now, std::uint64_t frame);
    void clear() { m_calls.clear(); }
    std::size_t pending() const { return m_calls.size(); }

    // Set by the frame loop before scripts run, so requests know their due time and frame.
    void setClock(double now, std::uint64_t frame) {
        m_now = now;
        m_frame = frame;
    }

private:
    struct Call {
        double due;
        std::uint64_t sequence;
        std::uint64_t frame;
        std::shared_ptr<ObjectHandle> target;
        const MethodInfo* method;
    };
    static bool later(const Call& a, const Call& b) {
        return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }

    std::vector<Call> m_calls;  // a min-heap on (due, sequence)
    std::uint64_t m_sequence = 0;
    double m_now = 0.0;
    std::uint64_t m_frame = 0;
};

}  // namespace engine
