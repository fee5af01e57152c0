#include "InductKernel.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

// The partial mutual inductance of two parallel filaments of length l at distance d, for
// d << l, is (mu0 / 4 pi) 2 (l (ln(2 l / d) - 1) + d) (Grover, "Inductance Calculations",
// ch. 5; the exact form l asinh(l/d) - sqrt(l^2 + d^2) + d expanded to first order in d/l).
// The bar value is its mean over both cross-sections. Writing the filament kernel as
//   m(x, y) = l (ln(2 l) - 1) - (l / 2) ln(x^2 + y^2) + r,   r = sqrt(x^2 + y^2),
// the mean is a sum over the 16 corner distances of a function F with d4F/dx2dy2 = m
// (Hoer and Love, J. Res. NBS 69C (1965) 127, derive the same scheme).

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// asinh(a / b) for a, b > 0 with r = sqrt(a^2 + b^2) at hand: log1p(t + t^2 / (1 + sqrt(1 +
// t^2))), t = a / b, without the square root of its own.
template <typename T>
T asinhRatio(T a, T b, T r) {
    return std::log1p(a * (a + b + r) / (b * (b + r)));
}

// d4/dx2dy2 of this is ln(x^2 + y^2); even in x and y and C1 across both axes, so the corner
// sum holds for overlapping bars too. Zero arguments take the limits of the terms.
template <typename T>
T antiLog(T x, T y) {
    x = std::fabs(x);
    y = std::fabs(y);
    const T x2 = x * x, y2 = y * y, r2 = x2 + y2;
    T v = T(-25) / 24 * x2 * y2;
    if (r2 > 0) v -= (x2 * x2 - 6 * x2 * y2 + y2 * y2) * std::log(r2) / 24;
    if (x > 0 && y > 0) {
        // atan(y/x) + atan(x/y) = pi/2: one arctangent, of the smaller ratio.
        const T small = std::atan(y <= x ? y / x : x / y);
        const T half = std::atan(T(1)) * 2;
        const T ofYx = y <= x ? small : half - small;
        const T ofXy = y <= x ? half - small : small;
        v += (x2 * x * y * ofYx + x * y2 * y * ofXy) / 3;
    }
    return v;
}

// d4/dx2dy2 of this is sqrt(x^2 + y^2); even and C1 like antiLog.
template <typename T>
T antiDistance(T x, T y) {
    x = std::fabs(x);
    y = std::fabs(y);
    const T x2 = x * x, y2 = y * y, r = std::sqrt(x2 + y2);
    T v = r * (-x2 * x2 + 3 * x2 * y2 - y2 * y2) / 60;
    if (x > 0 && y > 0)
        v += (x2 * x2 * y * asinhRatio(y, x, r) + x * y2 * y2 * asinhRatio(x, y, r)) / 24;
    return v;
}

// Antiderivative of the distance-dependent part of m: -(l/2) ln(x^2 + y^2) + r.
template <typename T>
T antiKernel(T x, T y, T lineLength) {
    return -lineLength / 2 * antiLog(x, y) + antiDistance(x, y);
}

// Far apart, the 16-term corner sum loses (distance/size)^4 of its digits, and the mean of m over
// the two uniform cross-sections is its Taylor expansion about the centre distance: to sixth
// order in ln r and fourth in r, whose remainders are below 1e-11 of the mean at 10 sizes apart.
// Most pairs of a line's filaments are that far apart, and this takes one logarithm where the
// corner sum takes eighty transcendental functions.
constexpr double kFarRatio = 10.0;

// Even moments of the difference of two uniform offsets across sizes a and b.
struct Moments {
    double m2, m4, m6;
};

Moments differenceMoments(double a, double b) {
    const double a2 = a * a, b2 = b * b;
    return {(a2 + b2) / 12.0, (a2 * a2 + b2 * b2) / 80.0 + a2 * b2 / 24.0,
            (a2 * a2 * a2 + b2 * b2 * b2) / 448.0 + (a2 * a2 * b2 + a2 * b2 * b2) / 64.0};
}

