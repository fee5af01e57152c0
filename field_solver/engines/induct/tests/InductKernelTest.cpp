#include "InductKernel.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Independent reference: Gauss-Legendre quadrature in all four coordinates of the exact
// finite-length filament kernel (mu0/4pi) 2 (l asinh(l/d) - sqrt(l^2+d^2) + d), each
// coordinate range split into panels; the log singularity of touching and self cases is
// integrable and the panels take it to 1e-7.
std::vector<double> gaussNodes(int n, std::vector<double>& weights) {
    std::vector<double> x(n);
    weights.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        double z = std::cos(M_PI * (i + 0.75) / (n + 0.5));
        for (int it = 0; it < 100; ++it) {
            double p1 = 1, p2 = 0;
            for (int j = 1; j <= n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = ((2.0 * j - 1) * z * p2 - (j - 1.0) * p3) / j;
            }
            const double dp = n * (z * p1 - p2) / (z * z - 1);
            const double dz = p1 / dp;
            z -= dz;
            if (std::fabs(dz) < 1e-15) {
                weights[i] = 2 / ((1 - z * z) * dp * dp);
                break;
            }
        }
        x[i] = z;
    }
    return x;
}

struct Rule {
    std::vector<double> at, weight;
};

Rule panels(double from, double to, int count, int order) {
    std::vector<double> w;
    const std::vector<double> x = gaussNodes(order, w);
    Rule r;
    const double step = (to - from) / count;
    for (int p = 0; p < count; ++p)
        for (int i = 0; i < order; ++i) {
            r.at.push_back(from + step * (p + 0.5 * (x[i] + 1)));
            r.weight.push_back(w[i] * step / 2);
        }
    return r;
}

// Panels graded geometrically towards `at` (inside [from, to]) on both sides, so that the log
// singularity of the kernel sits on a panel corner.
Rule gradedPanels(double from, double to, double at, int order) {
    Rule r;
    std::vector<double> w;
    const std::vector<double> x = gaussNodes(order, w);
    auto add = [&](double a, double b) {
        for (int i = 0; i < order; ++i) {
            r.at.push_back(a + (b - a) * 0.5 * (x[i] + 1));
            r.weight.push_back(w[i] * std::fabs(b - a) / 2);
        }
    };
    auto side = [&](double near, double far) {
        if (near == far) return;
        double inner = near + (far - near) * 1e-9;
        add(near, inner);
        for (double t = 1e-9; t < 1; t *= 8) {
            const double outer = near + (far - near) * std::min(1.0, t * 8);
            add(inner, outer);
            inner = outer;
        }
    };
    if (at <= from) {
        side(from, to);
    } else if (at >= to) {
        side(to, from);
    } else {
        side(at, from);
        side(at, to);
    }
    return r;
}

// Bar 1 at [0, w1] x [0, h1]; bar 2 at [w1 + gx, ...] x [h1 + gy, ...] (the kernel's frame).
// Nested: for every node of bar 1, bar 2 is integrated on panels graded towards that node.
double quadratureMutual(double gx, double gy, double h1, double w1, double w2, double h2,
                        double l) {
    const int order = 6;
    const Rule x1 = panels(0, w1, 8, order), y1 = panels(0, h1, 8, order);
    const double x2a = w1 + gx, y2a = h1 + gy;
    double sum = 0;
    for (size_t a = 0; a < x1.at.size(); ++a) {
        const Rule x2 = gradedPanels(x2a, x2a + w2, x1.at[a], order);
        for (size_t b = 0; b < y1.at.size(); ++b) {
            const Rule y2 = gradedPanels(y2a, y2a + h2, y1.at[b], order);
            double inner = 0;
            for (size_t c = 0; c < x2.at.size(); ++c)
                for (size_t e = 0; e < y2.at.size(); ++e) {
                    const double dx = x1.at[a] - x2.at[c], dy = y1.at[b] - y2.at[e];
                    const double d = std::sqrt(dx * dx + dy * dy);
                    const double m = l * std::asinh(l / d) - std::sqrt(l * l + d * d) + d;
                    inner += x2.weight[c] * y2.weight[e] * m;
                }
            sum += x1.weight[a] * y1.weight[b] * inner;
        }
    }
    return 2e-13 * sum / (w1 * h1 * w2 * h2);
}

