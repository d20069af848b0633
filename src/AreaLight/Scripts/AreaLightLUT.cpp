/*
 * Decodes five fitted tables from one embedded block of bytes and packs them into textures for the
 * area light's shader. The decoding runs during static initialisation, each table starting at an
 * offset computed from the sizes of those before it. Later LoadLUT picks tables by type, copies
 * them into a pixel array and passes that to CreateLUT, which sets up every texture the same way.
 * The tables are only read after startup, while each LoadLUT call builds a new texture.
 */
#include "AreaLight/Scripts/AreaLightLUT.h"

#include <bit>
#include <cstddef>
#include <vector>

// The bytes of assets/area_light_lut.bin, placed in read-only data by cmake/lighting_data.cmake.
extern "C" const unsigned char yingling_area_light_lut[];

namespace {

// Byte offsets of the five tables in the embedded data, in their declared order.
constexpr std::size_t kMatrixTableBytes = sizeof(AreaLightLUT::LUTTransformInv);
constexpr std::size_t kScalarTableBytes = sizeof(AreaLightLUT::LUTScalar);
constexpr std::size_t kDisneyMatrices = 0;
constexpr std::size_t kDisneyAmplitude = kDisneyMatrices + kMatrixTableBytes;
constexpr std::size_t kGGXMatrices = kDisneyAmplitude + kScalarTableBytes;
constexpr std::size_t kGGXAmplitude = kGGXMatrices + kMatrixTableBytes;
constexpr std::size_t kGGXFresnel = kGGXAmplitude + kScalarTableBytes;
// A matrix table takes 4096 x 9 x 8 = 294912 bytes and a scalar table 4096 x 4 = 16384; two of the
// first and three of the second make 638976.
static_assert(kGGXFresnel + kScalarTableBytes == 638976, "the layout of assets/area_light_lut.bin");

// The data is little-endian whatever the host is.
template <class T, class Bits>
T readLittleEndian(std::size_t offset) {
    Bits bits = 0;
    // The byte is widened to Bits before the shift, since an int could not be shifted by up to 56
    // bits. The bytes 00 00 80 3F become 0x3F800000, which is 1.0f.
    for (std::size_t b = 0; b < sizeof(Bits); ++b)
        bits |= Bits(yingling_area_light_lut[offset + b]) << (8 * b);
    return std::bit_cast<T>(bits);
}

AreaLightLUT::LUTTransformInv decodeMatrices(std::size_t offset) {
    AreaLightLUT::LUTTransformInv table{};
    for (auto& cell : table)
        for (double& entry : cell) {
            // Cells follow one another without gaps, nine doubles each, so cell 1 starts 72 bytes
            // into the table.
            entry = readLittleEndian<double, std::uint64_t>(offset);
            offset += sizeof(double);
        }
    return table;
}

AreaLightLUT::LUTScalar decodeScalars(std::size_t offset) {
    AreaLightLUT::LUTScalar table{};
    for (float& value : table) {
        value = readLittleEndian<float, std::uint32_t>(offset);
        offset += sizeof(float);
    }
    return table;
}

}  // namespace

// Declared order is initialisation order; the embedded bytes need no initialisation of their own.
const AreaLightLUT::LUTTransformInv AreaLightLUT::s_LUTTransformInv_DisneyDiffuse =
    decodeMatrices(kDisneyMatrices);
const AreaLightLUT::LUTScalar AreaLightLUT::s_LUTAmplitude_DisneyDiffuse = decodeScalars(kDisneyAmplitude);
const AreaLightLUT::LUTTransformInv AreaLightLUT::s_LUTTransformInv_GGX = decodeMatrices(kGGXMatrices);
const AreaLightLUT::LUTScalar AreaLightLUT::s_LUTAmplitude_GGX = decodeScalars(kGGXAmplitude);
const AreaLightLUT::LUTScalar AreaLightLUT::s_LUTFresnel_GGX = decodeScalars(kGGXFresnel);

std::unique_ptr<engine::Texture2D> AreaLightLUT::LoadLUT(LUTType type) {
    switch (type) {
        case LUTType::TransformInv_DisneyDiffuse:
            return LoadLUT(s_LUTTransformInv_DisneyDiffuse);
        case LUTType::TransformInv_GGX:
            return LoadLUT(s_LUTTransformInv_GGX);
        case LUTType::AmpDiffAmpSpecFresnel:
            // All three arguments have the same type, so the compiler would not notice a swap;
            // their order decides the channels: red, green, blue.
            return LoadLUT(s_LUTAmplitude_DisneyDiffuse, s_LUTAmplitude_GGX, s_LUTFresnel_GGX);
    }
    return nullptr;
}

std::unique_ptr<engine::Texture2D> AreaLightLUT::LoadLUT(const LUTTransformInv& transformInv) {
    std::vector<engine::Color> pixels(kLUTCellCount);
    for (int i = 0; i < kLUTCellCount; ++i) {
        const auto& m = transformInv[i];
        // Only entries 0, 2, 4 and 6 fit the four channels; the other five do not reach the
        // texture.
        pixels[i] = engine::Color(float(m[0]), float(m[2]), float(m[4]), float(m[6]));
    }
    return CreateLUT(engine::TextureFormat::RGBA16F, pixels);
}

std::unique_ptr<engine::Texture2D> AreaLightLUT::LoadLUT(const LUTScalar& lutScalar0,
                                                         const LUTScalar& lutScalar1,
                                                         const LUTScalar& lutScalar2) {
    std::vector<engine::Color> pixels(kLUTCellCount);
    for (int i = 0; i < kLUTCellCount; ++i)
        pixels[i] = engine::Color(lutScalar0[i], lutScalar1[i], lutScalar2[i], 0.0f);
    return CreateLUT(engine::TextureFormat::RGBA16F, pixels);
}

std::unique_ptr<engine::Texture2D> AreaLightLUT::CreateLUT(engine::TextureFormat format,
                                                           std::span<const engine::Color> pixels) {
    // Linear, because these are numbers and not colours: a gamma conversion would alter them.
    auto texture = std::make_unique<engine::Texture2D>(kLUTResolution, kLUTResolution, format,
                                                       /*mipChain=*/false, /*linear=*/true);
    // Built once per process and shared by every area light, through every scene load.
    texture->setHideFlags(engine::HideFlags::HideAndDontSave);
    // Keeps filtering at an edge from blending the last roughness or angle with the first.
    texture->setWrapMode(engine::WrapMode::Clamp);
    texture->setPixels(pixels);
    texture->apply();
    return texture;
}
