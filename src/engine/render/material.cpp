/*
 * Covers the material operations that copy its state or fall back on its shader; without a shader,
 * tag and queue queries still answer with a default.
 */
#include "engine/render/material.h"

#include "engine/render/frame_state.h"

namespace engine {

Material::Material(Shader* shader) : m_shader(shader) {
    if (shader) setName(shader->name());
}

std::unique_ptr<Material> Material::clone() const {
    auto copy = std::make_unique<Material>(shader());
    copy->setName(name());
    copy->m_properties = m_properties;
    copy->m_keywords = m_keywords;
    copy->m_renderQueue = m_renderQueue;
    return copy;
}

void Material::disableKeyword(std::string_view keyword) {
    if (auto found = m_keywords.find(keyword); found != m_keywords.end()) m_keywords.erase(found);
}

std::string Material::getTag(std::string_view name, const std::string& fallback) const {
    const std::string value = shader() ? shader()->tag(name) : std::string();
    // A tag the shader holds as empty text also gives the fallback.
    return value.empty() ? fallback : value;
}

int Material::renderQueue() const {
    // Any negative queue, not only -1, defers to the shader.
    if (m_renderQueue >= 0) return m_renderQueue;
    return shader() ? shader()->renderQueue() : 2000;
}

bool Material::setPass(int pass) {
    return render::selectPass(*this, pass);
}

}  // namespace engine