double farMean(double cx, double cy, const Moments& u, const Moments& v, double lineLength) {
    const double x2 = cx * cx, y2 = cy * cy, rr = x2 + y2;
    const double r = std::sqrt(rr);
    // Re(1/z^2), Re(1/z^4), Re(1/z^6) for z = cx + i cy.
    const double q2 = (x2 - y2) / (rr * rr);
    const double q4 = (x2 * x2 - 6.0 * x2 * y2 + y2 * y2) / (rr * rr * rr * rr);
    const double q6 = (x2 * x2 * x2 - 15.0 * x2 * x2 * y2 + 15.0 * x2 * y2 * y2 - y2 * y2 * y2) /
                      (rr * rr * rr * rr * rr * rr);
    // d^n ln z / dz^n = (-1)^(n-1) (n-1)! / z^n; a y-derivative brings a factor i.
    const double meanLog =
        std::log(r) - q2 * (u.m2 - v.m2) / 2.0 -
        6.0 * q4 * (u.m4 / 24.0 - u.m2 * v.m2 / 4.0 + v.m4 / 24.0) -
        120.0 * q6 * (u.m6 / 720.0 - u.m4 * v.m2 / 48.0 + u.m2 * v.m4 / 48.0 - v.m6 / 720.0);
    const double r3 = rr * r, r7 = r3 * rr * rr;
    const double meanDist =
        r + (u.m2 * y2 + v.m2 * x2) / (2.0 * r3) +
        (3.0 * y2 * (4.0 * x2 - y2) * u.m4 / 24.0 - 3.0 * x2 * (x2 - 4.0 * y2) * v.m4 / 24.0 +
         (2.0 * x2 * x2 - 11.0 * x2 * y2 + 2.0 * y2 * y2) * u.m2 * v.m2 / 4.0) /
            r7;
    return -lineLength * meanLog + meanDist;
}

template <typename T>
T lengthTerm(T lineLength) {
    return lineLength * (std::log(2 * lineLength) - 1);
}

// inductKernelK in the precision T.
template <typename T>
T kernelK(T gx, T w2, T w1, T y, T h2, T lineLength) {
    const T xs[4] = {gx + w1 + w2, gx + w1, gx + w2, gx};
    const T sign[4] = {1, -1, -1, 1};
    T sum = 0;
    for (int a = 0; a < 4; ++a)
        sum += sign[a] * (antiKernel(xs[a], y, lineLength) - antiKernel(xs[a], y + h2, lineLength));
    // The constant part of m: its antiderivative x^2 y^2 / 4 sums to w1 w2 (y^2 - (y+h2)^2)/2.
    return sum - lengthTerm(lineLength) * w1 * w2 * h2 * (2 * y + h2) / 2;
}

}  // namespace

double inductKernelK(double gx, double w2, double w1, double y, double h2, double lineLength) {
    return kernelK(gx, w2, w1, y, h2, lineLength);
}

bool inductFarApart(double gx, double gy, double h1, double w1, double w2, double h2) {
    const double cx = gx + (w1 + w2) / 2.0;
    const double cy = gy + (h1 + h2) / 2.0;
    const double size = std::max(std::max(w1, w2), std::max(h1, h2));
    return cx * cx + cy * cy > kFarRatio * kFarRatio * size * size;
}

// The near sum's vector road is built for AVX2 and FMA and taken only where the processor has
// them.
#pragma GCC push_options
#pragma GCC target("avx2,fma")

// The vector forms of the C library's functions (four lanes, AVX2).
extern "C" {
__m256d _ZGVdN4v_log(__m256d);
__m256d _ZGVdN4v_log1p(__m256d);
__m256d _ZGVdN4v_atan(__m256d);
}

