#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/class_info.h"
#include "engine/core/component.h"
#include "engine/core/guard.h"

namespace engine {

void Scheduler::request(Component& target, const MethodInfo& method, float delaySeconds) {
    // A negative delay is a delay of 0: due now, so it can never sort before a call already due now and
    // hold it up (runDue stops at the first call of this frame).
    const double delay = std::max(0.0, static_cast<double>(delaySeconds));
    m_calls.push_back({m_now + delay, m_sequence++, m_frame, target.handle(), &method});
    std::push_heap(m_calls.begin(), m_calls.end(), later);
}

void Scheduler::runDue(double now, std::uint64_t frame) {
    // Heap order is (due, sequence). Anything requested this frame has due >= now and a higher sequence
    // than every older call with the same due time, so the first one met ends the run.
    while (!m_calls.empty()) {
        const Call& next = m_calls.front();
        if (next.due > now || next.frame >= frame) break;
        std::pop_heap(m_calls.begin(), m_calls.end(), later);
        Call call = std::move(m_calls.back());
        m_calls.pop_back();
        if (Object* object = call.target->object) {
            auto& component = static_cast<Component&>(*object);
            guarded(component, call.method->name, [&] { call.method->call(component); });
        }
    }
}

}  // namespace engine
