#pragma once
// Material: a shader with property values by name and keywords. MaterialPropertyBlock: values that one
// renderer puts over its material's (per-renderer colours and the like).
//
// Colours set through the API are taken as they are (the lighting code converts to linear itself where it
// must); colours in material files are gamma-space and converted to linear when the file is read.
//
// Ownership: a material made at run time belongs to its maker; materials read from files belong to the
// asset library (assets.h). A material holds its shader by Ref.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/asset.h"
#include "engine/render/properties.h"
#include "engine/render/shader.h"

namespace engine {

class Texture;
class ComputeBuffer;

// Setters shared by materials and property blocks, by name or by id.
template <class Self>
class PropertySetters {
public:
    void setFloat(int id, float v) { sheet().setFloat(id, v); }
    void setInt(int id, int v) { sheet().setFloat(id, static_cast<float>(v)); }
    void setVector(int id, const Vector4& v) { sheet().setVector(id, v); }
    void setColor(int id, const Color& v) { sheet().setVector(id, v); }
    void setMatrix(int id, const Matrix4x4& v) { sheet().setMatrix(id, v); }
    void setFloatArray(int id, std::span<const float> v) { sheet().setFloatArray(id, v); }
    void setTexture(int id, Texture* t) { sheet().setTexture(id, t); }
    void setBuffer(int id, ComputeBuffer* b) { sheet().setBuffer(id, b); }
    void setFloat(std::string_view n, float v) { setFloat(render::propertyId(n), v); }
    void setInt(std::string_view n, int v) { setInt(render::propertyId(n), v); }
    void setVector(std::string_view n, const Vector4& v) { setVector(render::propertyId(n), v); }
    void setColor(std::string_view n, const Color& v) { setColor(render::propertyId(n), v); }
    void setMatrix(std::string_view n, const Matrix4x4& v) { setMatrix(render::propertyId(n), v); }
    void setFloatArray(std::string_view n, std::span<const float> v) {
        setFloatArray(render::propertyId(n), v);
    }
    void setTexture(std::string_view n, Texture* t) { setTexture(render::propertyId(n), t); }
    void setBuffer(std::string_view n, ComputeBuffer* b) { setBuffer(render::propertyId(n), b); }

    std::optional<float> getFloat(std::string_view n) const {
        return csheet().getFloat(render::propertyId(n));
    }
    std::optional<Vector4> getVector(std::string_view n) const {
        return csheet().getVector(render::propertyId(n));
    }
    std::optional<Vector4> getColor(std::string_view n) const { return getVector(n); }
    std::optional<Matrix4x4> getMatrix(std::string_view n) const {
        return csheet().getMatrix(render::propertyId(n));
    }
    std::optional<std::vector<float>> getFloatArray(std::string_view n) const {
        return csheet().getFloatArray(render::propertyId(n));
    }
    Texture* getTexture(std::string_view n) const { return csheet().getTexture(render::propertyId(n)); }
    bool hasProperty(std::string_view n) const { return csheet().has(render::propertyId(n)); }

private:
    render::PropertySheet& sheet() { return static_cast<Self&>(*this).properties(); }
    const render::PropertySheet& csheet() const { return static_cast<const Self&>(*this).properties(); }
};

class Material : public Asset, public PropertySetters<Material> {
public:
    explicit Material(Shader* shader);
    // A copy of another material's shader, values and keywords.
    std::unique_ptr<Material> clone() const;

    Shader* shader() const { return m_shader.get(); }
    void setShader(Shader* shader) { m_shader = Ref<Shader>(shader); }

    void enableKeyword(std::string_view keyword) { m_keywords.emplace(keyword); }
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const { return m_keywords.contains(keyword); }
    const KeywordSet& keywords() const { return m_keywords; }

    int passCount() const { return shader() ? shader()->passCount() : 0; }
    int findPass(std::string_view name) const { return shader() ? shader()->findPass(name) : -1; }
    std::string getTag(std::string_view name, const std::string& fallback = {}) const;
    // -1 means the shader's queue.
    int renderQueue() const;
    void setRenderQueue(int queue) { m_renderQueue = queue; }

    // Makes pass `pass` the one immediate-mode drawing and Graphics::drawMeshNow use; false when the
    // pass does not exist or does not compile.
    bool setPass(int pass);

    render::PropertySheet& properties() { return m_properties; }
    const render::PropertySheet& properties() const { return m_properties; }

private:
    Ref<Shader> m_shader;
    render::PropertySheet m_properties;
    KeywordSet m_keywords;
    int m_renderQueue = -1;
};

class MaterialPropertyBlock : public PropertySetters<MaterialPropertyBlock> {
public:
    void clear() { m_properties.clear(); }
    bool isEmpty() const { return m_properties.empty(); }
    render::PropertySheet& properties() { return m_properties; }
    const render::PropertySheet& properties() const { return m_properties; }

private:
    render::PropertySheet m_properties;
};

}  // namespace engine
