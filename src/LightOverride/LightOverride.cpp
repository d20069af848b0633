/*
 * Finds the light component beside this one and answers whether the fog should count it as on. The
 * accessors run Init() before they return, so callers need no set-up call, and later calls reuse
 * the cached kind and references. isOn() goes through resolvedLight(), which picks the reference
 * that matches m_Type.
 */
#include "LightOverride/LightOverride.h"

#include "AreaLight/Scripts/AreaLight.h"
#include "MinValueAttribute/MinValueAttribute.h"
#include "TubeLight/Scripts/TubeLight.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/physical_bounds.h"

// The search stops at the first component found: an engine light, then a TubeLight, then an
// AreaLight. An engine spot light beside a TubeLight therefore gives None, and the tube is not
// looked up.
void LightOverride::Init() {
    if (m_Initialized) return;
    m_Light = engine::Ref<engine::Light>(gameObject().getComponent<engine::Light>());
    if (m_Light) {
        switch (m_Light->type) {
            case engine::LightType::Directional:
                m_Type = Type::Directional;
                break;
            case engine::LightType::Point:
                m_Type = Type::Point;
                break;
            default:  // spot, area and disc lights do not shine into the fog
                m_Type = Type::None;
                break;
        }
    } else if ((m_TubeLight = engine::Ref<TubeLight>(gameObject().getComponent<TubeLight>()))) {
        m_Type = Type::Tube;
    } else if ((m_AreaLight = engine::Ref<AreaLight>(gameObject().getComponent<AreaLight>()))) {
        m_Type = Type::Area;
    }
    // Set even when nothing was found, so a light component added later is not picked up.
    m_Initialized = true;
}

bool LightOverride::isOn() {
    if (!isActiveAndEnabled()) return false;
    Init();
    if (m_Type == Type::None) return false;
    const engine::Component* resolved = resolvedLight();
    if (!resolved) {
        // Forced on or not, a light that no longer exists cannot be packed for the fog.
        if (!m_LoggedLostLight) {
            engine::Log::warning(className() + " on '" + gameObject().path() +
                                 "': its light was destroyed; the fog leaves it out");
            m_LoggedLostLight = true;
        }
        return false;
    }
    // The null check above must come first, because a forced-on light still needs a component to
    // read.
    return resolved->enabled() || GetForceOn();
}

const engine::Component* LightOverride::resolvedLight() const {
    switch (m_Type) {
        case Type::Point:
        case Type::Directional:
            return m_Light.get();
        case Type::Tube:
            return m_TubeLight.get();
        case Type::Area:
            return m_AreaLight.get();
        case Type::None:
            break;
    }
    return nullptr;
}

// Also set for a spot, area or disc engine light, although type() is then None.
const engine::Ref<engine::Light>& LightOverride::light() {
    Init();
    return m_Light;
}

const engine::Ref<TubeLight>& LightOverride::tubeLight() {
    Init();
    return m_TubeLight;
}

const engine::Ref<AreaLight>& LightOverride::areaLight() {
    Init();
    return m_AreaLight;
}

LightOverride::Type LightOverride::type() {
    Init();
    return m_Type;
}

void LightOverride::describe(engine::Describe<LightOverride>& d) {
    d.field("m_IntensityMult", &LightOverride::m_IntensityMult)
        .min(0)
        .max(engine::bounds::kStrongestIntensity);
    // annotate() returns the field's description, so the ceiling lands on the same field.
    MinValueAttribute(0)
        .annotate(d.field("m_RangeMult", &LightOverride::m_RangeMult))
        .max(engine::bounds::kFarthest);
}
