#pragma once
// Light: an engine light on a scene object. Directional lights shine along the object's forward; point
// lights fall off to zero at `range`; spot lights are point lights within `spotAngle`. Area and disc lights
// exist as kinds only (the engine's deferred lighting draws none of them; the area light is a component).
// Colours are gamma-space scene values; lighting uses their linear value times the intensity.
//
// The first enabled directional light with shadows has a 4096 x 4096 shadow map in each camera's frame, drawn
// again whenever what it shows changes; command buffers attached at its LightEvents run around that shadow
// rendering in every frame.
#include <map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class CommandBuffer;

enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3, Disc = 4 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };
template <>
struct EnumValues<LightType> {
    static constexpr LightType list[] = {LightType::Spot, LightType::Directional, LightType::Point,
                                         LightType::Area, LightType::Disc};
};
template <>
struct EnumValues<LightShadows> {
    static constexpr LightShadows list[] = {LightShadows::None, LightShadows::Hard, LightShadows::Soft};
};

enum class LightEvent {
    BeforeShadowMap,        // before the shadow map is rendered (it is bound and cleared)
    AfterShadowMap,         // the shadow map just rendered is the active target
    BeforeScreenspaceMask,  // before the screen-space shadow is found (in the shadowed light's own pass); the
                            // shadow globals are set, the camera's image and depth are the active target
    AfterScreenspaceMask    // the shadowed light has been drawn
};

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;
    float shadowBias = 0.05f;       // world units along the light direction
    float shadowNormalBias = 0.4f;  // in shadow-map texels along the surface normal
    float shadowDistance = 80.0f;   // how far from the camera shadows reach

    static void describe(Describe<Light>& d);

    void addCommandBuffer(LightEvent event, CommandBuffer* buffer);
    void removeCommandBuffer(LightEvent event, CommandBuffer* buffer);
    void removeCommandBuffers(LightEvent event);
    void removeAllCommandBuffers();
    std::vector<CommandBuffer*> commandBuffers(LightEvent event) const;

    // The colour lighting uses: linear colour times intensity.
    Vector3 linearColor() const;

private:
    std::map<LightEvent, std::vector<Ref<CommandBuffer>>> m_buffers;
};

}  // namespace engine
