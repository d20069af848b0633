// The area light's lookup tables: the data compiled into the program, the fit that made it, the physics it
// stands for, and the textures AreaLightLUT builds from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "AreaLight/Scripts/AreaLightLUT.h"
#include "engine/core/log.h"
#include "engine/render/compute.h"
#include "engine/render/render_context.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "ltc_fit.h"
#include "support/suite_renderer.h"

namespace area_light_lut_test {
namespace {

using engine::Color;
using LUTType = AreaLightLUT::LUTType;
using ltcfit::LobeKind;
using ltcfit::StoredMatrix;

constexpr double kPi = std::numbers::pi;

int cellIndex(int u, int v) {
    return AreaLightLUT::kLUTResolution * v + u;
}

const AreaLightLUT::LUTTransformInv& matrices(LobeKind kind) {
    return kind == LobeKind::GGX ? AreaLightLUT::s_LUTTransformInv_GGX
                                 : AreaLightLUT::s_LUTTransformInv_DisneyDiffuse;
}

StoredMatrix storedMatrix(LobeKind kind, int u, int v) {
    const auto& cell = matrices(kind)[cellIndex(u, v)];
    StoredMatrix m;
    std::copy(cell.begin(), cell.end(), m.begin());
    return m;
}

float storedAmplitude(LobeKind kind, int u, int v) {
    return kind == LobeKind::GGX ? AreaLightLUT::s_LUTAmplitude_GGX[cellIndex(u, v)]
                                 : AreaLightLUT::s_LUTAmplitude_DisneyDiffuse[cellIndex(u, v)];
}

const char* kindName(LobeKind kind) {
    return kind == LobeKind::GGX ? "GGX" : "Disney";
}

// A matrix entry's tolerance scales with its row of M^-1 (entries 0 and 6, 4, then 2 and 8): the LTC does
// not change when a row is scaled, so a small entry beside a large one is only known relative to that one.
double rowScale(const StoredMatrix& m, int entry) {
    switch (entry) {
        case 0:
        case 6:
            return std::max(std::abs(m[0]), std::abs(m[6]));
        case 4:
            return std::abs(m[4]);
        default:
            return std::max(std::abs(m[2]), std::abs(m[8]));
    }
}

// [SECTION] The data

TEST(AreaLightLUTData, EmbeddedTablesAreTheCommittedFileInDeclaredOrder) {
    std::ifstream file(std::string(YINGLING_SOURCE_DIR) + "/assets/area_light_lut.bin", std::ios::binary);
    ASSERT_TRUE(file);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(bytes.size(), 638976u);

    ltcfit::Tables tables;
    for (int i = 0; i < AreaLightLUT::kLUTCellCount; ++i) {
        std::copy_n(AreaLightLUT::s_LUTTransformInv_DisneyDiffuse[i].begin(), 9,
                    tables.disneyTransformInv[i].begin());
        std::copy_n(AreaLightLUT::s_LUTTransformInv_GGX[i].begin(), 9, tables.ggxTransformInv[i].begin());
        tables.disneyAmplitude[i] = AreaLightLUT::s_LUTAmplitude_DisneyDiffuse[i];
        tables.ggxAmplitude[i] = AreaLightLUT::s_LUTAmplitude_GGX[i];
        tables.ggxFresnel[i] = AreaLightLUT::s_LUTFresnel_GGX[i];
    }
    EXPECT_TRUE(ltcfit::serialize(tables) == bytes);
}

TEST(AreaLightLUTData, EveryCellHasTheMatrixFormAndFitsAHalfFloat) {
    for (LobeKind kind : {LobeKind::DisneyDiffuse, LobeKind::GGX})
        for (int v = 0; v < 64; ++v)
            for (int u = 0; u < 64; ++u) {
                SCOPED_TRACE(testing::Message() << kindName(kind) << " (" << u << ", " << v << ")");
                const StoredMatrix m = storedMatrix(kind, u, v);
                for (int e : {1, 3, 5, 7}) EXPECT_EQ(m[e], 0.0) << "entry " << e;
                for (int e : {0, 2, 4, 6})
                    EXPECT_TRUE(std::isfinite(m[e]) && std::abs(m[e]) <= 65504.0) << "entry " << e;
                EXPECT_GT(m[0], 0.0);
                EXPECT_GT(m[4], 0.0);
                if (kind == LobeKind::GGX) {
                    EXPECT_EQ(m[8], 1.0);
                } else {
                    EXPECT_GE(m[8], 0.968);
                    EXPECT_LE(m[8], 1.0);
                }
                if (v == 0) {
                    EXPECT_EQ(m[0], m[4]);
                    EXPECT_EQ(m[2], 0.0);
                    EXPECT_EQ(m[6], 0.0);
                }
            }
}

TEST(AreaLightLUTData, ScalarsStayInTheirPhysicalRanges) {
    for (int i = 0; i < AreaLightLUT::kLUTCellCount; ++i) {
        SCOPED_TRACE(testing::Message() << "cell (" << i % 64 << ", " << i / 64 << ")");
        const float ggx = AreaLightLUT::s_LUTAmplitude_GGX[i];
        const float fresnel = AreaLightLUT::s_LUTFresnel_GGX[i];
        const float disney = AreaLightLUT::s_LUTAmplitude_DisneyDiffuse[i];
        // Without Fresnel loss GGX can only lose energy to masking: its albedo is at most 1.
        EXPECT_GE(ggx, 0.3068f);
        EXPECT_LE(ggx, 1.0f + 1e-6f);
        // (1 - v.h)^5 weighs the same lobe by at most 1.
        EXPECT_GE(fresnel, 0.0f);
        EXPECT_LE(fresnel, ggx);
        EXPECT_LE(fresnel, 0.99077f);
        EXPECT_GE(disney, 1.5700f);
        EXPECT_LE(disney, 4.8913f);
    }
}

struct TellingCell {
    int u, v;
    double ggx[4];  // entries 0, 2, 4, 6
    double ggxAmplitude, ggxFresnel;
    double disney[4];
    double disneyAmplitude;
    bool ggxMatrix = true;  // compared only where the lobe is resolved; see the next test
};

// Reference values of the fit the tables reproduce. A matrix entry agrees within 3 % of its row's scale,
// a scalar within 5 % (or 1e-6 where the reference is 0).
const TellingCell kTellingCells[] = {
    {0, 0, {5000, 0, 5000, 0}, 1, 0, {1.019209, 0, 1.019209, 0}, 3.068455},
    {1, 0, {1984.13, 0, 1984.13, 0}, 1, 0, {1.018918, 0, 1.018918, 0}, 3.069548},
    {63, 0, {0.886589, 0, 0.886589, 0}, 0.306904, 0.000034, {0.971055, 0, 0.971055, 0}, 3.254013},
    {0,
     63,
     {17.2123, -0.666288, 12016.5, 21645.7},
     0.9949,
     0.99077,
     {1.019192, 0.002396, 1.01913, -0.008471},
     1.572610,
     false},
    {63,
     63,
     {0.588192, 0.000581722, 0.586453, 0.0000164694},
     0.996335,
     0.044848,
     {0.979505, 0.109077, 0.969405, -0.285353},
     4.891291},
};

void expectScalar(const char* what, double fitted, double reference) {
    const double tolerance = reference == 0 ? 1e-6 : 0.05 * std::abs(reference);
    EXPECT_NEAR(fitted, reference, tolerance) << what;
}

void expectMatrix(LobeKind kind, const TellingCell& c, const double (&reference)[4]) {
    const StoredMatrix m = storedMatrix(kind, c.u, c.v);
    StoredMatrix r = m;
    const int entries[4] = {0, 2, 4, 6};
    for (int k = 0; k < 4; ++k) r[entries[k]] = reference[k];
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(m[entries[k]], reference[k], 0.03 * rowScale(r, entries[k]))
            << kindName(kind) << " entry " << entries[k];
}

TEST(AreaLightLUTData, TellingCellsMatchTheReferenceFit) {
    for (const TellingCell& c : kTellingCells) {
        SCOPED_TRACE(testing::Message() << "cell (" << c.u << ", " << c.v << ")");
        const int i = cellIndex(c.u, c.v);
        if (c.ggxMatrix) expectMatrix(LobeKind::GGX, c, c.ggx);
        expectMatrix(LobeKind::DisneyDiffuse, c, c.disney);
        expectScalar("GGX amplitude", AreaLightLUT::s_LUTAmplitude_GGX[i], c.ggxAmplitude);
        expectScalar("GGX Fresnel", AreaLightLUT::s_LUTFresnel_GGX[i], c.ggxFresnel);
        expectScalar("Disney amplitude", AreaLightLUT::s_LUTAmplitude_DisneyDiffuse[i], c.disneyAmplitude);
    }
}

// At the grazing view of the smoothest surface the GGX lobe is 2e-4 rad high and 1.6e-7 rad wide. The
// reference matrix there describes a lobe some 350 times wider and barely overlaps it; ours follows it.
TEST(AreaLightLUTData, GrazingSmoothGGXCellFollowsTheLobeTheReferenceMatrixMisses) {
    const auto lobe = ltcfit::makeCellLobe(LobeKind::GGX, 0);
    const ltcfit::Vec3 view = ltcfit::cellView(63);
    const double amplitude = ltcfit::integrateLobe(*lobe, view).amplitude;
    auto distance = [&](const StoredMatrix& m) {
        return ltcfit::lobeDistance(ltcfit::LTC::fromInverse(ltcfit::loadInverse(m)), *lobe, view, amplitude,
                                    64);
    };
    EXPECT_LT(distance(storedMatrix(LobeKind::GGX, 0, 63)), 0.15);
    EXPECT_GT(distance({17.2123, 0, -0.666288, 0, 12016.5, 0, 21645.7, 0, 1}), 1.5);
}

struct GrazingCell {
    int u, v;
    double maxDistance;  // L1 distance of the normalised lobes, 0 to 2
};

// Grazing views of medium roughness, where the horizon cuts the GGX lobe: the cells follow the lobe as
// closely as an L1 search from the cubed fit reaches (a fit to the cubed error alone stays 0.15 to 0.3
// further off here, 0.9 at the last row).
TEST(AreaLightLUTData, GrazingMediumRoughGGXCellsFollowTheCutLobe) {
    const GrazingCell cells[] = {
        {12, 63, 0.70}, {20, 63, 0.65}, {30, 63, 0.50}, {20, 60, 0.54}, {24, 56, 0.44}};
    for (const GrazingCell& c : cells) {
        SCOPED_TRACE(testing::Message() << "cell (" << c.u << ", " << c.v << ")");
        const auto lobe = ltcfit::makeCellLobe(LobeKind::GGX, c.u);
        const ltcfit::Vec3 view = ltcfit::cellView(c.v);
        const double amplitude = ltcfit::integrateLobe(*lobe, view).amplitude;
        const ltcfit::LTC ltc =
            ltcfit::LTC::fromInverse(ltcfit::loadInverse(storedMatrix(LobeKind::GGX, c.u, c.v)));
        EXPECT_LT(ltcfit::lobeDistance(ltc, *lobe, view, amplitude, 64), c.maxDistance);
    }
}

// [SECTION] Re-fitting cells with the fitter's code

struct RefitCase {
    LobeKind kind;
    int u, v;
};

class AreaLightLUTRefit : public testing::TestWithParam<RefitCase> {};

TEST_P(AreaLightLUTRefit, ReproducesTheStoredCell) {
    const auto [kind, u, v] = GetParam();
    // The tool seeds a cell from the one below it, or from its left neighbour in row 0.
    const int seedU = v == 0 ? u - 1 : u;
    const int seedV = v == 0 ? 0 : v - 1;
    ltcfit::Seed seed;
    if (seedU >= 0) {
        const auto neighbourLobe = ltcfit::makeCellLobe(kind, seedU);
        seed.transformInv = storedMatrix(kind, seedU, seedV);
        seed.frameAxis =
            ltcfit::fitFrameAxis(seedV, ltcfit::integrateLobe(*neighbourLobe, ltcfit::cellView(seedV)));
    }
    const ltcfit::CellFit fit = ltcfit::fitCell(kind, u, v, seedU >= 0 ? &seed : nullptr);

    // The same code on the same machine gives the same bits; the tolerance only absorbs a last-bit change
    // in a maths library routine elsewhere.
    const StoredMatrix stored = storedMatrix(kind, u, v);
    for (int e = 0; e < 9; ++e)
        EXPECT_NEAR(fit.transformInv[e], stored[e], 1e-7 * rowScale(stored, e)) << "entry " << e;
    EXPECT_FLOAT_EQ(float(fit.moments.amplitude), storedAmplitude(kind, u, v));
    if (kind == LobeKind::GGX) {
        EXPECT_FLOAT_EQ(float(fit.moments.fresnel), AreaLightLUT::s_LUTFresnel_GGX[cellIndex(u, v)]);
    }
}

INSTANTIATE_TEST_SUITE_P(CornersAndMiddle, AreaLightLUTRefit,
                         testing::Values(RefitCase{LobeKind::GGX, 0, 0}, RefitCase{LobeKind::GGX, 63, 0},
                                         RefitCase{LobeKind::GGX, 0, 63}, RefitCase{LobeKind::GGX, 63, 63},
                                         RefitCase{LobeKind::GGX, 32, 32},
                                         RefitCase{LobeKind::DisneyDiffuse, 0, 0},
                                         RefitCase{LobeKind::DisneyDiffuse, 63, 63},
                                         RefitCase{LobeKind::DisneyDiffuse, 32, 32}),
                         [](const testing::TestParamInfo<RefitCase>& info) {
                             return std::string(kindName(info.param.kind)) + "_" +
                                    std::to_string(info.param.u) + "_" + std::to_string(info.param.v);
                         });

// [SECTION] Physics

// The two lobes written out again, straight from their formulas, for quadrature on a (theta, phi) grid.
struct Direction {
    double x, y, z;
};

double dot(const Direction& a, const Direction& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Direction halfVector(const Direction& a, const Direction& b) {
    const Direction s{a.x + b.x, a.y + b.y, a.z + b.z};
    const double n = std::sqrt(dot(s, s));
    return {s.x / n, s.y / n, s.z / n};
}

// GGX with height-correlated Smith masking-shadowing and Fresnel = 1, times cos theta_l.
double ggxLobe(double alpha, const Direction& view, const Direction& l) {
    if (l.z <= 0) return 0;
    const Direction h = halfVector(view, l);
    const double a2 = alpha * alpha;
    const double cos2 = h.z * h.z;
    const double d = a2 / (kPi * std::pow(cos2 * (a2 - 1) + 1, 2));
    auto lambda = [a2](const Direction& w) {
        const double tan2 = (1 - w.z * w.z) / (w.z * w.z);
        return (std::sqrt(1 + a2 * tan2) - 1) / 2;
    };
    const double g2 = 1 / (1 + lambda(view) + lambda(l));
    return d * g2 / (4 * view.z * l.z) * l.z;
}

// Disney diffuse without its 1/pi, times cos theta_l; r is the linear roughness.
double disneyLobe(double r, const Direction& view, const Direction& l) {
    if (l.z <= 0) return 0;
    const double cosD = dot(l, halfVector(view, l));
    const double f90 = 0.5 + 2 * r * cosD * cosD;
    return (1 + (f90 - 1) * std::pow(1 - l.z, 5)) * (1 + (f90 - 1) * std::pow(1 - view.z, 5)) * l.z;
}

double lobeAt(LobeKind kind, int u, const Direction& view, const Direction& l) {
    const double alpha = std::max(std::pow(u / 63.0, 2), 1e-4);
    return kind == LobeKind::GGX ? ggxLobe(alpha, view, l) : disneyLobe(std::sqrt(alpha), view, l);
}

Direction viewOf(int v) {
    const double theta = std::min(std::acos(1 - v / 63.0), 1.57);
    return {std::sin(theta), 0, std::cos(theta)};
}

// Midpoint rule over the sphere in (theta, phi), fine near the normal where the narrow lobes sit.
template <class F>
double sphereIntegral(F&& f, int steps) {
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        const double theta = (i + 0.5) * kPi / steps;
        const double s = std::sin(theta), z = std::cos(theta);
        double ring = 0;
        for (int j = 0; j < 2 * steps; ++j) {
            const double phi = (j + 0.5) * kPi / steps;
            ring += f(Direction{s * std::cos(phi), s * std::sin(phi), z});
        }
        sum += ring * s;
    }
    return sum * (kPi / steps) * (kPi / steps);
}

// The shader's view of a cell: M^-1 from the stored entries, D(w) = max(0, z') |det M^-1| / (pi |M^-1 w|^4).
double ltcAt(const StoredMatrix& m, const Direction& w) {
    const double x = m[0] * w.x + m[6] * w.z;
    const double y = m[4] * w.y;
    const double z = m[2] * w.x + m[8] * w.z;
    if (z <= 0) return 0;
    const double det = std::abs(m[4] * (m[0] * m[8] - m[6] * m[2]));
    const double len2 = x * x + y * y + z * z;
    return z * det / (kPi * len2 * len2);
}

struct PhysicsCell {
    LobeKind kind;
    int u, v;
    double maxDistance;  // bound on the integral of |amplitude D_ltc - lobe| / amplitude
};

// Cells whose lobes a 600 x 1200 grid resolves (GGX alpha >= 0.06); the bounds are the fit's own quality
// there with a margin: tight at normal view, loose where the GGX lobe meets the horizon.
const PhysicsCell kPhysicsCells[] = {
    {LobeKind::DisneyDiffuse, 0, 0, 0.035},
    {LobeKind::DisneyDiffuse, 63, 0, 0.04},
    {LobeKind::DisneyDiffuse, 20, 40, 0.015},
    {LobeKind::DisneyDiffuse, 63, 63, 0.09},
    {LobeKind::GGX, 16, 0, 0.01},
    {LobeKind::GGX, 40, 20, 0.11},
    {LobeKind::GGX, 63, 40, 0.08},
    {LobeKind::GGX, 30, 50, 0.45},
    {LobeKind::GGX, 63, 63, 0.30},
};

class AreaLightLUTPhysics : public testing::TestWithParam<PhysicsCell> {};

TEST_P(AreaLightLUTPhysics, LtcRebuiltFromTheTablesMatchesTheIntegratedLobe) {
    const auto [kind, u, v, maxDistance] = GetParam();
    const Direction view = viewOf(v);
    const StoredMatrix m = storedMatrix(kind, u, v);
    constexpr int kSteps = 600;
    const double amplitude =
        sphereIntegral([&](const Direction& l) { return lobeAt(kind, u, view, l); }, kSteps);
    EXPECT_NEAR(storedAmplitude(kind, u, v), amplitude, 1e-3 * amplitude);
    if (kind == LobeKind::GGX) {
        const double fresnel = sphereIntegral(
            [&](const Direction& l) {
                return l.z > 0 ? lobeAt(kind, u, view, l) * std::pow(1 - dot(view, halfVector(view, l)), 5)
                               : 0;
            },
            kSteps);
        EXPECT_NEAR(AreaLightLUT::s_LUTFresnel_GGX[cellIndex(u, v)], fresnel, 5e-3 * fresnel + 1e-6);
    }
    const double ltcMass = sphereIntegral([&](const Direction& w) { return ltcAt(m, w); }, kSteps);
    EXPECT_NEAR(ltcMass, 1.0, 5e-3);
    const double distance =
        sphereIntegral(
            [&](const Direction& w) { return std::abs(amplitude * ltcAt(m, w) - lobeAt(kind, u, view, w)); },
            kSteps) /
        amplitude;
    EXPECT_LT(distance, maxDistance);
}

INSTANTIATE_TEST_SUITE_P(SampledCells, AreaLightLUTPhysics, testing::ValuesIn(kPhysicsCells),
                         [](const testing::TestParamInfo<PhysicsCell>& info) {
                             return std::string(kindName(info.param.kind)) + "_" +
                                    std::to_string(info.param.u) + "_" + std::to_string(info.param.v);
                         });

// Closed forms: at normal view the Disney albedo is pi (41/42 + r 5/84); for alpha = 1 the GGX lobe is
// cos_l / (2 pi (cos_l + cos_v)), whose albedo is 1 - cos_v ln((1 + cos_v) / cos_v).
TEST(AreaLightLUTPhysicsClosedForm, DisneyAmplitudeAtNormalView) {
    for (int u = 0; u < 64; ++u) {
        const double r = std::max(u / 63.0, 0.01);
        const double expected = kPi * (41.0 / 42.0 + r * 5.0 / 84.0);
        EXPECT_NEAR(AreaLightLUT::s_LUTAmplitude_DisneyDiffuse[cellIndex(u, 0)], expected, 1e-4 * expected)
            << "u = " << u;
    }
}

TEST(AreaLightLUTPhysicsClosedForm, GGXAmplitudeOfTheRoughestSurface) {
    for (int v = 0; v < 64; ++v) {
        const double c = viewOf(v).z;
        const double expected = 1 - c * std::log((1 + c) / c);
        EXPECT_NEAR(AreaLightLUT::s_LUTAmplitude_GGX[cellIndex(63, v)], expected, 1e-3 * expected)
            << "v = " << v;
    }
}

// [SECTION] Textures

// The two half floats around x (equal when x is one): the upload may round either way, drivers differ.
std::pair<float, float> halfNeighbours(float x) {
    if (x == 0) return {0.0f, 0.0f};
    int exponent = 0;
    std::frexp(x, &exponent);
    const float spacing = std::ldexp(1.0f, std::max(exponent - 1, -14) - 10);
    return {std::floor(x / spacing) * spacing, std::ceil(x / spacing) * spacing};
}

// What a texture of `type` holds at cell i, before the upload.
Color expectedTexel(LUTType type, int i) {
    if (type == LUTType::AmpDiffAmpSpecFresnel)
        return {AreaLightLUT::s_LUTAmplitude_DisneyDiffuse[i], AreaLightLUT::s_LUTAmplitude_GGX[i],
                AreaLightLUT::s_LUTFresnel_GGX[i], 0.0f};
    const auto& m = (type == LUTType::TransformInv_GGX ? AreaLightLUT::s_LUTTransformInv_GGX
                                                       : AreaLightLUT::s_LUTTransformInv_DisneyDiffuse)[i];
    return {float(m[0]), float(m[2]), float(m[4]), float(m[6])};
}

class AreaLightLUTTexture : public testing::TestWithParam<LUTType> {};

TEST_P(AreaLightLUTTexture, IsA64x64HalfFloatLinearClampedTextureOfTheTable) {
    const std::unique_ptr<engine::Texture2D> texture = AreaLightLUT::LoadLUT(GetParam());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 64);
    EXPECT_EQ(texture->height(), 64);
    EXPECT_EQ(texture->format(), engine::TextureFormat::RGBA16F);
    EXPECT_TRUE(texture->linear());
    EXPECT_EQ(texture->wrapMode(), engine::WrapMode::Clamp);
    EXPECT_EQ(texture->filterMode(), engine::FilterMode::Bilinear);
    EXPECT_EQ(texture->hideFlags(), engine::HideFlags::HideAndDontSave);
    EXPECT_TRUE(engine::hasFlag(texture->hideFlags(), engine::HideFlags::DontUnloadUnusedAsset));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(texture->getPixel(x, y), expectedTexel(GetParam(), cellIndex(x, y))) << x << ", " << y;
}

TEST_P(AreaLightLUTTexture, EveryCallBuildsANewTextureWithTheSameTexels) {
    const auto first = AreaLightLUT::LoadLUT(GetParam());
    const auto second = AreaLightLUT::LoadLUT(GetParam());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->pixels(), second->pixels());
}

