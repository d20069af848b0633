#pragma once
// A device's table of objects behind typed handles (device.h): freed slots are reused under a new
// generation, so a stale handle is refused with one logged line instead of naming the slot's new object.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/device.h"

namespace engine::render {

template <class T, class Tag>
class HandleSlots {
public:
    using HandleType = Handle<Tag>;

    // `kind` names the objects in refusals ("texture", "buffer", ...).
    explicit HandleSlots(const char* kind) : m_kind(kind) {}

    HandleType add(T value) {
        std::uint32_t slot;
        if (!m_free.empty()) {
            slot = m_free.back();
            m_free.pop_back();
            m_entries[slot - 1].value = std::move(value);
            m_entries[slot - 1].live = true;
        } else {
            m_entries.push_back({std::move(value), 1, true});
            slot = static_cast<std::uint32_t>(m_entries.size());
        }
        return {slot, m_entries[slot - 1].generation};
    }

    // The object, or null for no handle and (logged) for one whose object was destroyed.
    T* get(HandleType handle) {
        if (!handle) return nullptr;
        if (handle.slot > m_entries.size()) return refuse(handle, "was never made on this device");
        Entry& e = m_entries[handle.slot - 1];
        if (!e.live || e.generation != handle.generation) return refuse(handle, "names a destroyed object");
        return &e.value;
    }

    // Frees the slot for a later object under the next generation; false for a refused handle.
    bool remove(HandleType handle) {
        if (!get(handle)) return false;
        Entry& e = m_entries[handle.slot - 1];
        e.value = T{};
        e.live = false;
        ++e.generation;
        m_free.push_back(handle.slot);
        return true;
    }

    template <class F>
    void forEach(F&& f) {
        for (Entry& e : m_entries)
            if (e.live) f(e.value);
    }

private:
    struct Entry {
        T value;
        std::uint32_t generation = 1;
        bool live = false;
    };

    T* refuse(HandleType handle, const char* why) {
        // A stale handle kept by mistake is used every frame; its first use is the line that finds it.
        if (m_refused.insert({handle.slot, handle.generation}).second)
            Log::error(std::string("GPU ") + m_kind + " handle " + std::to_string(handle.slot) + "#" +
                       std::to_string(handle.generation) + " refused: it " + why);
        return nullptr;
    }

    const char* m_kind;
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_free;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_refused;
};

}  // namespace engine::render
