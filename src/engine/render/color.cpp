/*
 * Converts colour channels between sRGB encoding and linear light through one scalar curve per
 * direction, and keeps a process-wide colour-space setting that the conversions never read.
 */
#include "engine/render/color.h"

#include <cmath>

namespace engine {
namespace {
ColorSpace s_colorSpace = ColorSpace::Linear;
}

float gammaToLinear(float value) {
    if (value <= 0.04045f) return value / 12.92f;
    // 0.5 takes this branch and gives (0.555 / 1.055)^2.4, about 0.214.
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float linearToGamma(float value) {
    if (value <= 0.0031308f) return value * 12.92f;
    return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

Color gammaToLinear(const Color& c) {
    return {gammaToLinear(c.r), gammaToLinear(c.g), gammaToLinear(c.b), c.a};
}
Color linearToGamma(const Color& c) {
    return {linearToGamma(c.r), linearToGamma(c.g), linearToGamma(c.b), c.a};
}

ColorSpace activeColorSpace() {
    return s_colorSpace;
}
void setActiveColorSpace(ColorSpace space) {
    s_colorSpace = space;
}

}  // namespace engine