INSTANTIATE_TEST_SUITE_P(AllTypes, AreaLightLUTTexture,
                         testing::Values(LUTType::TransformInv_DisneyDiffuse, LUTType::TransformInv_GGX,
                                         LUTType::AmpDiffAmpSpecFresnel),
                         [](const testing::TestParamInfo<LUTType>& info) -> std::string {
                             switch (info.param) {
                                 case LUTType::TransformInv_DisneyDiffuse:
                                     return "TransformInv_DisneyDiffuse";
                                 case LUTType::TransformInv_GGX:
                                     return "TransformInv_GGX";
                                 case LUTType::AmpDiffAmpSpecFresnel:
                                     return "AmpDiffAmpSpecFresnel";
                             }
                             return "Unknown";
                         });

TEST(AreaLightLUTTextureCpu, TellingTexels) {
    const auto ggx = AreaLightLUT::LoadLUT(LUTType::TransformInv_GGX);
    EXPECT_EQ(ggx->getPixel(0, 0), Color(5000, 0, 5000, 0));
    const Color edge = ggx->getPixel(63, 0);
    EXPECT_NEAR(edge.x, 0.8866f, 1e-3f);
    EXPECT_EQ(edge.y, 0.0f);
    EXPECT_NEAR(edge.z, 0.8866f, 1e-3f);
    EXPECT_EQ(edge.w, 0.0f);
    const auto scalars = AreaLightLUT::LoadLUT(LUTType::AmpDiffAmpSpecFresnel);
    const Color first = scalars->getPixel(0, 0);
    EXPECT_NEAR(first.x, 3.068f, 2e-3f);
    EXPECT_FLOAT_EQ(first.y, 1.0f);
    EXPECT_NEAR(first.z, 0.0f, 1e-6f);
    EXPECT_EQ(first.w, 0.0f);
}

