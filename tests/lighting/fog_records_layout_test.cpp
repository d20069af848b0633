// The five GPU records are shared byte for byte with the inject kernel (shaders/volumetric_fog/
// fog_records.glsl): their sizes and every field's offset are fixed. The GPU side of the agreement is checked
// in fog_gpu_test.cpp, which reads every field back through the shader's own struct.
#include <gtest/gtest.h>

#include <cstddef>

#include "VolumetricFog/Scripts/VolumetricFog.h"

namespace {

using P = VolumetricFog::PointLightParams;
using T = VolumetricFog::TubeLightParams;
using S = VolumetricFog::TubeLightShadowPlaneParams;
using A = VolumetricFog::AreaLightParams;
using E = VolumetricFog::FogEllipsoidParams;

static_assert(sizeof(P) == 32);
static_assert(offsetof(P, pos) == 0 && offsetof(P, range) == 12 && offsetof(P, color) == 16 &&
              offsetof(P, padding) == 28);

static_assert(sizeof(T) == 48);
static_assert(offsetof(T, start) == 0 && offsetof(T, range) == 12 && offsetof(T, end) == 16 &&
              offsetof(T, radius) == 28 && offsetof(T, color) == 32 && offsetof(T, padding) == 44);

static_assert(sizeof(S) == 48);
static_assert(offsetof(S, plane0) == 0 && offsetof(S, plane1) == 16 && offsetof(S, feather0) == 32 &&
              offsetof(S, feather1) == 36 && offsetof(S, padding0) == 40 && offsetof(S, padding1) == 44);

static_assert(sizeof(A) == 96);
static_assert(offsetof(A, mat) == 0 && offsetof(A, pos) == 64 && offsetof(A, color) == 80 &&
              offsetof(A, bounded) == 92);

static_assert(sizeof(E) == 64);
static_assert(offsetof(E, pos) == 0 && offsetof(E, radius) == 12 && offsetof(E, axis) == 16 &&
              offsetof(E, stretch) == 28 && offsetof(E, density) == 32 && offsetof(E, noiseAmount) == 36 &&
              offsetof(E, noiseSpeed) == 40 && offsetof(E, noiseScale) == 44 && offsetof(E, feather) == 48 &&
              offsetof(E, blend) == 52 && offsetof(E, padding1) == 56 && offsetof(E, padding2) == 60);

TEST(FogRecords, MatricesAreStoredColumnAfterColumn) {
    A a;
    a.mat[1][2] = 7.0f;  // column 1, row 2: m21
    const float* f = &a.mat[0][0];
    EXPECT_EQ(f[1 * 4 + 2], 7.0f);
}

}  // namespace
