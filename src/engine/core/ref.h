#pragma once
// Ref<T>: a checked handle to a scene object or component. "Empty or destroyed" is one test. Using an empty
// Ref throws MissingReference, which the engine catches around every callback it makes into a component,
// logs as one line and recovers from by skipping the rest of that callback.
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/object.h"

namespace engine {

class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const char* field)
        : std::runtime_error(field ? field : "?"), m_field(field ? field : "?") {}
    const std::string& field() const { return m_field; }

private:
    std::string m_field;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* target) : m_handle(target ? target->handle() : nullptr) {}  // NOLINT: implicit by design
    Ref(const Ref&) = default;
    Ref(Ref&&) noexcept = default;
    // The field name belongs to the field, not to the value: a field given a new target at run time still
    // names itself in the missing-reference line.
    Ref& operator=(const Ref& other) {
        m_handle = other.m_handle;
        if (!m_field) m_field = other.m_field;
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        m_handle = std::move(other.m_handle);
        if (!m_field) m_field = other.m_field;
        return *this;
    }

    T* get() const { return m_handle && m_handle->object ? static_cast<T*>(m_handle->object) : nullptr; }
    T& operator*() const { return deref(); }
    T* operator->() const { return &deref(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }

    // The field this Ref fills, named in the missing-reference message; set by the scene loader.
    void setFieldName(const char* field) { m_field = field; }
    const char* fieldName() const { return m_field; }
    const std::shared_ptr<ObjectHandle>& handle() const { return m_handle; }

private:
    T& deref() const {
        T* target = get();
        if (!target) throw MissingReference(m_field);
        return *target;
    }

    std::shared_ptr<ObjectHandle> m_handle;
    const char* m_field = nullptr;
};

}  // namespace engine
