#pragma once
// How far a scene file may set the quantities that reach the shaders. Within these, the brightest light
// (a colour channel of 16 in gamma space, 445 once linear, times an intensity of 100) stays inside a 16-bit
// float frame (65504), distances stay far from squares a float cannot hold, and an angle keeps a frustum.
namespace engine::bounds {

constexpr double kBrightestChannel = 16;
constexpr double kStrongestIntensity = 100;
constexpr double kFarthest = 1e4;     // world units
constexpr double kWidestAngle = 179;  // degrees

}  // namespace engine::bounds
