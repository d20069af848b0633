#pragma once
// Colour spaces. Scene colours are gamma-space (sRGB-encoded) values; the renderer works in linear space and
// encodes sRGB only when it writes the final image.
#include "engine/core/math.h"

namespace engine {

enum class ColorSpace { Gamma, Linear };

// The sRGB transfer function of IEC 61966-2-1 for one channel on 0..1 (values outside follow the same
// curve: the linear segment below 0.04045, the power segment above, so 2 maps above 1).
float gammaToLinear(float value);
float linearToGamma(float value);
// r, g and b converted, alpha kept.
Color gammaToLinear(const Color& color);
Color linearToGamma(const Color& color);

// The project's colour space: Linear. Tests of colour-space dependent code may switch it.
ColorSpace activeColorSpace();
void setActiveColorSpace(ColorSpace space);

}  // namespace engine