TEST(AreaLightLUTTextureCpu, UnknownTypeGivesNoTextureAndNoMessage) {
    const std::size_t logged = engine::Log::lines().size();
    EXPECT_FALSE(AreaLightLUT::LoadLUT(static_cast<LUTType>(3)));
    EXPECT_FALSE(AreaLightLUT::LoadLUT(static_cast<LUTType>(-1)));
    EXPECT_EQ(engine::Log::lines().size(), logged);
}

// On llvmpipe: what the GPU holds after the upload, and how it samples.
class AreaLightLUTGpu : public testing::Test {
protected:
    static void SetUpTestSuite() { s_renderer.open(8, 8); }
    static void TearDownTestSuite() { s_renderer.close(); }
    void SetUp() override {
        if (!s_renderer) GTEST_SKIP() << s_renderer.skipReason();
    }

    static std::vector<float> gpuTexels(engine::Texture2D& texture) {
        return engine::render::activeDevice().readTexture(texture.bind().texture, 0);
    }

private:
    static inline testgpu::SuiteRenderer s_renderer;
};

TEST_F(AreaLightLUTGpu, UploadHoldsEveryTexelAsAHalfFloatNextToIt) {
    for (LUTType type :
         {LUTType::TransformInv_DisneyDiffuse, LUTType::TransformInv_GGX, LUTType::AmpDiffAmpSpecFresnel}) {
        const auto texture = AreaLightLUT::LoadLUT(type);
        const std::vector<float> texels = gpuTexels(*texture);
        ASSERT_EQ(texels.size(), 64u * 64u * 4u);
        for (int i = 0; i < AreaLightLUT::kLUTCellCount; ++i) {
            const Color expected = expectedTexel(type, i);
            for (int c = 0; c < 4; ++c) {
                const auto [below, above] = halfNeighbours(expected[c]);
                const float held = texels[4 * i + c];
                ASSERT_TRUE(held == below || held == above)
                    << "type " << int(type) << " cell " << i << " channel " << c << ": " << held << " for "
                    << expected[c];
            }
        }
    }
    const auto ggx = AreaLightLUT::LoadLUT(LUTType::TransformInv_GGX);
    const std::vector<float> texels = gpuTexels(*ggx);
    EXPECT_EQ(Color(texels[0], texels[1], texels[2], texels[3]), Color(5000, 0, 5000, 0));
    EXPECT_NEAR(texels[4 * 63], 0.8866f, 1e-3f);
    EXPECT_NEAR(texels[4 * 63 + 2], 0.8866f, 1e-3f);
    const auto scalars = AreaLightLUT::LoadLUT(LUTType::AmpDiffAmpSpecFresnel);
    const std::vector<float> scalarTexels = gpuTexels(*scalars);
    for (int i = 0; i < AreaLightLUT::kLUTCellCount; ++i) ASSERT_EQ(scalarTexels[4 * i + 3], 0.0f) << i;
}

