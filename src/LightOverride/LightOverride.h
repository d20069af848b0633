#pragma once
// LightOverride: declares the light on its own scene object to the fog. It works out once which kind of
// light it accompanies (an engine point or directional light, a TubeLight or an AreaLight), tells whether
// that light counts as on, and carries the multipliers the fog applies to the light's intensity and range.
// The resolution happens on first use and is never redone, so the kind stays what it was then.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/ref.h"
#include "engine/render/light.h"

class TubeLight;
class AreaLight;

class LightOverride : public engine::Component {
public:
    enum class Type : int { None = 0, Point = 1, Tube = 2, Area = 3, Directional = 4 };

    float m_IntensityMult = 1.0f;
    float m_RangeMult = 1.0f;

    // Whether the light counts as on for the fog while its own light component is disabled.
    virtual bool GetForceOn() const = 0;

    // Off while this override is inactive or disabled, for a light of no usable kind, and once the resolved
    // light component has been destroyed (logged once: the resolution is never redone).
    bool isOn();
    const engine::Ref<engine::Light>& light();
    const engine::Ref<TubeLight>& tubeLight();
    const engine::Ref<AreaLight>& areaLight();
    Type type();

    static void describe(engine::Describe<LightOverride>& d);

protected:
    // Also used by FogLight's directional set-up, which needs the kind before anything else reads it.
    void Init();

    Type m_Type = Type::None;

private:
    // The light component of the resolved kind; null once it has been destroyed.
    const engine::Component* resolvedLight() const;

    bool m_Initialized = false;
    engine::Ref<engine::Light> m_Light;
    engine::Ref<TubeLight> m_TubeLight;
    engine::Ref<AreaLight> m_AreaLight;
    bool m_LoggedLostLight = false;
};
