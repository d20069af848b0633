#include "ltc_fit.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

namespace ltcfit {

// [SECTION] Vectors and matrices
namespace {

constexpr double kPi = std::numbers::pi;

Vec3 operator+(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator*(double s, const Vec3& a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 normalize(const Vec3& a) {
    return (1.0 / std::sqrt(dot(a, a))) * a;
}

double pow5(double x) {
    return x * x * x * x * x;
}

Vec3 mul(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Mat3 mul(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

Mat3 transpose(const Mat3& m) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
    return r;
}

double determinant(const Mat3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Mat3 invert(const Mat3& m) {
    const double inv = 1.0 / determinant(m);
    Mat3 r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * inv;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    return r;
}

Mat3 scaled(const Mat3& m, double s) {
    Mat3 r = m;
    for (auto& row : r)
        for (double& e : row) e *= s;
    return r;
}

// Rotation about y taking +z to `axis` (which lies in the xz-plane).
Mat3 frameRotation(const Vec3& axis) {
    return {{{axis.z, 0, axis.x}, {0, 1, 0}, {-axis.x, 0, axis.z}}};
}

Vec3 cosineSample(double s, double t) {
    const double r = std::sqrt(s);
    const double phi = 2 * kPi * t;
    return {r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0, 1 - s))};
}

// Centre of stratum i of an n x n grid over the unit square.
std::pair<double, double> stratum(int i, int n) {
    return {(i % n + 0.5) / n, (i / n + 0.5) / n};
}

}  // namespace

// [SECTION] Grid
double cellAlpha(int u) {
    const double r = double(u) / (kResolution - 1);
    return std::max(r * r, kMinAlpha);
}

double cellTheta(int v) {
    return std::min(std::acos(1.0 - double(v) / (kResolution - 1)), kMaxTheta);
}

Vec3 cellView(int v) {
    const double theta = cellTheta(v);
    return {std::sin(theta), 0, std::cos(theta)};
}

// [SECTION] Lobes
double GGXLobe::ndf(const Vec3& h) const {
    if (h.z <= 0) return 0;
    // sin^2 + alpha^2 cos^2 without forming 1 - cos^2, which cancels badly at alpha = 1e-4.
    const double a2 = m_Alpha * m_Alpha;
    const double d = h.x * h.x + h.y * h.y + a2 * h.z * h.z;
    return a2 / (kPi * d * d);
}

double GGXLobe::smithLambda(const Vec3& w) const {
    const double tan2 = (w.x * w.x + w.y * w.y) / (w.z * w.z);
    const double x = m_Alpha * m_Alpha * tan2;
    return x / (2 * (1 + std::sqrt(1 + x)));  // (sqrt(1 + x) - 1) / 2 without the cancellation
}

LobeValue GGXLobe::evaluate(const Vec3& view, const Vec3& l) const {
    const Vec3 sum = view + l;
    if (l.z == 0 || dot(sum, sum) <= 0) return {};
    const double d = ndf(normalize(sum));
    const double lambdaView = smithLambda(view);
    // D G2 / (4 |cos_v| |cos_l|) times the signed cos_l; visible normals give D G1 / (4 cos_v).
    const double value = d / ((1 + lambdaView + smithLambda(l)) * 4 * view.z);
    return {l.z > 0 ? value : -value, d / ((1 + lambdaView) * 4 * view.z)};
}

Vec3 GGXLobe::sample(const Vec3& view, double s, double t) const {
    // Visible normals: stretch the view to the unit-roughness configuration, sample the projected
    // hemisphere there, and unstretch the normal.
    const Vec3 vh = normalize({m_Alpha * view.x, m_Alpha * view.y, view.z});
    const double len2 = vh.x * vh.x + vh.y * vh.y;
    const Vec3 t1 = len2 > 0 ? (1 / std::sqrt(len2)) * Vec3{-vh.y, vh.x, 0} : Vec3{1, 0, 0};
    const Vec3 t2 = {vh.y * t1.z - vh.z * t1.y, vh.z * t1.x - vh.x * t1.z, vh.x * t1.y - vh.y * t1.x};
    const double r = std::sqrt(s);
    const double phi = 2 * kPi * t;
    const double p1 = r * std::cos(phi);
    const double lerp = 0.5 * (1 + vh.z);
    const double p2 = (1 - lerp) * std::sqrt(1 - p1 * p1) + lerp * r * std::sin(phi);
    const double pz = std::sqrt(std::max(0.0, 1 - p1 * p1 - p2 * p2));
    const Vec3 nh = p1 * t1 + p2 * t2 + pz * vh;
    const Vec3 h = normalize({m_Alpha * nh.x, m_Alpha * nh.y, std::max(0.0, nh.z)});
    return (2 * dot(view, h)) * h + (-1.0) * view;
}

LobeValue DisneyDiffuseLobe::evaluate(const Vec3& view, const Vec3& l) const {
    const Vec3 sum = view + l;
    if (dot(sum, sum) <= 0) return {};
    const double cosD = dot(l, normalize(sum));
    const double fd90 = 0.5 + 2 * m_Roughness * cosD * cosD;
    const double fl = 1 + (fd90 - 1) * pow5(1 - l.z);
    const double fv = 1 + (fd90 - 1) * pow5(1 - view.z);
    return {fl * fv * l.z, std::max(0.0, l.z) / kPi};
}

Vec3 DisneyDiffuseLobe::sample(const Vec3&, double s, double t) const {
    return cosineSample(s, t);
}

std::unique_ptr<Lobe> makeCellLobe(LobeKind kind, int u) {
    const double alpha = cellAlpha(u);
    if (kind == LobeKind::GGX) return std::make_unique<GGXLobe>(alpha);
    return std::make_unique<DisneyDiffuseLobe>(std::sqrt(alpha));
}

// [SECTION] Moments
namespace {
constexpr int kMomentGrid = 256;
constexpr int kFitGrid = 48;
constexpr int kErrorGrid = 64;
}  // namespace

Moments integrateLobe(const Lobe& lobe, const Vec3& view) {
    double sum = 0, fresnel = 0, weights = 0;
    Vec3 mean;
    constexpr int n = kMomentGrid;
    for (int i = 0; i < n * n; ++i) {
        // The samplers squeeze the lobe's far tail (for GGX, the facets tilted towards the horizon) into
        // the strata next to s = 1; s = 1 - (1 - s')^3 spreads those over many more. Dividing by the sum
        // of the warp's weights keeps a constant integrand exact.
        const auto [warped, t] = stratum(i, n);
        const double rest = 1 - warped;
        const double weight = 3 * rest * rest;
        weights += weight;
        const Vec3 l = lobe.sample(view, 1 - rest * rest * rest, t);
        const LobeValue f = lobe.evaluate(view, l);
        if (l.z <= 0 || f.pdf <= 0) continue;
        const double w = weight * f.value / f.pdf;
        sum += w;
        fresnel += w * pow5(1 - dot(view, normalize(view + l)));
        mean = mean + w * l;
    }
    return {sum / weights, fresnel / weights, normalize({mean.x, 0, mean.z})};
}

// [SECTION] Linearly transformed cosines
LTC::LTC(const Mat3& m) : LTC(m, invert(m)) {}

LTC::LTC(const Mat3& m, const Mat3& inverse)
    : m_M(m), m_Inv(inverse), m_DetInv(std::abs(determinant(inverse))) {}

LTC LTC::fromInverse(const Mat3& inv) {
    return LTC(invert(inv), inv);
}

double LTC::eval(const Vec3& w) const {
    const Vec3 o = mul(m_Inv, w);
    if (o.z <= 0) return 0;
    const double len2 = dot(o, o);
    return o.z * m_DetInv / (kPi * len2 * len2);
}

Vec3 LTC::sample(double s, double t) const {
    return transform(cosineSample(s, t)).w;
}

LTC::Sample LTC::transform(const Vec3& o) const {
    // With w = M o / |M o|, M^-1 w = o / |M o|, so D(w) = o.z |det M^-1| |M o|^3 / pi.
    const Vec3 mo = mul(m_M, o);
    const double len = std::sqrt(dot(mo, mo));
    return {(1 / len) * mo, std::max(0.0, o.z) * m_DetInv * len * len * len / kPi};
}

// [SECTION] Stored form
StoredMatrix storeInverse(LobeKind kind, const Mat3& m) {
    Mat3 inv = kind == LobeKind::GGX ? invert(m) : invert(scaled(m, 1 / m[2][2]));
    if (kind == LobeKind::GGX) inv = scaled(inv, 1 / inv[2][2]);
    StoredMatrix stored{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) stored[3 * c + r] = inv[r][c];
    // Off the xz-plane pattern the entries are zero by symmetry; write them so rather than as round-off.
    stored[1] = stored[3] = stored[5] = stored[7] = 0;
    if (kind == LobeKind::GGX) stored[8] = 1;
    return stored;
}

Mat3 loadInverse(const StoredMatrix& stored) {
    Mat3 inv{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) inv[r][c] = stored[3 * c + r];
    return inv;
}

// [SECTION] Error
namespace {

struct TargetSample {
    Vec3 w;
    double target;  // lobe / amplitude
    double pdf;     // density of the lobe's own sampler
};

// Which lobe an LTC is compared with: the formula on the whole sphere (what the fit minimises against),
// or the physical lobe, zero below the horizon (what the reported error measures).
enum class Target { Formula, Physical };

// Samples of a normalised lobe, fixed for the whole fit of a cell so that the error is a smooth function
// of the transform; the LTC's own samples move with the transform.
struct ErrorEstimator {
    const Lobe& lobe;
    Vec3 view;
    double amplitude;
    Target target;
    std::vector<TargetSample> lobeSamples;
    std::vector<Vec3> cosineSamples;

    ErrorEstimator(const Lobe& lobe, const Vec3& view, double amplitude, Target target, int grid)
        : lobe(lobe), view(view), amplitude(amplitude), target(target) {
        lobeSamples.reserve(std::size_t(grid) * grid);
        cosineSamples.reserve(std::size_t(grid) * grid);
        for (int i = 0; i < grid * grid; ++i) {
            const auto [s, t] = stratum(i, grid);
            lobeSamples.push_back(targetAt(lobe.sample(view, s, t)));
            cosineSamples.push_back(cosineSample(s, t));
        }
    }

    TargetSample targetAt(const Vec3& w) const {
        const LobeValue f = lobe.evaluate(view, w);
        const bool zero = target == Target::Physical && w.z <= 0;
        return {w, zero ? 0.0 : f.value / amplitude, f.pdf};
    }

    // Balance-heuristic estimate of the integral of |D_ltc - D_lobe|^power over the sphere.
    template <int Power>
    double estimate(const LTC& ltc) const {
        double sum = 0;
        auto add = [&sum](double dLtc, double dLobe, double pdfLobe) {
            const double q = dLtc + pdfLobe;
            if (q <= 0) return;
            double e = std::abs(dLtc - dLobe);
            if constexpr (Power == 3) e = e * e * e;
            sum += 2 * e / q;
        };
        for (const TargetSample& ts : lobeSamples) add(ltc.eval(ts.w), ts.target, ts.pdf);
        for (const Vec3& o : cosineSamples) {
            const LTC::Sample sample = ltc.transform(o);
            const TargetSample ts = targetAt(sample.w);
            add(sample.density, ts.target, ts.pdf);
        }
        return sum / double(lobeSamples.size() + cosineSamples.size());
    }
};

}  // namespace

double lobeDistance(const LTC& ltc, const Lobe& lobe, const Vec3& view, double amplitude,
                    int samplesPerSide) {
    return ErrorEstimator(lobe, view, amplitude, Target::Physical, samplesPerSide).estimate<1>(ltc);
}

double fitObjective(const LTC& ltc, const Lobe& lobe, const Vec3& view, double amplitude,
                    int samplesPerSide) {
    return ErrorEstimator(lobe, view, amplitude, Target::Formula, samplesPerSide).estimate<3>(ltc);
}

// [SECTION] Nelder-Mead
namespace {

template <int N>
using Point = std::array<double, N>;

template <int N, class F>
Point<N> nelderMead(const F& f, const Point<N>& start, double step, int maxEvaluations) {
    std::array<Point<N>, N + 1> x;
    std::array<double, N + 1> fx;
    x.fill(start);
    for (int i = 0; i < N; ++i) x[i + 1][i] += step;
    int evaluations = 0;
    auto eval = [&](const Point<N>& p) {
        ++evaluations;
        return f(p);
    };
    for (int i = 0; i <= N; ++i) fx[i] = eval(x[i]);

    auto towards = [](const Point<N>& from, const Point<N>& to, double t) {
        Point<N> r;
        for (int k = 0; k < N; ++k) r[k] = from[k] + t * (to[k] - from[k]);
        return r;
    };

    while (evaluations < maxEvaluations) {
        std::array<int, N + 1> order;
        for (int i = 0; i <= N; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return fx[a] < fx[b]; });
        std::array<Point<N>, N + 1> sx;
        std::array<double, N + 1> sf;
        for (int i = 0; i <= N; ++i) sx[i] = x[order[i]], sf[i] = fx[order[i]];
        x = sx, fx = sf;

        double size = 0;
        for (int i = 1; i <= N; ++i)
            for (int k = 0; k < N; ++k) size = std::max(size, std::abs(x[i][k] - x[0][k]));
        if (size < 1e-7 || fx[N] - fx[0] <= 1e-9 * std::abs(fx[0])) break;

        Point<N> centroid{};
        for (int i = 0; i < N; ++i)
            for (int k = 0; k < N; ++k) centroid[k] += x[i][k] / N;

        const Point<N> reflected = towards(x[N], centroid, 2.0);
        const double fr = eval(reflected);
        if (fr < fx[0]) {
            const Point<N> expanded = towards(x[N], centroid, 3.0);
            const double fe = eval(expanded);
            if (fe < fr)
                x[N] = expanded, fx[N] = fe;
            else
                x[N] = reflected, fx[N] = fr;
        } else if (fr < fx[N - 1]) {
            x[N] = reflected, fx[N] = fr;
        } else {
            const bool outside = fr < fx[N];
            const Point<N> contracted = outside ? towards(x[N], centroid, 1.5) : towards(x[N], centroid, 0.5);
            const double fc = eval(contracted);
            if (fc < std::min(fr, fx[N])) {
                x[N] = contracted, fx[N] = fc;
            } else {
                for (int i = 1; i <= N; ++i) {
                    x[i] = towards(x[0], x[i], 0.5);
                    fx[i] = eval(x[i]);
                }
            }
        }
    }
    int best = 0;
    for (int i = 1; i <= N; ++i)
        if (fx[i] < fx[best]) best = i;
    return x[best];
}

// Transform in the fit frame, [a 0 b; 0 c 0; d 0 1]: with the frame's z axis on the lobe's mean direction,
// a neighbour's shape carries over as the lobe moves. Scale-free parameters (log a, log c, d / a, b / a)
// make one simplex step mean the same at every roughness.
Mat3 localMatrix(const Point<4>& p) {
    const double a = std::exp(p[0]);
    return {{{a, 0, a * p[3]}, {0, std::exp(p[1]), 0}, {a * p[2], 0, 1}}};
}

Point<4> localParameters(const Mat3& local) {
    const Mat3 l = scaled(local, 1 / local[2][2]);
    const double a = l[0][0];
    return {std::log(a), std::log(l[1][1]), l[2][0] / a, l[0][2] / a};
}

constexpr int kMaxEvaluations = 2000;

}  // namespace

// [SECTION] Cells
namespace {

// The cubed error keeps the transform from spilling under the horizon, but where the GGX lobe is cut by it
// (grazing views of medium roughness) that leaves the LTC far narrower than the lobe it stands for. A
// search on the L1 distance to the physical lobe itself, from the cubed fit, finds the better compromise.
// Where that distance is flat (smooth surfaces, steeper views) the search would wander between columns to
// no gain, so a small pull back towards the cubed fit keeps neighbouring cells alike.
constexpr double kPullToCubedFit = 0.01;
// Gains of a few per cent are left to the cubed fit, which stays where the published fits are; from
// there the refined transform is blended in as its gain grows, so that no seam runs through the table
// where the refinement starts to pay.
constexpr double kGainBlendStart = 0.05, kGainBlendEnd = 0.15;

void refineL1(CellFit& fit, const Lobe& lobe, const Vec3& view, const Mat3& frame, const Mat3& cubedFit) {
    const ErrorEstimator estimator(lobe, view, fit.moments.amplitude, Target::Physical, kErrorGrid);
    const Point<4> start = localParameters(mul(transpose(frame), cubedFit));
    auto f = [&](const Point<4>& p) {
        const Mat3 candidate = mul(frame, localMatrix(p));
        if (invert(candidate)[2][2] <= 0) return std::numeric_limits<double>::max();
        const double e = estimator.estimate<1>(LTC(candidate));
        double pull = 0;
        for (int k = 0; k < 4; ++k) pull += (p[k] - start[k]) * (p[k] - start[k]);
        return std::isfinite(e) ? e + kPullToCubedFit * pull : std::numeric_limits<double>::max();
    };
    Point<4> p = start;
    for (double step : {0.05, 0.01, 0.002}) p = nelderMead<4>(f, p, step, kMaxEvaluations);
    auto distance = [&](const StoredMatrix& m) {
        return lobeDistance(LTC::fromInverse(loadInverse(m)), lobe, view, fit.moments.amplitude, kErrorGrid);
    };
    const double gain = 1 - distance(storeInverse(LobeKind::GGX, mul(frame, localMatrix(p)))) / fit.error;
    const double x = std::clamp((gain - kGainBlendStart) / (kGainBlendEnd - kGainBlendStart), 0.0, 1.0);
    const double blend = x * x * (3 - 2 * x);
    if (blend <= 0) return;
    for (int k = 0; k < 4; ++k) p[k] = start[k] + blend * (p[k] - start[k]);
    const StoredMatrix refined = storeInverse(LobeKind::GGX, mul(frame, localMatrix(p)));
    const double error = distance(refined);
    if (error < fit.error) {
        fit.transformInv = refined;
        fit.error = error;
    }
}

}  // namespace

Vec3 fitFrameAxis(int v, const Moments& moments) {
    return v == 0 ? Vec3{0, 0, 1} : moments.meanDirection;
}

CellFit fitCell(LobeKind kind, int u, int v, const Seed* neighbour) {
    const std::unique_ptr<Lobe> lobe = makeCellLobe(kind, u);
    const Vec3 view = cellView(v);
    CellFit fit;
    fit.moments = integrateLobe(*lobe, view);
    fit.frameAxis = fitFrameAxis(v, fit.moments);
    const Mat3 frame = frameRotation(fit.frameAxis);

    Point<4> start;
    if (neighbour) {
        const Mat3 neighbourM = invert(loadInverse(neighbour->transformInv));
        start = localParameters(mul(transpose(frameRotation(neighbour->frameAxis)), neighbourM));
    } else {
        const double a = kind == LobeKind::GGX ? 2 * cellAlpha(u) : 1.0;
        start = {std::log(a), std::log(a), 0, 0};
    }

    const ErrorEstimator estimator(*lobe, view, fit.moments.amplitude, Target::Formula, kFitGrid);
    auto error = [&](const Mat3& candidate) {
        // The stored form divides by this corner; a transform where it is not positive would be stored
        // as its mirror image.
        const double corner = kind == LobeKind::GGX ? invert(candidate)[2][2] : candidate[2][2];
        const double e = corner > 0 ? estimator.estimate<3>(LTC(candidate)) : 0.0;
        return corner > 0 && std::isfinite(e) ? e : std::numeric_limits<double>::max();
    };
    // Each search is followed by a second one with a fresh, smaller simplex: a collapsed simplex stalls.
    Mat3 m;
    if (v == 0) {
        // Normal view: the lobe is symmetric about the normal, so the transform is diag(a, a, 1).
        auto isotropic = [](const Point<1>& p) {
            const double a = std::exp(p[0]);
            return Mat3{{{a, 0, 0}, {0, a, 0}, {0, 0, 1}}};
        };
        auto f = [&](const Point<1>& p) { return error(isotropic(p)); };
        const Point<1> p =
            nelderMead<1>(f, nelderMead<1>(f, {start[0]}, 0.05, kMaxEvaluations), 0.01, kMaxEvaluations);
        m = isotropic(p);
    } else {
        auto f = [&](const Point<4>& p) { return error(mul(frame, localMatrix(p))); };
        const Point<4> p =
            nelderMead<4>(f, nelderMead<4>(f, start, 0.05, kMaxEvaluations), 0.01, kMaxEvaluations);
        m = mul(frame, localMatrix(p));
    }
    fit.transformInv = storeInverse(kind, m);
    fit.error = lobeDistance(LTC::fromInverse(loadInverse(fit.transformInv)), *lobe, view,
                             fit.moments.amplitude, kErrorGrid);
    if (kind == LobeKind::GGX && v > 0) refineL1(fit, *lobe, view, frame, m);
    return fit;
}

// [SECTION] Whole grid
namespace {

// Runs jobs 0..count-1 on `threads` workers; the calling thread reports progress meanwhile.
template <class Job>
void runJobs(int count, unsigned threads, const Job& job, std::atomic<int>& done, int total,
             const std::function<void(int, int)>& progress) {
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    const unsigned n = std::max(1u, std::min<unsigned>(threads, unsigned(count)));
    std::atomic<unsigned> running{n};
    for (unsigned w = 0; w < n; ++w)
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++) job(i);
            --running;
        });
    while (running > 0) {
        if (progress) progress(done, total);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (std::thread& t : workers) t.join();
    if (progress) progress(done, total);
}

}  // namespace