struct MutualCase {
    const char* name;
    double gx, gy, h1, w1, w2, h2;
};

class InductMutualAgainstQuadrature : public ::testing::TestWithParam<MutualCase> {};

TEST_P(InductMutualAgainstQuadrature, MatchesTo1e6) {
    const MutualCase& c = GetParam();
    const double l = 1e5;  // 10 cm of line, sizes of some micrometres
    const double closed = inductMutual(c.gx, c.gy, c.h1, c.w1, c.w2, c.h2, l);
    const double reference = quadratureMutual(c.gx, c.gy, c.h1, c.w1, c.w2, c.h2, l);
    EXPECT_NEAR(closed / reference, 1.0, 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Placements, InductMutualAgainstQuadrature,
    ::testing::Values(MutualCase{"separated sideways", 7, -2, 2, 3, 4, 5},
                      MutualCase{"separated diagonally", 3, 4, 2, 3, 1, 2},
                      MutualCase{"touching side by side", 0, -3, 3, 2, 5, 3},
                      MutualCase{"touching at a corner", 0, 0, 1, 2, 3, 4},
                      MutualCase{"stacked, overlapping in x", -2, 1, 1, 4, 3, 2},
                      MutualCase{"self, square", -3, -3, 3, 3, 3, 3},
                      MutualCase{"self, flat", -10, -1, 1, 10, 10, 1},
                      MutualCase{"far apart", 300, 50, 2, 3, 2, 3}),
    [](const ::testing::TestParamInfo<MutualCase>& info) { return std::to_string(info.index); });

// Long square bar: (mu0 l / 2 pi)(ln(2 l / g) - 1), g = 0.44705 a the geometric mean distance
// of a square from itself (Grover, Table 4); the exact kernel adds terms of order a/l.
TEST(InductMutualTest, LongBarSelfInductanceMatchesGeometricMeanDistance) {
    for (double a : {1.0, 35.0}) {
        const double l = 1e6;
        const double expected = 2e-13 * l * (std::log(2 * l / (0.44705 * a)) - 1);
        EXPECT_NEAR(inductMutual(-a, -a, a, a, a, a, l) / expected, 1.0, 1e-3) << a;
    }
}

TEST(InductMutualTest, SymmetricInTheTwoBars) {
    const double ab = inductMutual(2, 1, 3, 4, 5, 6, 1e6);
    const double ba = inductMutual(2, 1, 6, 5, 4, 3, 1e6);
    EXPECT_NEAR(ab / ba, 1.0, 1e-12);
}

TEST(InductSqrtTest, PrincipalRoot) {
    struct Case {
        std::complex<double> z, root;
    };
    for (const Case& c : {Case{{-4, 0}, {0, 2}}, Case{{3, 4}, {2, 1}}, Case{{4, 0}, {2, 0}},
                          Case{{-3, 4}, {1, 2}}, Case{{-3, -4}, {1, -2}}, Case{{0, 0}, {0, 0}}}) {
        const std::complex<double> r = inductSqrt(c.z);
        EXPECT_EQ(r, c.root) << c.z;
    }
}

}  // namespace