namespace {

// antiKernel at four corners at once: the same terms, each transcendental function taken for
// four lanes in one call. Lanes on an axis take safe arguments and drop the terms that vanish
// there, as the scalar form's branches do.
__m256d antiKernel4(__m256d x, __m256d y, double lineLength) {
    const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd(),
                  one = _mm256_set1_pd(1.0);
    x = _mm256_andnot_pd(sign, x);
    y = _mm256_andnot_pd(sign, y);
    const __m256d x2 = _mm256_mul_pd(x, x), y2 = _mm256_mul_pd(y, y);
    const __m256d r2 = _mm256_add_pd(x2, y2);
    const __m256d x4 = _mm256_mul_pd(x2, x2), y4 = _mm256_mul_pd(y2, y2),
                  x2y2 = _mm256_mul_pd(x2, y2);
    const __m256d both =
        _mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_GT_OQ), _mm256_cmp_pd(y, zero, _CMP_GT_OQ));
    const __m256d xx = _mm256_blendv_pd(one, x, both), yy = _mm256_blendv_pd(one, y, both);
    // antiLog.
    const __m256d logR2 =
        _ZGVdN4v_log(_mm256_blendv_pd(one, r2, _mm256_cmp_pd(r2, zero, _CMP_GT_OQ)));
    __m256d vLog = _mm256_mul_pd(_mm256_set1_pd(-25.0 / 24.0), x2y2);
    const __m256d quartic =
        _mm256_add_pd(_mm256_sub_pd(x4, _mm256_mul_pd(_mm256_set1_pd(6.0), x2y2)), y4);
    vLog = _mm256_sub_pd(vLog, _mm256_div_pd(_mm256_mul_pd(quartic, logR2), _mm256_set1_pd(24.0)));
    const __m256d yBelow = _mm256_cmp_pd(yy, xx, _CMP_LE_OQ);
    const __m256d small = _ZGVdN4v_atan(
        _mm256_div_pd(_mm256_blendv_pd(xx, yy, yBelow), _mm256_blendv_pd(yy, xx, yBelow)));
    const __m256d other = _mm256_sub_pd(_mm256_set1_pd(kHalfPi), small);
    const __m256d ofYx = _mm256_blendv_pd(other, small, yBelow);
    const __m256d ofXy = _mm256_blendv_pd(small, other, yBelow);
    const __m256d xy = _mm256_mul_pd(x, y);
    const __m256d angles = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(x2, xy), ofYx),
                                         _mm256_mul_pd(_mm256_mul_pd(y2, xy), ofXy));
    vLog = _mm256_add_pd(vLog, _mm256_and_pd(both, _mm256_div_pd(angles, _mm256_set1_pd(3.0))));
    // antiDistance.
    const __m256d r = _mm256_sqrt_pd(r2), rr = _mm256_blendv_pd(one, r, both);
    __m256d vDist = _mm256_div_pd(
        _mm256_mul_pd(r, _mm256_sub_pd(_mm256_add_pd(_mm256_sub_pd(zero, x4),
                                                     _mm256_mul_pd(_mm256_set1_pd(3.0), x2y2)),
                                       y4)),
        _mm256_set1_pd(60.0));
    auto asinhRatio4 = [&](__m256d a, __m256d b) {
        return _ZGVdN4v_log1p(
            _mm256_div_pd(_mm256_mul_pd(a, _mm256_add_pd(_mm256_add_pd(a, b), rr)),
                          _mm256_mul_pd(b, _mm256_add_pd(b, rr))));
    };
    const __m256d ofY = asinhRatio4(yy, xx), ofX = asinhRatio4(xx, yy);
    const __m256d sinhs = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(x4, y), ofY),
                                        _mm256_mul_pd(_mm256_mul_pd(x, y4), ofX));
    vDist = _mm256_add_pd(vDist, _mm256_and_pd(both, _mm256_div_pd(sinhs, _mm256_set1_pd(24.0))));
    return _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(-0.5 * lineLength), vLog), vDist);
}

// The sixteen corners of the near sum: the corner distances in x by the offsets y, y + h2 of
// the first bar's lower and upper edge, with the signs inductKernelK gives them.
double nearSum4(double gx, double gy, double h1, double w1, double w2, double h2,
                double lineLength) {
    const __m256d xs = _mm256_setr_pd(gx + w1 + w2, gx + w1, gx + w2, gx);
    const __m256d signs = _mm256_setr_pd(1, -1, -1, 1);
    const double ys[4] = {gy, gy + h2, gy + h1, gy + h1 + h2};
    __m256d sum = _mm256_setzero_pd();
    for (int k = 0; k < 4; ++k) {
        const __m256d v = _mm256_mul_pd(signs, antiKernel4(xs, _mm256_set1_pd(ys[k]), lineLength));
        sum = k == 0 || k == 3 ? _mm256_add_pd(sum, v) : _mm256_sub_pd(sum, v);
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, sum);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

}  // namespace

#pragma GCC pop_options

