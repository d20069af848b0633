#pragma once
// RenderContext: one device and what the engine keeps per device (its fixed materials, the drawing state,
// the temporaries pool, through `local`). A renderer owns one. GPU objects (meshes, textures, buffers,
// programs) remember the context they were made on and give their handles back to it, so hosts that live
// one after the other or side by side in one process never hand one device another's objects, and a handle
// from a context that is gone is refused (made again on the current one) instead of naming a new object.
//
// The render API takes no device (a script blits, applies a texture or dispatches a kernel as it would on
// any engine), so one context is current, as a GL context is: the one running (a renderer's frame, or a
// host's frame, load or picture), else the newest alive, else a process-wide null context, on which logic
// code creates and fills textures, buffers and materials with no GPU at all.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/render/device.h"

namespace engine::render {

class RenderContext {
public:
    explicit RenderContext(std::unique_ptr<Device> device);
    // Destroys the context's locals, newest first, while this device is current to take their handles back.
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    Device& device() { return *m_device; }
    // Never reused within the process, so a serial names one context for good.
    std::uint64_t serial() const { return m_serial; }

    static RenderContext& current();
    // The context with this serial while it lives, else null.
    static RenderContext* find(std::uint64_t serial);

    // Makes `context` current for a scope; scopes nest.
    class Running {
    public:
        explicit Running(RenderContext& context);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        RenderContext* m_outer;
    };

    // This context's own T, made on first use and destroyed with the context.
    template <class T>
    T& local() {
        for (auto& [key, slot] : m_locals)
            if (key == &kLocalKey<T>) return static_cast<Held<T>&>(*slot).value;
        m_locals.emplace_back(&kLocalKey<T>, std::make_unique<Held<T>>());
        return static_cast<Held<T>&>(*m_locals.back().second).value;
    }

private:
    struct Unlisted {};
    RenderContext(std::unique_ptr<Device> device, Unlisted);
    friend RenderContext& processNullContext();

    struct Slot {
        virtual ~Slot() = default;
    };
    template <class T>
    struct Held final : Slot {
        T value;
    };
    template <class T>
    static constexpr char kLocalKey = 0;

    std::unique_ptr<Device> m_device;
    std::uint64_t m_serial;
    std::vector<std::pair<const char*, std::unique_ptr<Slot>>> m_locals;
};

// The current context's device: where the frame being drawn goes.
inline Device& activeDevice() {
    return RenderContext::current().device();
}

// A GPU handle and the context it was made on.
template <class H>
struct DeviceResource {
    H handle;
    std::uint64_t context = 0;

    // Made on the current context: usable now.
    bool live() const { return handle && context == RenderContext::current().serial(); }
    // Runs `use` on the device the handle belongs to, with its context current for the call, while that
    // context lives; false when it is gone (its device took the handle back).
    template <class Use>
    bool onOwner(Use&& use) const {
        RenderContext* made = handle ? RenderContext::find(context) : nullptr;
        if (!made) return false;
        const RenderContext::Running running(*made);
        use(RenderContext::current().device());
        return true;
    }
    void set(H h) {
        handle = h;
        context = RenderContext::current().serial();
    }
    // Gives the handle back to its own device, if that still lives, and forgets it.
    void release(void (Device::*destroy)(H)) {
        onOwner([&](Device& device) { (device.*destroy)(handle); });
        handle = {};
        context = 0;
    }
};

// A shader's programs by variant and by the context they were built on: renderers side by side each build
// their own once, instead of building again whenever the other drew last. A variant that failed on a
// context is not built again there (its one logged line stays one).
template <class Key>
class ProgramCache {
public:
    ProgramCache() = default;
    ~ProgramCache() {
        for (auto& [key, program] : m_programs) program.release(&Device::destroyProgram);
    }
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The program of `key` on the current context; `build` makes it there the first time (an empty handle,
    // once logged, when it cannot).
    template <class Build>
    ProgramHandle get(const Key& key, Build&& build) {
        const auto [found, first] = m_programs.try_emplace({key, RenderContext::current().serial()});
        if (!first) return found->second.handle;
        // Contexts that are gone took their programs with them.
        std::erase_if(m_programs, [](const auto& entry) { return !RenderContext::find(entry.first.second); });
        if (const ProgramHandle built = build()) found->second.set(built);
        return found->second.handle;
    }

private:
    std::map<std::pair<Key, std::uint64_t>, DeviceResource<ProgramHandle>> m_programs;
};

}  // namespace engine::render