TEST_F(AreaLightLUTGpu, SamplingOutsideTheUnitSquareReturnsTheEdgeTexels) {
    auto cs = engine::ComputeShader::fromSource("test/sample_lut.compute", R"(compute Test/SampleLUT
kernel Sample
glsl
layout(local_size_x = 8) in;
uniform highp sampler2D _LUT;
layout(std430, binding = 0) buffer _Samples { vec4 samples[]; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    samples[i] = textureLod(_LUT, samples[i].xy, 0.0);
}
endglsl
)");
    ASSERT_TRUE(cs);
    const auto texture = AreaLightLUT::LoadLUT(LUTType::TransformInv_GGX);
    // Texel centres along the other axis, so that only the clamp decides which texel comes back.
    const float first = 0.5f / 64, last = 63.5f / 64;
    struct Probe {
        float u, v;
        int x, y;
    };
    const Probe probes[8] = {{-0.5f, first, 0, 0},  {-3.0f, last, 0, 63},  {1.5f, first, 63, 0},
                             {7.0f, last, 63, 63},  {first, -0.25f, 0, 0}, {last, -2.0f, 63, 0},
                             {first, 1.25f, 0, 63}, {last, 9.0f, 63, 63}};
    std::vector<Color> data;
    for (const Probe& p : probes) data.emplace_back(p.u, p.v, 0, 0);
    engine::ComputeBuffer buffer(8, sizeof(Color));
    buffer.setData(data);
    const int kernel = cs->findKernel("Sample");
    cs->setTexture(kernel, "_LUT", texture.get());
    cs->setBuffer(kernel, "_Samples", &buffer);
    cs->dispatch(kernel, 1, 1, 1);
    const std::vector<Color> sampled = buffer.getData<Color>();
    const std::vector<float> texels = gpuTexels(*texture);
    for (int k = 0; k < 8; ++k) {
        const int i = cellIndex(probes[k].x, probes[k].y);
        const Color edge(texels[4 * i], texels[4 * i + 1], texels[4 * i + 2], texels[4 * i + 3]);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(sampled[k][c], edge[c], 1e-3f * std::abs(edge[c]) + 1e-6f)
                << "probe " << k << " channel " << c;
    }
}

}  // namespace
}  // namespace area_light_lut_test