namespace {

const bool kVectorKernel = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

// The corner sum of two bars much wider than high (or higher than wide) cancels to about
// (size / thin)^2 of the rounding: at 10^4 : 1 the difference of a skin-layer cell's self term
// and its stacked neighbour's, which sets how the current divides across the skin depth, keeps
// 4 digits in double, at 2000 : 1 five and a half. Against the reactance of a wide strip's face
// cells, some 10^4 times their resistance, 4 digits moved the strip's R by 1 % with the last
// digit of a coordinate (its unit, its position, a jitter of 1e-8 um) and L by 0.2 %.
// Below 2000 : 1 the cells of the shipped lines' strips stay in double. Beyond it the
// sum is taken in extended precision, eleven bits more, or, where one bar is small beside its
// distance from the other (most such pairs: a cell and a plane's wide column), by the other's
// mean over the small one (smallBarMutual); a coax's wall cells stay on the fast road.
constexpr double kFlatRatio = 2e3;

bool flatPair(double h1, double w1, double w2, double h2) {
    const double size = std::max(std::max(w1, w2), std::max(h1, h2));
    const double thin = std::min(std::min(w1, w2), std::min(h1, h2));
    return size > kFlatRatio * thin;
}

// Second antiderivatives of the kernel's parts, odd in x and in y so that d2/dxdy of each is
// its part on every side of the axes: d2/dxdy of the first is ln(x^2 + y^2), of the second
// sqrt(x^2 + y^2) (checked by differentiation); both vanish on the axes.
double antiLog2(double x, double y) {
    if (x == 0 || y == 0) return 0;
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double x2 = ax * ax, y2 = ay * ay;
    const double small = std::atan(ay <= ax ? ay / ax : ax / ay);
    const double ofYx = ay <= ax ? small : kHalfPi - small;
    const double v = ax * ay * (std::log(x2 + y2) - 3) + x2 * ofYx + y2 * (kHalfPi - ofYx);
    return (x > 0) == (y > 0) ? v : -v;
}

double antiDistance2(double x, double y) {
    if (x == 0 || y == 0) return 0;
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double r = std::sqrt(ax * ax + ay * ay);
    const double v =
        ax * ay * r / 3 +
        (ax * ax * ax * asinhRatio(ay, ax, r) + ay * ay * ay * asinhRatio(ax, ay, r)) / 6;
    return (x > 0) == (y > 0) ? v : -v;
}

// Antiderivative in x of the distance-dependent part -(l/2) ln(x^2 + y^2) + r, odd in x.
double antiKernel1(double x, double y, double lineLength) {
    if (x == 0) return 0;
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double r = std::sqrt(ax * ax + ay * ay);
    double logPart = ax * (std::log(ax * ax + ay * ay) - 2), distPart = ax * r / 2;
    if (ay > 0) {
        logPart += 2 * ay * std::atan(ax / ay);
        distPart += ay * ay * asinhRatio(ax, ay, r) / 2;
    }
    const double v = -lineLength / 2 * logPart + distPart;
    return x > 0 ? v : -v;
}

// A bar this many of its sizes or more from the other bar's outline (from its centre) is
// small beside the distance: the other bar's mean is analytic across it.
constexpr double kSmallBarDistance = 10;

// Gauss-Legendre points on [-1/2, 1/2] and their weights: one, two and three points.
struct GaussRule {
    int count;
    double at[3], weight[3];
};
constexpr GaussRule kGauss[3] = {{1, {0, 0, 0}, {1, 0, 0}},
                                 {2, {-0.28867513459481287, 0.28867513459481287, 0}, {0.5, 0.5, 0}},
                                 {3,
                                  {-0.38729833462074170, 0, 0.38729833462074170},
                                  {0.27777777777777778, 0.44444444444444444, 0.27777777777777778}}};

// The points across a size s at distance d: the rule's error is the next even moment of the
// size times the kernel's derivative of that order, about (s / d)^(2n) of the line-length term
// (a short line's mean is a small difference of it and ln d): 10^-11 of it at most.
const GaussRule& gaussAcross(double s, double d) {
    if (s <= 1e-5 * d) return kGauss[0];
    if (s <= 0.01 * d) return kGauss[1];
    return kGauss[2];
}

// Mean over a bar of sizes w, h of the distance-dependent part of the kernel at the point
// (x, y) from its centre, d from its outline. Across the bar's sizes taken exactly, the corner
// terms are of the distance to the power of their number and the mean of the sizes' product,
// so a size small beside the distance (a plane's skin layer seen from afar) is taken by Gauss
// points instead: the other by the antiderivative in it alone.
double barMean(double x, double y, double w, double h, double d, double lineLength) {
    const bool thinY = h <= 0.1 * d && h <= w, thinX = !thinY && w <= 0.1 * d;
    if (thinY || thinX) {
        // Along the bar's long side exactly, across it by points.
        const double along = thinY ? x : y, across = thinY ? y : x;
        const double length = thinY ? w : h, thickness = thinY ? h : w;
        const GaussRule& rule = gaussAcross(thickness, d);
        double mean = 0;
        for (int k = 0; k < rule.count; ++k) {
            const double t = across + rule.at[k] * thickness;
            mean += rule.weight[k] * (antiKernel1(along + length / 2, t, lineLength) -
                                      antiKernel1(along - length / 2, t, lineLength));
        }
        return mean / length;
    }
    const double xs[2] = {x + w / 2, x - w / 2}, ys[2] = {y + h / 2, y - h / 2};
    double sum = 0;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            const double v = -lineLength / 2 * antiLog2(xs[a], ys[b]) + antiDistance2(xs[a], ys[b]);
            sum += a == b ? v : -v;
        }
    return sum / (w * h);
}

