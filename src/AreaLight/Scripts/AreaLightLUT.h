#pragma once
// The area light's lookup tables: per (roughness, view angle) cell, the inverse transform of a linearly
// transformed cosine fitted to a GGX specular lobe and to a Disney diffuse lobe, the two lobes' amplitudes
// and a GGX Fresnel term (assets/README.md describes the grid and how the fit is made). The fitted data is
// compiled into the program; LoadLUT turns a table into a small floating-point texture.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/math.h"
#include "engine/render/texture.h"

class AreaLightLUT {
public:
    enum class LUTType : std::int32_t {
        TransformInv_DisneyDiffuse = 0,
        TransformInv_GGX = 1,
        AmpDiffAmpSpecFresnel = 2,
    };

    static constexpr int kLUTResolution = 64;
    static constexpr int kLUTMatrixDim = 3;
    static constexpr int kLUTCellCount = kLUTResolution * kLUTResolution;

    // Cell i = 64 v + u: u the roughness index along x, v the view-angle index along y. A cell's nine
    // entries are its 3 x 3 matrix in stored order.
    using LUTTransformInv = std::array<std::array<double, kLUTMatrixDim * kLUTMatrixDim>, kLUTCellCount>;
    using LUTScalar = std::array<float, kLUTCellCount>;

    AreaLightLUT() = default;

    // A new 64 x 64 texture of four 16-bit float channels, owned by the caller; null for any other type.
    static std::unique_ptr<engine::Texture2D> LoadLUT(LUTType type);

    // The fitted tables, decoded from the embedded data when the program starts and never changed after.
    static const LUTTransformInv s_LUTTransformInv_DisneyDiffuse;
    static const LUTScalar s_LUTAmplitude_DisneyDiffuse;
    static const LUTTransformInv s_LUTTransformInv_GGX;
    static const LUTScalar s_LUTAmplitude_GGX;
    static const LUTScalar s_LUTFresnel_GGX;

private:
    static std::unique_ptr<engine::Texture2D> LoadLUT(const LUTTransformInv& transformInv);
    static std::unique_ptr<engine::Texture2D> LoadLUT(const LUTScalar& lutScalar0,
                                                      const LUTScalar& lutScalar1,
                                                      const LUTScalar& lutScalar2);
    static std::unique_ptr<engine::Texture2D> CreateLUT(engine::TextureFormat format,
                                                        std::span<const engine::Color> pixels);
};