Tables fitTables(unsigned threads, const std::function<void(int, int)>& progress) {
    Tables tables;
    constexpr LobeKind kinds[2] = {LobeKind::DisneyDiffuse, LobeKind::GGX};
    std::array<std::vector<CellFit>, 2> fits{std::vector<CellFit>(kCellCount),
                                             std::vector<CellFit>(kCellCount)};
    std::atomic<int> done{0};
    const int total = 2 * kCellCount;

    auto seedOf = [](const CellFit& f) { return Seed{f.transformInv, f.frameAxis}; };
    runJobs(
        2, threads,
        [&](int k) {
            for (int u = 0; u < kResolution; ++u) {
                const Seed seed = u > 0 ? seedOf(fits[k][u - 1]) : Seed{};
                fits[k][u] = fitCell(kinds[k], u, 0, u > 0 ? &seed : nullptr);
                ++done;
            }
        },
        done, total, progress);
    // GGX columns first: they are the slow ones, so the cheap Disney columns fill in at the end.
    runJobs(
        2 * kResolution, threads,
        [&](int job) {
            const int k = 1 - job / kResolution, u = job % kResolution;
            for (int v = 1; v < kResolution; ++v) {
                const Seed seed = seedOf(fits[k][kResolution * (v - 1) + u]);
                fits[k][kResolution * v + u] = fitCell(kinds[k], u, v, &seed);
                ++done;
            }
        },
        done, total, progress);

    for (int i = 0; i < kCellCount; ++i) {
        const CellFit& d = fits[0][i];
        const CellFit& g = fits[1][i];
        tables.disneyTransformInv[i] = d.transformInv;
        tables.disneyAmplitude[i] = float(d.moments.amplitude);
        tables.disneyError[i] = d.error;
        tables.ggxTransformInv[i] = g.transformInv;
        tables.ggxAmplitude[i] = float(g.moments.amplitude);
        tables.ggxFresnel[i] = float(g.moments.fresnel);
        tables.ggxError[i] = g.error;
    }
    return tables;
}

// [SECTION] Byte image
namespace {

template <class T, class U>
void put(std::vector<std::uint8_t>& out, T value) {
    const U bits = std::bit_cast<U>(value);
    for (std::size_t b = 0; b < sizeof(U); ++b) out.push_back(std::uint8_t(bits >> (8 * b)));
}

}  // namespace

std::vector<std::uint8_t> serialize(const Tables& tables) {
    std::vector<std::uint8_t> out;
    out.reserve(kTableBytes);
    auto matrices = [&](const std::vector<StoredMatrix>& m) {
        for (const StoredMatrix& cell : m)
            for (double e : cell) put<double, std::uint64_t>(out, e);
    };
    auto scalars = [&](const std::vector<float>& s) {
        for (float e : s) put<float, std::uint32_t>(out, e);
    };
    matrices(tables.disneyTransformInv);
    scalars(tables.disneyAmplitude);
    matrices(tables.ggxTransformInv);
    scalars(tables.ggxAmplitude);
    scalars(tables.ggxFresnel);
    return out;
}

}  // namespace ltcfit