// inductMutual into `value` of a bar far from the other's outline for its size (false when it
// is not): the other bar's mean, in closed form, averaged over the small bar by Gauss points.
// The sixteen corners lose (distance^4 / sizes^4) of their digits: a skin layer's cell 10^4 of
// its sizes from a plane's wide column kept 5 of them in extended precision, and the difference
// of two stacked cells none; this form keeps 10 and 6, in double at a fifteenth of the time.
bool smallBarMutual(double gx, double gy, double h1, double w1, double w2, double h2,
                    double lineLength, double& value) {
    const bool firstSmall = std::max(w1, h1) <= std::max(w2, h2);
    const double sw = firstSmall ? w1 : w2, sh = firstSmall ? h1 : h2;
    const double bw = firstSmall ? w2 : w1, bh = firstSmall ? h2 : h1;
    // Centre of the small bar from the other's.
    const double cx = gx + (w1 + w2) / 2, cy = gy + (h1 + h2) / 2;
    const double dx = std::max(0.0, std::fabs(cx) - bw / 2),
                 dy = std::max(0.0, std::fabs(cy) - bh / 2);
    const double d = std::sqrt(dx * dx + dy * dy);
    if (!(d >= kSmallBarDistance * std::max(sw, sh))) return false;
    const GaussRule& across = gaussAcross(sw, d);
    const GaussRule& up = gaussAcross(sh, d);
    double mean = 0;
    for (int a = 0; a < across.count; ++a)
        for (int b = 0; b < up.count; ++b)
            mean += across.weight[a] * up.weight[b] *
                    barMean(cx + across.at[a] * sw, cy + up.at[b] * sh, bw, bh, d, lineLength);
    value = 2e-13 * (lengthTerm(lineLength) + mean);
    return true;
}

double nearMutual(double gx, double gy, double h1, double w1, double w2, double h2,
                  double lineLength, bool vector) {
    double k;
    if (flatPair(h1, w1, w2, h2)) {
        double small = 0;
        if (smallBarMutual(gx, gy, h1, w1, w2, h2, lineLength, small)) return small;
        using Wide = long double;
        const Wide kw = kernelK<Wide>(gx, w2, w1, gy, h2, lineLength) -
                        kernelK<Wide>(gx, w2, w1, Wide(gy) + h1, h2, lineLength);
        return static_cast<double>(Wide(2e-13) * kw / (Wide(h1) * w1 * w2 * h2));
    }
    if (vector) {
        // The length terms of K(gy) - K(gy + h1).
        k = nearSum4(gx, gy, h1, w1, w2, h2, lineLength) +
            lengthTerm(lineLength) * w1 * w2 * h2 * h1;
    } else {
        k = inductKernelK(gx, w2, w1, gy, h2, lineLength) -
            inductKernelK(gx, w2, w1, gy + h1, h2, lineLength);
    }
    return 2e-13 * k / (h1 * w1 * w2 * h2);
}

}  // namespace

bool inductVectorKernel() {
    return kVectorKernel;
}

double inductMutualWith(bool vector, double gx, double gy, double h1, double w1, double w2,
                        double h2, double lineLength) {
    const double cx = gx + (w1 + w2) / 2.0;
    const double cy = gy + (h1 + h2) / 2.0;
    if (inductFarApart(gx, gy, h1, w1, w2, h2)) {
        return 2e-13 * (lengthTerm(lineLength) + farMean(cx, cy, differenceMoments(w1, w2),
                                                         differenceMoments(h1, h2), lineLength));
    }
    return nearMutual(gx, gy, h1, w1, w2, h2, lineLength, vector && kVectorKernel);
}

double inductMutual(double gx, double gy, double h1, double w1, double w2, double h2,
                    double lineLength) {
    return inductMutualWith(true, gx, gy, h1, w1, w2, h2, lineLength);
}

std::complex<double> inductSqrt(std::complex<double> z) {
    const double a = z.real(), b = z.imag();
    if (b == 0)
        return a >= 0 ? std::complex<double>(std::sqrt(a), 0)
                      : std::complex<double>(0, std::sqrt(-a));
    // Same value as sqrt((|z| + a)/2) + i b / (2 sqrt((|z| + a)/2)), without the cancellation
    // of |z| + a for a < 0.
    if (a >= 0) {
        const double t = std::sqrt((std::abs(z) + a) / 2.0);
        return {t, b / (2.0 * t)};
    }
    const double u = std::sqrt((std::abs(z) - a) / 2.0);
    return {std::fabs(b) / (2.0 * u), std::copysign(u, b)};
}
