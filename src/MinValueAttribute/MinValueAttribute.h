#pragma once
// The lower bound of a lighting field. The scene loader refuses a value below it with the file and the JSON
// path, so a bound declared here is the one the loader enforces; there is no second check at run time.
//
//   MinValueAttribute(0.1f).annotate(d.field("m_NearClip", &VolumetricFog::m_NearClip));
#include "engine/core/class_info.h"

class MinValueAttribute {
public:
    explicit MinValueAttribute(float min) : min(min) {}

    // Puts the bound on the field's description, where the loader reads it.
    engine::FieldInfo& annotate(engine::FieldInfo& field) const;

    float min;
};
