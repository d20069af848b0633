#pragma once
// FieldSource: one value of a scene file while it is being loaded, with its place in the file. Field codecs
// read through it and call fail() on anything they cannot accept; the loader turns that into one
// "FILE: JSON-PATH: reason" error and keeps the current scene.
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class GameObject;

class FieldSource {
public:
    virtual ~FieldSource() = default;

    virtual bool isNull() const = 0;
    virtual bool isBool() const = 0;
    virtual bool isNumber() const = 0;
    virtual bool isInteger() const = 0;
    virtual bool isString() const = 0;
    virtual bool isArray() const = 0;
    virtual bool isObject() const = 0;

    virtual bool asBool() const = 0;
    virtual double asNumber() const = 0;
    virtual long long asInteger() const = 0;
    virtual std::string asString() const = 0;

    virtual std::size_t size() const = 0;  // arrays
    virtual std::unique_ptr<FieldSource> at(std::size_t index) const = 0;
    virtual bool has(const std::string& key) const = 0;                             // objects
    virtual std::unique_ptr<FieldSource> member(const std::string& key) const = 0;  // fails if absent

    // The object at a path ("Canvas/Gate/Text") of the scene being loaded; fails if there is none.
    virtual GameObject& resolveObject(const std::string& path) const = 0;
    // A file under the data root (shaders/..., assets/...), for asset references.
    virtual std::string dataPath(const std::string& relative) const = 0;

    [[noreturn]] virtual void fail(const std::string& reason) const = 0;
};

}  // namespace engine