namespace {

// Gauss-Legendre nodes and weights on [-1/2, 1/2] (weights summing to 1), in long double.
void gaussLegendre(int n, std::vector<long double>& x, std::vector<long double>& w) {
    x.resize(n);
    w.resize(n);
    for (int i = 0; i < n; ++i) {
        long double z = std::cos(M_PI * (i + 0.75) / (n + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            long double p0 = 1, p1 = z;
            for (int k = 2; k <= n; ++k) {
                const long double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (z * p1 - p0) / (z * z - 1);
            const long double step = p1 / dp;
            z -= step;
            if (std::fabs(static_cast<double>(step)) < 1e-19) break;
        }
        x[i] = z / 2;
        w[i] = 1 / ((1 - z * z) * dp * dp);
    }
}

// The mean of the filament kernel over two bars whose centres are (cx, cy) apart, by a tensor
// Gauss rule in long double: the kernel is smooth between bars apart, so the rule is exact to
// the last digit of a double there.
double gaussMutual(double cx, double cy, double w1, double h1, double w2, double h2, double l) {
    std::vector<long double> x, w;
    gaussLegendre(10, x, w);
    long double sum = 0;
    for (size_t a = 0; a < x.size(); ++a)
        for (size_t b = 0; b < x.size(); ++b)
            for (size_t c = 0; c < x.size(); ++c)
                for (size_t d = 0; d < x.size(); ++d) {
                    const long double dx = cx + w1 * x[a] - w2 * x[b];
                    const long double dy = cy + h1 * x[c] - h2 * x[d];
                    const long double r = std::sqrt(dx * dx + dy * dy);
                    sum += w[a] * w[b] * w[c] * w[d] * (r - l * std::log(r));
                }
    const long double ll = l;
    return static_cast<double>(2e-13L * (ll * (std::log(2 * ll) - 1) + sum));
}

}  // namespace

// Bars from 10 sizes apart take the expansion about their centre distance: it gives the mean of
// the kernel, and the second difference of neighbouring bars (what the chain of mesh currents
// reads), for flat, tall and square bars in every direction and line lengths from a centimetre
// to a metre. The corner sum missed by 2e-7 at 40 sizes apart, where it loses (distance/size)^4
// of its digits, and a second-order expansion by as much.
TEST(InductMutualTest, FarPairsMatchTheMeanOfTheKernel) {
    struct Bars {
        double w1, h1, w2, h2;
    };
    double worstValue = 0, worstDifference = 0;
    for (const double l : {1e4, 1e6})
        for (const Bars b :
             {Bars{3, 2, 2, 3}, Bars{10, 0.5, 12, 0.3}, Bars{0.4, 9, 1, 1}, Bars{5, 5, 5, 5}})
            for (const double ratio : {10.05, 14.0, 39.0, 90.0})
                for (const double angle : {0.0, 0.4, 0.9, 1.5707963267948966}) {
                    const double size = std::max(std::max(b.w1, b.w2), std::max(b.h1, b.h2));
                    const double cx = ratio * size * std::cos(angle);
                    const double cy = ratio * size * std::sin(angle);
                    auto far = [&](double dx, double dy) {
                        return inductMutual(std::fabs(cx + dx) - (b.w1 + b.w2) / 2,
                                            std::fabs(cy + dy) - (b.h1 + b.h2) / 2, b.h1, b.w1,
                                            b.w2, b.h2, l);
                    };
                    auto exact = [&](double dx, double dy) {
                        return gaussMutual(cx + dx, cy + dy, b.w1, b.h1, b.w2, b.h2, l);
                    };
                    worstValue = std::max(worstValue, std::fabs(far(0, 0) / exact(0, 0) - 1));
                    auto second = [&](auto f) {
                        return f(b.w1, b.h1) - f(b.w1, 0) - f(0, b.h1) + f(0, 0);
                    };
                    // To 1e-7, or to the rounding of the four doubles it is formed from.
                    const double dRef = second(exact);
                    const double allowed = 1e-7 * std::fabs(dRef) + 8e-16 * std::fabs(exact(0, 0));
                    worstDifference =
                        std::max(worstDifference, std::fabs(second(far) - dRef) / allowed);
                }
    EXPECT_LT(worstValue, 1e-11);
    EXPECT_LT(worstDifference, 1.0);
}

// The near corner sum in extended precision, from the same antiderivatives: the reference that
// the two double roads are measured against.
long double antiKernelLong(long double x, long double y, long double l) {
    x = std::fabs(x);
    y = std::fabs(y);
    const long double x2 = x * x, y2 = y * y, r2 = x2 + y2, r = std::sqrt(r2);
    long double lg = -25.0L / 24.0L * x2 * y2, dist = r * (-x2 * x2 + 3 * x2 * y2 - y2 * y2) / 60;
    if (r2 > 0) lg -= (x2 * x2 - 6 * x2 * y2 + y2 * y2) * std::log(r2) / 24;
    if (x > 0 && y > 0) {
        lg += (x2 * x * y * std::atan(y / x) + x * y2 * y * std::atan(x / y)) / 3;
        dist += (x2 * x2 * y * std::asinh(y / x) + x * y2 * y2 * std::asinh(x / y)) / 24;
    }
    return -0.5L * l * lg + dist;
}

// The near value in extended precision and the rounding bound of a double corner sum: a few
// units in the last place of the largest terms, relative to the value.
struct NearReference {
    long double value;
    double bound;
};

NearReference nearMutualLong(double gx, double gy, double h1, double w1, double w2, double h2,
                             double l) {
    const long double xs[4] = {(long double)gx + w1 + w2, (long double)gx + w1,
                               (long double)gx + w2, (long double)gx};
    const long double ys[4] = {gy, (long double)gy + h2, (long double)gy + h1,
                               (long double)gy + h1 + h2};
    const int sign[4] = {1, -1, -1, 1};
    long double sum = 0, size = 0;
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 4; ++k) {
            const long double term = antiKernelLong(xs[a], ys[k], l);
            sum += sign[a] * sign[k] * term;
            size += std::fabs(term);
        }
    const long double ll = (long double)l * (std::log(2.0L * l) - 1);
    const long double k = sum + ll * w1 * w2 * h2 * h1;
    return {2e-13L * k / ((long double)h1 * w1 * w2 * h2),
            static_cast<double>(32 * 2.2e-16L * size / std::fabs(k)) + 4e-16};
}

// The corner sum four corners at a time is as accurate as the one at a time, on random near
// pairs (overlapping, on an axis, touching and apart, of sizes up to three decades apart, up
// to the far bound): both against the same sum in extended precision, within the rounding bound
// of a sum of sixteen corner terms each good to a few units in the last place (32 of the largest).
// A wrong corner, sign, lane or term is off by far more.
TEST(InductMutualTest, VectorCornerSumIsAsAccurateAsTheScalarOne) {
    if (!inductVectorKernel()) GTEST_SKIP() << "this processor has no AVX2 and FMA";
    std::mt19937_64 random(87);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto size = [&] { return std::pow(10.0, -1.5 + 3.0 * unit(random)); };
    int checked = 0;
    double worstVector = 0, worstScalar = 0;
    for (int n = 0; n < 4000; ++n) {
        const double w1 = size(), h1 = size(), w2 = size(), h2 = size();
        const double reach = 10 * std::max(std::max(w1, w2), std::max(h1, h2));
        double cx = reach * unit(random), cy = reach * unit(random);
        if (n % 8 == 1) cx = 0;
        if (n % 8 == 2) cy = (h1 + h2) / 2;
        if (n % 8 == 3) cx = cy = 0;
        const double l = n % 2 == 0 ? 1e4 : 1e6;
        const double gx = cx - (w1 + w2) / 2, gy = cy - (h1 + h2) / 2;
        if (inductFarApart(gx, gy, h1, w1, w2, h2)) continue;
        const NearReference exact = nearMutualLong(gx, gy, h1, w1, w2, h2, l);
        auto error = [&](bool vector) {
            const double v = inductMutualWith(vector, gx, gy, h1, w1, w2, h2, l);
            return std::fabs(static_cast<double>((v - exact.value) / exact.value)) / exact.bound;
        };
        worstVector = std::max(worstVector, error(true));
        worstScalar = std::max(worstScalar, error(false));
        ++checked;
    }
    EXPECT_GT(checked, 3000);
    EXPECT_LT(worstVector, 1.0);
    EXPECT_LT(worstScalar, 1.0);
}

// Two thin cells w wide and h high, one on the other, against one cell with itself: for
// h << w the mean of ln r over the pair rises by pi E|dy| / w (the line integral of ln(x^2 +
// y^2) exceeds that of ln x^2 by 2 pi |y|), and E|dy| is h stacked and h/3 on itself, so the
// self term exceeds the stacked one by 2e-7 l 2 pi h / (3 w), the next terms O(h/w) smaller.
// This difference sets how the current divides across a skin layer of a wide strip's face;
// the corner sum in double lost it at 10^5 : 1 (11 % off) and turned it negative at 2 10^5 : 1;
// extended precision keeps it to 1e-3 up to 2 10^5 : 1 (0.2 % at 3 10^5 : 1, 0.7 % at 6 10^5 : 1).
TEST(InductMutualTest, StackedFlatCellsKeepTheirDifferenceToTheSelfTerm) {
    const double l = 1e6;
    const struct {
        double w, h;
    } cells[] = {{3000, 0.3}, {6000, 0.3}, {3000, 0.03}, {6000, 0.03}};
    for (const auto& c : cells) {
        for (bool vector : {true, false}) {
            const double self = inductMutualWith(vector, -c.w, -c.h, c.h, c.w, c.w, c.h, l);
            const double stacked = inductMutualWith(vector, -c.w, 0, c.h, c.w, c.w, c.h, l);
            const double expected = 2e-7 * (l / 1e6) * 2 * M_PI * c.h / (3 * c.w);
            EXPECT_NEAR((self - stacked) / expected, 1, 1e-3)
                << c.w << " x " << c.h << (vector ? " vector" : " scalar");
        }
    }
}

namespace {

// The sixteen-corner sum in quadruple precision (113 bits, 34 digits): the reference for pairs
// whose corner terms cancel beyond what double (16 digits) and extended precision (19) keep.
__float128 antiKernelQuad(__float128 x, __float128 y, __float128 l) {
    x = fabsq(x);
    y = fabsq(y);
    const __float128 x2 = x * x, y2 = y * y, r2 = x2 + y2, r = sqrtq(r2);
    __float128 lg = -25 * x2 * y2 / 24, dist = r * (-x2 * x2 + 3 * x2 * y2 - y2 * y2) / 60;
    if (r2 > 0) lg -= (x2 * x2 - 6 * x2 * y2 + y2 * y2) * logq(r2) / 24;
    if (x > 0 && y > 0) {
        lg += (x2 * x * y * atanq(y / x) + x * y2 * y * atanq(x / y)) / 3;
        dist += (x2 * x2 * y * asinhq(y / x) + x * y2 * y2 * asinhq(x / y)) / 24;
    }
    return -l / 2 * lg + dist;
}

__float128 quadMutual(double gx, double gy, double h1, double w1, double w2, double h2, double l) {
    const __float128 qx = gx, qy = gy;
    const __float128 xs[4] = {qx + w1 + w2, qx + w1, qx + w2, qx};
    const __float128 ys[4] = {qy, qy + h2, qy + h1, qy + h1 + h2};
    const int sign[4] = {1, -1, -1, 1};
    __float128 sum = 0;
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 4; ++k) sum += sign[a] * sign[k] * antiKernelQuad(xs[a], ys[k], l);
    const __float128 ql = l;
    const __float128 k = sum + ql * (logq(2 * ql) - 1) * w1 * w2 * h2 * h1;
    return __float128(2) / 1e13 * k / ((__float128)h1 * w1 * w2 * h2);
}

}  // namespace

