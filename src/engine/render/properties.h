#pragma once
// Shader properties by name: what materials, property blocks, the globals, compute shaders and command
// buffers hold. A draw looks a name up in its property block, then its material, then the globals; the
// first sheet that has the name wins. Textures and buffers are held by Ref, so a destroyed one reads as
// unset (the shader then sees the neutral default).
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/device.h"
#include "engine/render/property_id.h"

namespace engine {
class Texture;
class ComputeBuffer;
}  // namespace engine

namespace engine::render {

using PropertyValue =
    std::variant<float, Vector4, Matrix4x4, std::vector<float>, Ref<Texture>, Ref<ComputeBuffer>>;

class PropertySheet {
public:
    // Numbers are kept finite, with a logged line, since a shader would spread a NaN or infinity over the
    // picture (a black or white frame): a NaN is stored as 0, an infinity as the largest float of its sign.
    void setFloat(int id, float value) { set(id, value); }
    void setVector(int id, const Vector4& value) { set(id, value); }
    void setMatrix(int id, const Matrix4x4& value) { set(id, value); }
    void setFloatArray(int id, std::span<const float> values) {
        set(id, std::vector<float>(values.begin(), values.end()));
    }
    void setTexture(int id, Texture* texture);
    void setBuffer(int id, ComputeBuffer* buffer);
    void set(int id, PropertyValue value);
    void remove(int id) { m_values.erase(id); }
    void clear() { m_values.clear(); }

    bool has(int id) const { return m_values.contains(id); }
    bool empty() const { return m_values.empty(); }
    const PropertyValue* find(int id) const {
        auto found = m_values.find(id);
        return found == m_values.end() ? nullptr : &found->second;
    }
    // Typed reads; nothing when the name is unset or holds another kind (a float reads as a vector's x).
    std::optional<float> getFloat(int id) const;
    std::optional<Vector4> getVector(int id) const;
    std::optional<Matrix4x4> getMatrix(int id) const;
    std::optional<std::vector<float>> getFloatArray(int id) const;
    Texture* getTexture(int id) const;
    ComputeBuffer* getBuffer(int id) const;

    const std::unordered_map<int, PropertyValue>& values() const { return m_values; }
    bool operator==(const PropertySheet&) const = default;

private:
    std::unordered_map<int, PropertyValue> m_values;
};

// The resolver a draw or dispatch hands the device: sheets searched in order, first match wins.
class SheetChain final : public PropertyResolver {
public:
    explicit SheetChain(std::initializer_list<const PropertySheet*> sheets) : m_sheets(sheets) {}
    ResolvedValue resolve(int propertyId) const override;

private:
    std::vector<const PropertySheet*> m_sheets;
};

}  // namespace engine::render
