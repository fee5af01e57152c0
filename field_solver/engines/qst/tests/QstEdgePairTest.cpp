// Edge-pair integrals against closed forms of the mean logarithmic distance, against a plain
// Gauss quadrature of the integrand over two edges, and against a quadrature of ln(r^2) over
// two areas.
#include "QstEdgePair.h"
#include "QstKelvin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

QstPolygon polygon(std::initializer_list<std::pair<double, double>> points) {
    QstPolygon p;
    for (const auto& [x, y] : points) p.vertices.push_back({x, y, 0});
    return p;
}

QstPolygon rectangle(double x, double y, double w, double h) {
    return polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

// Gauss-Legendre of n points on [lo, hi] from the 20-point rule, cut into m pieces.
double integrate(double lo, double hi, int m, const std::function<double(double)>& f) {
    const QstGaussRule rule = qstGauss20();
    double sum = 0;
    for (int p = 0; p < m; ++p) {
        const double a = lo + (hi - lo) * p / m, b = lo + (hi - lo) * (p + 1) / m;
        for (int i = 0; i < rule.n; ++i)
            sum += rule.weights[i] * (b - a) / 2 * f((b - a) / 2 * rule.nodes[i] + (a + b) / 2);
    }
    return sum;
}

// The defining double integral of -n_e^T H n_g, H the Hessian of r^4 (ln r^2 - 3) / 64:
// H = r^2 (2 ln r^2 - 5) / 32 I + (2 ln r^2 - 3) / 16 D D^T.
double edgePairByQuadrature(double a, double b, double phi, double Lu, double Lv) {
    const double c = std::cos(phi), s = std::sin(phi);
    return integrate(0, Lu, 4, [&](double su) {
        return integrate(0, Lv, 4, [&](double tv) {
            const double dx = a + tv * c - su, dy = b + tv * s;
            const double rho = dx * dx + dy * dy, l = std::log(rho);
            const double A = rho * (2 * l - 5) / 32, B = (2 * l - 3) / 16;
            // n_e = (0, -1), n_g = (sin phi, -cos phi).
            const double ne[2] = {0, -1}, ng[2] = {s, -c};
            const double nd = ne[0] * dx + ne[1] * dy, gd = ng[0] * dx + ng[1] * dy;
            return -(A * (ne[0] * ng[0] + ne[1] * ng[1]) + B * nd * gd);
        });
    });
}

// Integral of ln(r^2) over two rectangles by a product rule.
double areaIntegral(const QstPolygon& u, const QstPolygon& v) {
    auto over = [](const QstPolygon& p, const std::function<double(double, double)>& f) {
        const double x0 = p.vertices[0].x, y0 = p.vertices[0].y;
        const double x1 = p.vertices[2].x, y1 = p.vertices[2].y;
        return integrate(x0, x1, 1, [&](double x) {
            return integrate(y0, y1, 1, [&](double y) { return f(x, y); });
        });
    };
    return over(u, [&](double x, double y) {
        return over(
            v, [&](double X, double Y) { return std::log((X - x) * (X - x) + (Y - y) * (Y - y)); });
    });
}

TEST(QstEdgePairTest, UnitSquareSumIsTheMeanLogDistance) {
    // ln g of a square of side 1 (Maxwell): ln sqrt2 - ln2/6 + pi/3 - 25/12; the sum is
    // the integral of ln r^2 = 2 ln g = -1.6101734...
    const double exact = 2 * (std::log(std::sqrt(2.0)) - std::log(2.0) / 6 + M_PI / 3 - 25.0 / 12);
    const QstPolygon sq = rectangle(0, 0, 1, 1);
    EXPECT_NEAR(qstPolygonPairSum(sq, sq, true), exact, 1e-9);
    EXPECT_NEAR(exact, -1.61017, 5e-6);
    // Turned by 0.3 rad and moved, every pair is a general one; the value stays.
    QstPolygon turned;
    for (const QstVertex& v : sq.vertices)
        turned.vertices.push_back({3 + std::cos(0.3) * v.x - std::sin(0.3) * v.y,
                                   -2 + std::sin(0.3) * v.x + std::cos(0.3) * v.y, 0});
    EXPECT_NEAR(qstPolygonPairSum(turned, turned, true), exact, 1e-9);
}

TEST(QstEdgePairTest, SelfEdgeIsTheCollinearFormOfOneEdge) {
    for (double a : {0.3, 1.0, 2.5}) {
        const double expected = std::pow(a, 4) * (11.0 / 288 - std::log(a) / 48);
        EXPECT_NEAR(qstEdgeSelf(a), expected, 1e-15 * std::pow(a, 4));
        EXPECT_NEAR(qstEdgePair(0, 0, 0, a, a), expected, 1e-13 * std::pow(a, 4)) << a;
    }
}

TEST(QstEdgePairTest, EveryCaseMatchesQuadratureOfTheIntegrand) {
    struct Case {
        const char* name;
        double a, b, phi, Lu, Lv;
    };
    const Case cases[] = {
        {"General", 0.3, 1.2, 0.7, 1.0, 0.8},
        {"GeneralBackwards", -0.5, -0.9, -2.1, 0.6, 1.3},
        {"Perpendicular", 2, 0.5, M_PI / 2, 1, 1},
        {"ParallelOffset", 0.2, 0.9, 0, 1, 0.7},
        {"AntiParallelOffset", 1.5, 0.8, M_PI, 1, 0.6},
        {"AntiParallelBelow", 1.5, -0.8, -M_PI, 1, 0.6},
        {"CollinearAhead", 1.5, 0, 0, 1, 0.5},
        {"CollinearOpposite", 2.5, 0, M_PI, 1, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(qstEdgePair(c.a, c.b, c.phi, c.Lu, c.Lv),
                    edgePairByQuadrature(c.a, c.b, c.phi, c.Lu, c.Lv), 1e-11)
            << c.name;
}

TEST(QstEdgePairTest, ParallelAndGeneralFormsJoinAtTheAngleTolerance) {
    // Just above the tolerance the general form, which divides by sin(phi), still lies on the
    // line through its values at 1e-5 and 2e-5; just below, the parallel form takes phi as 0.
    for (const double base : {0.0, M_PI}) {
        const double sign = base == 0 ? 1 : -1;
        auto edge = [&](double dphi) { return qstEdgePair(1.5, 0.8, base + sign * dphi, 1, 0.6); };
        const double slope = (edge(2e-5) - edge(1e-5)) / 1e-5;
        auto line = [&](double dphi) { return edge(1e-5) + slope * (dphi - 1e-5); };
        EXPECT_NEAR(edge(1.0001 * kQstAngleEps), line(1.0001 * kQstAngleEps), 1e-9) << base;
        EXPECT_NEAR(edge(0.9999 * kQstAngleEps), line(0), 1e-9) << base;
    }
}

TEST(QstEdgePairTest, PolygonSumIsTheAreaIntegralOfTheLogDistance) {
    const QstPolygon u = rectangle(0, 0, 1, 0.4), v = rectangle(1.7, 0.9, 0.5, 0.8);
    EXPECT_NEAR(qstPolygonPairSum(u, v, false), areaIntegral(u, v), 1e-12);
    // The sum is symmetric in the two polygons.
    EXPECT_NEAR(qstPolygonPairSum(u, v, false), qstPolygonPairSum(v, u, false), 1e-13);
}

TEST(QstEdgePairTest, FarExpansionKeepsTheDigitsTheCornerFormsLose) {
    // Two thin filaments 100 lengths apart, as the skin rings of two wires are.
    const QstPolygon u = rectangle(0, 0, 0.008, 0.00033), v = rectangle(0.83, 0.01, 0.008, 0.00033);
    const QstMoments mu = qstMoments(u), mv = qstMoments(v);
    ASSERT_TRUE(qstFarApart(mu, mv));
    const double area2 = 0.008 * 0.00033 * 0.008 * 0.00033;
    const double reference = areaIntegral(u, v) / area2;
    EXPECT_NEAR(qstFarPairSum(mu, mv) / area2, reference, 1e-13);
    // At moderate distance both ways agree.
    const QstPolygon w = rectangle(3, 1, 0.7, 0.5), x = rectangle(0, 0, 1, 0.4);
    const QstMoments mw = qstMoments(w), mx = qstMoments(x);
    ASSERT_TRUE(qstFarApart(mx, mw));
    EXPECT_NEAR(qstFarPairSum(mx, mw), qstPolygonPairSum(x, w, false), 1e-12);
    EXPECT_FALSE(qstFarApart(qstMoments(rectangle(0, 0, 1, 1)), qstMoments(rectangle(1, 0, 1, 1))));
}

TEST(QstEdgePairTest, MomentsOfAPolygonAreItsAreaAndCentroid) {
    const QstPolygon tri = polygon({{0, 0}, {3, 0}, {0, 3}});
    const QstMoments m = qstMoments(tri);
    EXPECT_NEAR(m.cx, 1, 1e-15);
    EXPECT_NEAR(m.cy, 1, 1e-15);
    EXPECT_NEAR(m.m[0].real(), 4.5, 1e-15);
    // Integral of (z - c)^2 = Ixx - Iyy + 2i Ixy about the centroid; for the right triangle of
    // legs b = h = 3, Ixx = Iyy and Ixy = -b^2 h^2 / 72.
    EXPECT_NEAR(m.m[2].real(), 0, 1e-14);
    EXPECT_NEAR(m.m[2].imag(), -2 * 81 / 72.0, 1e-13);
    EXPECT_NEAR(std::abs(m.m[1]), 0, 1e-15);
}

}  // namespace
