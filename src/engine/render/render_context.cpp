#include "engine/render/render_context.h"

#include <algorithm>

namespace engine::render {
namespace {

// The contexts alive that can be current, oldest first, and the one running, if any.
std::vector<RenderContext*>& listedContexts() {
    static std::vector<RenderContext*> contexts;
    return contexts;
}
RenderContext* s_running = nullptr;
std::uint64_t s_lastSerial = 0;
// The context whose device was made current last; 0 when some other API context may be current (a device
// was just made, or one went).
std::uint64_t s_madeCurrent = 0;

}  // namespace

// Never destroyed: assets with process lifetime (the shader library, the primitives, the default textures)
// ask it about their handles while statics go away at exit.
RenderContext& processNullContext() {
    static RenderContext* context = new RenderContext(makeNullDevice(), RenderContext::Unlisted{});
    return *context;
}

RenderContext::RenderContext(std::unique_ptr<Device> device)
    : m_device(std::move(device)), m_serial(++s_lastSerial) {
    listedContexts().push_back(this);
    s_madeCurrent = 0;
}

RenderContext::RenderContext(std::unique_ptr<Device> device, Unlisted)
    : m_device(std::move(device)), m_serial(++s_lastSerial) {
    s_madeCurrent = 0;
}

RenderContext::~RenderContext() {
    {
        const Running running(*this);
        while (!m_locals.empty()) {
            // Moved out first: a local that goes may still look up the others.
            std::unique_ptr<Slot> slot = std::move(m_locals.back().second);
            m_locals.pop_back();
            slot.reset();
        }
        // The device's own objects go on its own API context too.
        current();
        m_device.reset();
        s_madeCurrent = 0;
    }
    if (s_running == this) s_running = nullptr;
    std::erase(listedContexts(), this);
}

RenderContext& RenderContext::current() {
    RenderContext& context = s_running                   ? *s_running
                             : !listedContexts().empty() ? *listedContexts().back()
                                                         : processNullContext();
    // Devices side by side each get their own calls: the API context follows the render context.
    if (context.m_serial != s_madeCurrent) {
        s_madeCurrent = context.m_serial;
        context.m_device->makeCurrent();
    }
    return context;
}

RenderContext* RenderContext::find(std::uint64_t serial) {
    for (RenderContext* context : listedContexts())
        if (context->m_serial == serial) return context;
    RenderContext& null = processNullContext();
    return null.m_serial == serial ? &null : nullptr;
}

RenderContext::Running::Running(RenderContext& context) : m_outer(s_running) {
    s_running = &context;
}

RenderContext::Running::~Running() {
    s_running = m_outer;
}

}  // namespace engine::render
