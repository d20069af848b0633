/*
 * Lists the light fields a scene file can hold with their allowed ranges, keeps a list of command
 * buffers for each light event, and works out the colour that lighting uses. The lists hold Refs,
 * and an entry whose Ref has become null is passed over when the list is read and dropped at the
 * next single removal for that event.
 */
#include "engine/render/light.h"
#include "engine/render/physical_bounds.h"

#include "engine/render/color.h"
#include "engine/render/command_buffer.h"

namespace engine {

void Light::describe(Describe<Light>& d) {
    // "type" names the component class in a scene file, so the light's own type goes by another key.
    d.field("lightType", &Light::type);
    d.field("color", &Light::color).min(0).max(bounds::kBrightestChannel);
    d.field("intensity", &Light::intensity).min(0).max(bounds::kStrongestIntensity);
    d.field("range", &Light::range).min(0).max(bounds::kFarthest);
    d.field("spotAngle", &Light::spotAngle).min(0).max(bounds::kWidestAngle);
    d.field("shadows", &Light::shadows);
    d.field("shadowStrength", &Light::shadowStrength).min(0).max(1);
    d.field("shadowBias", &Light::shadowBias).min(0);
    d.field("shadowNormalBias", &Light::shadowNormalBias).min(0);
    d.field("shadowDistance", &Light::shadowDistance).min(0);
}

void Light::addCommandBuffer(LightEvent event, CommandBuffer* buffer) {
    // A null buffer is ignored. A buffer added twice is listed twice, and one removeCommandBuffer
    // call takes out both entries.
    if (buffer) m_buffers[event].emplace_back(buffer);
}

void Light::removeCommandBuffer(LightEvent event, CommandBuffer* buffer) {
    auto found = m_buffers.find(event);
    if (found == m_buffers.end()) return;
    std::erase_if(found->second, [buffer](const Ref<CommandBuffer>& b) { return !b || b.get() == buffer; });
}

void Light::removeCommandBuffers(LightEvent event) {
    m_buffers.erase(event);
}
void Light::removeAllCommandBuffers() {
    m_buffers.clear();
}

std::vector<CommandBuffer*> Light::commandBuffers(LightEvent event) const {
    std::vector<CommandBuffer*> out;
    if (auto found = m_buffers.find(event); found != m_buffers.end())
        for (const auto& b : found->second)
            if (b) out.push_back(b.get());
    return out;
}

Vector3 Light::linearColor() const {
    // Conversion comes before the intensity, which therefore scales the linear value directly: an
    // intensity of 2 gives twice the light.
    const Color c = activeColorSpace() == ColorSpace::Linear ? gammaToLinear(color) : color;
    return Vector3(c) * intensity;
}

}  // namespace engine
