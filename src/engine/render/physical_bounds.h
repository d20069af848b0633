#pragma once
// How far a scene file may set the quantities that reach the shaders. A colour's channels are 0 to 1 and
// the intensity carries the magnitude: the brightest light (white at intensity 100, which a gamma-space
// colour makes 55,700 once linear) stays inside the 16-bit float frame (65504). Distances stay far from
// squares a float cannot hold, and an angle keeps a frustum.
namespace engine::bounds {

constexpr double kBrightestChannel = 1;
constexpr double kStrongestIntensity = 100;
constexpr double kFarthest = 1e4;     // world units
constexpr double kWidestAngle = 179;  // degrees

}  // namespace engine::bounds
