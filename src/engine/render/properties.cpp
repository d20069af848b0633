/*
 * Stores shader values by integer id and turns them into the form a device reads. Numbers enter
 * through set(), which makes them finite before they reach the map; textures and buffers hold no
 * floats, so their setters write the map directly. The typed getters hand out copies or plain
 * pointers for one sheet, while SheetChain::resolve() searches several sheets. Its float results
 * point into the sheet's own storage, so that sheet must outlive them and keep the entry unchanged
 * while they are in use.
 */
#include "engine/render/properties.h"

#include <cfloat>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"

#include "engine/render/compute.h"
#include "engine/render/texture.h"

namespace engine::render {

namespace {
// How many of `count` floats were not finite. A NaN becomes 0; an infinity the largest float of its sign,
// so that a value meant as "without end" (1 / 0 for no falloff) keeps its sense.
int keepFinite(float* values, std::size_t count) {
    int replaced = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isfinite(values[i])) continue;
        values[i] = std::isnan(values[i]) ? 0.0f : std::copysign(FLT_MAX, values[i]);
        ++replaced;
    }
    return replaced;
}
}  // namespace

void PropertySheet::set(int id, PropertyValue value) {
    int replaced = 0;
    // A variant holds one kind at a time, so at most one of these four tests matches and the count
    // is never overwritten. The repair happens in place on the by-value parameter, before it is
    // moved into the map.
    if (auto* f = std::get_if<float>(&value)) replaced = keepFinite(f, 1);
    if (auto* v = std::get_if<Vector4>(&value)) replaced = keepFinite(glm::value_ptr(*v), 4);
    if (auto* m = std::get_if<Matrix4x4>(&value)) replaced = keepFinite(glm::value_ptr(*m), 16);
    if (auto* a = std::get_if<std::vector<float>>(&value)) replaced = keepFinite(a->data(), a->size());
    if (replaced > 0)
        Log::error("Shader property '" + propertyName(id) + "': " + std::to_string(replaced) +
                   " value(s) not finite (NaN made 0, infinity the largest float)");
    m_values[id] = std::move(value);
}

void PropertySheet::setTexture(int id, Texture* texture) {
    // The entry outlives its texture: has() still returns true once the texture is destroyed,
    // while getTexture() gives null.
    m_values[id] = Ref<Texture>(texture);
}
void PropertySheet::setBuffer(int id, ComputeBuffer* buffer) {
    m_values[id] = Ref<ComputeBuffer>(buffer);
}

std::optional<float> PropertySheet::getFloat(int id) const {
    const PropertyValue* v = find(id);
    if (!v) return std::nullopt;
    if (auto* f = std::get_if<float>(v)) return *f;
    if (auto* vec = std::get_if<Vector4>(v)) return vec->x;
    return std::nullopt;
}

std::optional<Vector4> PropertySheet::getVector(int id) const {
    const PropertyValue* v = find(id);
    if (!v) return std::nullopt;
    if (auto* vec = std::get_if<Vector4>(v)) return *vec;
    // A stored 2.5 reads here as (2.5, 0, 0, 0), but resolve() passes the same entry on as a
    // single float.
    if (auto* f = std::get_if<float>(v)) return Vector4(*f, 0, 0, 0);
    return std::nullopt;
}

std::optional<Matrix4x4> PropertySheet::getMatrix(int id) const {
    const PropertyValue* v = find(id);
    if (auto* m = v ? std::get_if<Matrix4x4>(v) : nullptr) return *m;
    return std::nullopt;
}

std::optional<std::vector<float>> PropertySheet::getFloatArray(int id) const {
    const PropertyValue* v = find(id);
    if (auto* a = v ? std::get_if<std::vector<float>>(v) : nullptr) return *a;
    return std::nullopt;
}

Texture* PropertySheet::getTexture(int id) const {
    const PropertyValue* v = find(id);
    auto* t = v ? std::get_if<Ref<Texture>>(v) : nullptr;
    return t ? t->get() : nullptr;
}

ComputeBuffer* PropertySheet::getBuffer(int id) const {
    const PropertyValue* v = find(id);
    auto* b = v ? std::get_if<Ref<ComputeBuffer>>(v) : nullptr;
    return b ? b->get() : nullptr;
}

ResolvedValue SheetChain::resolve(int propertyId) const {
    // Null sheets are skipped, so a caller may pass null for a level it does not have.
    for (const PropertySheet* sheet : m_sheets) {
        const PropertyValue* v = sheet ? sheet->find(propertyId) : nullptr;
        if (!v) continue;
        ResolvedValue out;
        if (auto* f = std::get_if<float>(v)) {
            out.kind = ResolvedValue::Kind::Floats;
            out.floats = f;
            out.floatCount = 1;
        } else if (auto* vec = std::get_if<Vector4>(v)) {
            out.kind = ResolvedValue::Kind::Floats;
            out.floats = glm::value_ptr(*vec);
            out.floatCount = 4;
        } else if (auto* m = std::get_if<Matrix4x4>(v)) {
            out.kind = ResolvedValue::Kind::Floats;
            out.floats = glm::value_ptr(*m);
            out.floatCount = 16;
        } else if (auto* a = std::get_if<std::vector<float>>(v)) {
            out.kind = ResolvedValue::Kind::Floats;
            // An empty array still counts as found: it ends the search with a count of 0 and hides
            // a value in a later sheet.
            out.floats = a->data();
            out.floatCount = static_cast<int>(a->size());
        } else if (auto* t = std::get_if<Ref<Texture>>(v)) {
            // A texture that is gone counts as unset here, so the next sheet may still provide one.
            Texture* texture = t->get();
            if (!texture) continue;
            out.kind = ResolvedValue::Kind::Texture;
            out.texture = texture->bind();
        } else if (auto* b = std::get_if<Ref<ComputeBuffer>>(v)) {
            ComputeBuffer* buffer = b->get();
            // The same fall-through as for textures, and it also keeps deviceHandle() from being
            // called on an invalid buffer.
            if (!buffer || !buffer->isValid()) continue;
            out.kind = ResolvedValue::Kind::Buffer;
            out.buffer = buffer->deviceHandle();
        }
        // The kind plays no part in the match: a float in an earlier sheet hides a texture under
        // the same id in a later one.
        return out;
    }
    return {};
}

}  // namespace engine::render
