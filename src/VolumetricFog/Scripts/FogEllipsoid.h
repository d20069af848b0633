#pragma once
// A local patch of fog: a sphere of m_Radius around the object, stretched by m_Stretch along the object's
// up axis (the object's own scale is ignored), whose density is added to or multiplied into the fog. It
// keeps itself in the scene's ellipsoid registry; the fog packs it afresh every frame, so changes to its
// fields or transform need no notification.
#include "engine/core/component.h"
#include "engine/core/describe.h"

class FogEllipsoid : public engine::Component {
public:
    enum class Blend : int { Additive = 0, Multiplicative = 1 };

    Blend m_Blend = Blend::Additive;
    float m_Density = 1.0f;
    float m_Radius = 1.0f;
    float m_Stretch = 2.0f;
    float m_Feather = 0.7f;
    float m_NoiseAmount = 0.0f;
    float m_NoiseSpeed = 1.0f;
    float m_NoiseScale = 1.0f;

    bool addedToLightManager() const { return m_AddedToLightManager; }

    static void describe(engine::Describe<FogEllipsoid>& d);

protected:
    void onEnable() override;
    void update() override;
    void onDisable() override;

private:
    // Retried every frame, so an ellipsoid that comes up before its registry is found joins it later.
    void AddToLightManager();

    bool m_AddedToLightManager = false;
};

template <>
struct engine::EnumValues<FogEllipsoid::Blend> {
    static constexpr FogEllipsoid::Blend list[] = {FogEllipsoid::Blend::Additive,
                                                   FogEllipsoid::Blend::Multiplicative};
};
