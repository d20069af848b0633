#pragma once
// Base of everything a scene owns. Each object shares a small handle with every Ref that points at it;
// destroying the object clears the handle at once, so all Refs read as empty from that moment even though
// the memory goes only at the end of the frame.
#include <memory>
#include <string>

namespace engine {

class Object;

struct ObjectHandle {
    Object* object = nullptr;
};

class Object {
public:
    Object() : m_handle(std::make_shared<ObjectHandle>(ObjectHandle{this})) {}
    virtual ~Object() { m_handle->object = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<ObjectHandle>& handle() const { return m_handle; }
    bool isDestroyed() const { return m_handle->object == nullptr; }

private:
    friend class Lifecycle;  // the scene's lifecycle marks objects destroyed
    void markDestroyed() { m_handle->object = nullptr; }

    std::shared_ptr<ObjectHandle> m_handle;
};

}  // namespace engine