// A small cell far from a wide or tall bar for its size (a skin layer's cell and a plane's
// wide column, or a wall's core), the pairs whose corner sum cancels by (distance^4 / sizes^4):
// to 1e-10 of the quadruple-precision sum, and so is the difference of two such cells stacked,
// which sets how the current divides across the layer (to 1e-6 of it). Cells beside, above,
// diagonal to and on the edge line of the wide bar, either bar first, at a centimetre and a
// metre of line. Extended precision kept 6 digits of some of these values and 1 of the
// differences.
TEST(InductMutualTest, SmallCellFarFromAWideBarKeepsItsDigits) {
    struct Big {
        double w, h;
    };
    struct Small {
        double w, h;
    };
    const Big bigs[] = {{15211.8, 0.707}, {22427.9, 35}, {14711.8, 0.1}, {480, 2980}, {3500, 0.3}};
    const Small smalls[] = {{0.25, 0.25}, {6.75, 0.25}, {0.1, 136}, {2.25, 54.6}, {20.25, 0.3}};
    double worst = 0, worstDifference = 0;
    int checked = 0;
    for (const double l : {1e4, 1e6})
        for (const Big& big : bigs)
            for (const Small& small : smalls)
                for (const double reach : {10.5, 40.0, 400.0}) {
                    // Sizes more than 10^4 apart: the pairs whose corner sum loses the most.
                    if (std::max(big.w, big.h) <
                        1e4 * std::min(std::min(big.w, big.h), std::min(small.w, small.h)))
                        continue;
                    for (const double angle : {0.0, 0.3, 1.0, 1.5707963267948966}) {
                        const double s = std::max(small.w, small.h);
                        // From the big bar's outline, `reach` small sizes away.
                        const double d = reach * s;
                        const double cx = big.w / 2 + d * std::cos(angle);
                        const double cy = big.h / 2 + d * std::sin(angle);
                        // Along the wide bar's face instead, on its edge line.
                        for (const bool onEdge : {false, true}) {
                            const double x = onEdge ? big.w / 2 : cx;
                            const double y = onEdge ? big.h / 2 + d : cy;
                            auto both = [&](double dy, bool smallFirst, auto f) {
                                const double gx = x - (big.w + small.w) / 2;
                                const double gy = y + dy - (big.h + small.h) / 2;
                                return smallFirst ? f(gx, gy, small.h, small.w, big.w, big.h)
                                                  : f(gx, gy, big.h, big.w, small.w, small.h);
                            };
                            auto fast = [&](double gx, double gy, double h1, double w1, double w2,
                                            double h2) {
                                return inductMutual(gx, gy, h1, w1, w2, h2, l);
                            };
                            auto exact = [&](double gx, double gy, double h1, double w1, double w2,
                                             double h2) {
                                return quadMutual(gx, gy, h1, w1, w2, h2, l);
                            };
                            for (const bool smallFirst : {true, false}) {
                                const double v = both(0, smallFirst, fast);
                                const __float128 ref = both(0, smallFirst, exact);
                                worst = std::max(worst, std::fabs((double)((v - ref) / ref)));
                                const double dv = v - both(small.h, smallFirst, fast);
                                const __float128 dRef = ref - both(small.h, smallFirst, exact);
                                // The difference is formed from two values of a few tens of
                                // roundings each: they bound what it can keep.
                                const double allowed =
                                    1e-6 * std::fabs((double)dRef) + 1e-14 * std::fabs(v);
                                worstDifference = std::max(
                                    worstDifference, std::fabs((double)(dv - dRef)) / allowed);
                                ++checked;
                            }
                        }
                    }
                }
    EXPECT_GT(checked, 400);
    EXPECT_LT(worst, 1e-10);
    EXPECT_LT(worstDifference, 1.0);
}
