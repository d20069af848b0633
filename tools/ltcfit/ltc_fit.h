// Fits linearly transformed cosines (Heitz, Dupuy, Hill and Neubelt, 2016) to two reflectance lobes on the
// 64 x 64 (roughness, view angle) grid of the area light's lookup tables, and integrates each lobe's
// directional albedo and Schlick-weighted albedo.
//
// Frame: the surface normal is +z, the view direction lies in the xz-plane on the +x side, so every lobe is
// symmetric about the xz-plane and its transforms have the zero pattern [a 0 b; 0 c 0; d 0 e].
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ltcfit {

constexpr int kResolution = 64;
constexpr int kCellCount = kResolution * kResolution;
constexpr int kMatrixEntries = 9;

// The view angle of the last row; the mirror lobe of a truly grazing view would lie on the horizon.
constexpr double kMaxTheta = 1.57;
constexpr double kMinAlpha = 1e-4;

enum class LobeKind { DisneyDiffuse, GGX };

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// Row-major 3 x 3 matrix, m[row][col].
using Mat3 = std::array<std::array<double, 3>, 3>;

// Cell (u, v): u is the roughness index, v the view-angle index; cell index 64 v + u.
double cellAlpha(int u);
double cellTheta(int v);
Vec3 cellView(int v);

struct LobeValue {
    double value = 0;  // f(view, l) times the signed cos(theta_l)
    double pdf = 0;    // density of the lobe's sampler at l, over the sphere
};

// A reflectance lobe f(view, l) * cos(theta_l) for one fixed roughness, with an importance sampler.
//
// The value is f times the signed cos(theta_l) on the whole sphere, with f's formula as written, so it
// turns negative below the horizon. The fit compares the LTC with that, which charges an LTC for spilling
// under the horizon more than a zero target would; the physical lobe, and every integral of it, is the
// restriction to the upper hemisphere.
class Lobe {
public:
    virtual ~Lobe() = default;
    // In direction l (unit) for the view direction `view` (unit, z > 0).
    virtual LobeValue evaluate(const Vec3& view, const Vec3& l) const = 0;
    // Maps a point of the unit square to a direction, drawn with the density evaluate() reports.
    virtual Vec3 sample(const Vec3& view, double s, double t) const = 0;
};

// GGX microfacet reflection with the height-correlated Smith masking-shadowing term and Fresnel = 1,
// sampled by its distribution of visible normals.
class GGXLobe final : public Lobe {
public:
    explicit GGXLobe(double alpha) : m_Alpha(alpha) {}
    LobeValue evaluate(const Vec3& view, const Vec3& l) const override;
    Vec3 sample(const Vec3& view, double s, double t) const override;
    double ndf(const Vec3& h) const;
    double smithLambda(const Vec3& w) const;

private:
    double m_Alpha;
};

// Disney's diffuse term with its roughness-driven retro-reflection, without the 1/pi, sampled by cosine.
class DisneyDiffuseLobe final : public Lobe {
public:
    explicit DisneyDiffuseLobe(double roughness) : m_Roughness(roughness) {}
    LobeValue evaluate(const Vec3& view, const Vec3& l) const override;
    Vec3 sample(const Vec3& view, double s, double t) const override;

private:
    double m_Roughness;
};

// The lobe of one roughness column: GGX takes alpha, Disney the linear roughness sqrt(alpha).
std::unique_ptr<Lobe> makeCellLobe(LobeKind kind, int u);

// Integrals of the physical lobe over the upper hemisphere.
struct Moments {
    double amplitude = 0;  // integral of the lobe (its directional albedo)
    double fresnel = 0;    // integral of the lobe times (1 - v.h)^5, h the half vector of view and l
    Vec3 meanDirection;    // unit average direction of the lobe
};
Moments integrateLobe(const Lobe& lobe, const Vec3& view);

// A linearly transformed cosine: D(w) = max(0, z(M^-1 w)) |det M^-1| / (pi |M^-1 w|^4).
class LTC {
public:
    explicit LTC(const Mat3& m);
    static LTC fromInverse(const Mat3& inverse);
    double eval(const Vec3& w) const;
    Vec3 sample(double s, double t) const;
    // The direction a clamped-cosine direction o maps to, with the density there.
    struct Sample {
        Vec3 w;
        double density;
    };
    Sample transform(const Vec3& o) const;
    const Mat3& matrix() const { return m_M; }
    const Mat3& inverse() const { return m_Inv; }

private:
    LTC(const Mat3& m, const Mat3& inverse);
    Mat3 m_M;
    Mat3 m_Inv;
    double m_DetInv;
};

// Stored form of a cell's transform: M^-1 in column-major order (entry 3 c + r is row r, column c).
// GGX is scaled so that entry 8 is 1; Disney keeps the inverse of M scaled so that M's corner is 1.
using StoredMatrix = std::array<double, kMatrixEntries>;
StoredMatrix storeInverse(LobeKind kind, const Mat3& m);
Mat3 loadInverse(const StoredMatrix& stored);

// The fit of a cell works in a frame whose z axis is the lobe's mean direction (the normal in row v = 0,
// where the lobe is symmetric about it), so that the seed taken from a neighbour moves along with the lobe.
Vec3 fitFrameAxis(int v, const Moments& moments);

// The neighbour a fit starts from: its stored transform and its fit frame axis.
struct Seed {
    StoredMatrix transformInv{};
    Vec3 frameAxis;
};

struct CellFit {
    StoredMatrix transformInv{};
    Moments moments;
    Vec3 frameAxis;
    double error = 0;  // integral of |D_ltc - lobe / amplitude| over the sphere, 0 (exact) to 2
};

// Fits one cell to the cubed error, then (GGX, v > 0) refines it on the L1 distance where that pays.
// Without a seed the fit starts from the lobe's small-roughness shape at normal view.
CellFit fitCell(LobeKind kind, int u, int v, const Seed* neighbour);

// The L1 distance between an LTC and the normalised physical lobe, by multiple importance sampling of both.
double lobeDistance(const LTC& ltc, const Lobe& lobe, const Vec3& view, double amplitude, int samplesPerSide);
// The quantity the fit minimises: the integral of |D_ltc - eval / amplitude|^3 over the sphere.
double fitObjective(const LTC& ltc, const Lobe& lobe, const Vec3& view, double amplitude, int samplesPerSide);

struct Tables {
    std::vector<StoredMatrix> disneyTransformInv = std::vector<StoredMatrix>(kCellCount);
    std::vector<float> disneyAmplitude = std::vector<float>(kCellCount);
    std::vector<StoredMatrix> ggxTransformInv = std::vector<StoredMatrix>(kCellCount);
    std::vector<float> ggxAmplitude = std::vector<float>(kCellCount);
    std::vector<float> ggxFresnel = std::vector<float>(kCellCount);
    std::vector<double> disneyError = std::vector<double>(kCellCount);
    std::vector<double> ggxError = std::vector<double>(kCellCount);
};

// Fits the whole grid. Row v = 0 runs first along u; then every roughness column runs up the view angle,
// each cell seeded from the one below it, so the result does not depend on how many threads share the work.
// `progress` is called from the calling thread with the number of finished cells (of 2 * 4096).
Tables fitTables(unsigned threads, const std::function<void(int done, int total)>& progress);

// Little-endian byte image: Disney matrices, Disney amplitude, GGX matrices, GGX amplitude, GGX Fresnel.
constexpr std::size_t kMatrixTableBytes = std::size_t(kCellCount) * kMatrixEntries * sizeof(double);
constexpr std::size_t kScalarTableBytes = std::size_t(kCellCount) * sizeof(float);
constexpr std::size_t kTableBytes = 2 * kMatrixTableBytes + 3 * kScalarTableBytes;
std::vector<std::uint8_t> serialize(const Tables& tables);

}  // namespace ltcfit
