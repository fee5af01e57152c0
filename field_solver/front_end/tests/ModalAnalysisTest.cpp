/*
 * Checks the modal solution of coupled lossy lines against closed forms and independent matrix
 * algebra. Matrices per unit length go through modalLineData, which gives impedance, propagation
 * and mode data at one frequency, and then through lineNetwork, which gives the S, Y or Z
 * parameters of a section of given length in metres. The Touchstone tests send such networks, or
 * plainly numbered ones, through the text writer and examine or read back what it printed.
 * Matrices are flat and row-major, and n lines make 2n ports: the near ends first, then the far
 * ends.
 */
#include "ModalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Ties a result from allocRlgcResult to freeRlgcResult, so it is also released when a failed
// ASSERT returns from the test early.
struct HolderDeleter {
    void operator()(RlgcResult* h) const { freeRlgcResult(h); }
};
using Holder = std::unique_ptr<RlgcResult, HolderDeleter>;

// Stored units: R ohm/cm, L nH/cm, G S/cm per Hz, C pF/cm.
Holder line(int n, double r, double l, double lm, double g, double c, double cm) {
    RlgcResult* h = nullptr;
    allocRlgcResult(n, &h);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const bool d = i == j;
            h->R[i][j] = d ? r : 0.0;
            h->L[i][j] = d ? l : lm;
            h->G[i][j] = d ? g : 0.0;
            // The coupling is passed as a positive number and stored negated off the diagonal.
            // With n = 3, c = 1.2 and cm = 0.2 a row sums to 1.2 - 0.4 = 0.8, so the matrix stays
            // diagonally dominant.
            h->C[i][j] = d ? c : -cm;
        }
    return Holder(h);
}

// Row-major n x n product a b. The result starts as zeros, which the accumulation in the inner
// loop relies on.
std::vector<Complex> product(const std::vector<Complex>& a, const std::vector<Complex>& b, int n) {
    std::vector<Complex> p(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j) p[i * n + j] += a[i * n + k] * b[k * n + j];
    return p;
}

// Power iteration on S^H S, whose largest eigenvalue is the square of the largest singular value
// of the p x p matrix s. For a unit vector v the length of S^H S v never exceeds that eigenvalue,
// so the estimate rises towards it from below.
double largestSingularValue(const std::vector<Complex>& s, int p) {
    std::vector<Complex> sh(s.size());
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) sh[i * p + j] = std::conj(s[j * p + i]);
    const std::vector<Complex> m = product(sh, s, p);
    // The start vector has length sqrt(p), not 1, so the first norm is no estimate yet; from the
    // second pass on v is normalised.
    std::vector<Complex> v(static_cast<size_t>(p), 1.0);
    double lambda = 0;
    for (int it = 0; it < 500; ++it) {
        std::vector<Complex> w(static_cast<size_t>(p));
        for (int i = 0; i < p; ++i)
            for (int j = 0; j < p; ++j) w[i] += m[i * p + j] * v[j];
        double norm = 0;
        for (const Complex& x : w) norm += std::norm(x);
        norm = std::sqrt(norm);
        // A zero vector cannot be normalised; for an all-zero matrix this is already the answer.
        if (norm == 0) return 0;
        lambda = norm;
        for (int i = 0; i < p; ++i) v[i] = w[i] / norm;
    }
    return std::sqrt(lambda);
}

TEST(ModalAnalysis, LosslessSingleLineImpedanceIsRootOfLOverC) {
    Holder h = line(1, 0, 2.5, 0, 0, 1.0, 0);  // 2.5e-7 H/m, 1e-10 F/m
    LineData d;
    ASSERT_EQ(modalLineData(*h, 1e9, true, &d), 0);
    // sqrt(2.5e-7 / 1e-10) = sqrt(2500) = 50 ohm, which other tests use as their matched
    // impedance.
    const double zc = std::sqrt(2.5e-7 / 1e-10);
    EXPECT_NEAR(d.Zc[0].real(), zc, 1e-9);
    EXPECT_NEAR(d.Zc[0].imag(), 0.0, 1e-9);
    // sqrt(2.5e-7 * 1e-10) = 5e-9 s/m, a velocity of 2e8 m/s, so beta is about 31.4 rad/m at 1
    // GHz. The tolerance below is relative to it.
    const double beta = 2 * M_PI * 1e9 * std::sqrt(2.5e-7 * 1e-10);
    EXPECT_NEAR(d.Gamma[0].imag(), beta, 1e-9 * beta);
    EXPECT_GE(d.Gamma[0].real(), 0.0);
}

TEST(ModalAnalysis, NegativeZeroLossesStillTravelForward) {
    // -0 resistance and conductance (as left by negating zeros) give Z Y an imaginary part of
    // -0, whose principal root is the backward wave.
    Holder h = line(1, -0.0, 2.5, 0, -0.0, 1.0, 0);
    LineData d;
    ASSERT_EQ(modalLineData(*h, 1e9, true, &d), 0);
    // Strictly positive: the backward root has the same magnitude with the opposite sign, and a
    // check of the magnitude alone would let it through.
    EXPECT_GT(d.Gamma[0].imag(), 0.0);
    EXPECT_GE(d.Gamma[0].real(), 0.0);
    EXPECT_GT(d.Zc[0].real(), 0.0);
}

TEST(ModalAnalysis, CoupledLinesSatisfyTheLineEquations) {
    struct Case {
        const char* name;
        double r, g;
    };
    const Case cases[] = {{"Lossless", 0, 0}, {"Lossy", 0.5, 1e-13}};
    for (const Case& c : cases) {
        // These values are a hard case for an eigenvalue solver: in stored units L C has 3 * 1.2 -
        // 2 * 0.6 * 0.2 = 3.36 on the diagonal and -0.6 + 0.72 - 0.12 = 0 off it. Without losses
        // all three modes therefore share one eigenvalue up to rounding, and the eigenvectors are
        // not unique.
        Holder h = line(3, c.r, 3.0, 0.6, c.g, 1.2, 0.2);
        LineData d;
        ASSERT_EQ(modalLineData(*h, 2e9, true, &d), 0) << c.name;
        // Every mode travels forward, also where an eigenvalue's imaginary part is -0.
        for (const Complex& m : d.modal) {
            EXPECT_GE(m.real(), 0.0) << c.name;
            EXPECT_GT(m.imag(), 0.0) << c.name;
        }
        // Gamma^2 = Z Y and Zc Y Zc = Z.
        const std::vector<Complex> g2 = product(d.Gamma, d.Gamma, 3);
        const std::vector<Complex> zy = product(d.Z, d.Y, 3);
        const std::vector<Complex> zyz = product(product(d.Zc, d.Y, 3), d.Zc, 3);
        for (int i = 0; i < 9; ++i) {
            // Errors are scaled by the first diagonal entry, because off-diagonal entries may be
            // zero and would make a relative error of their own meaningless.
            EXPECT_LT(std::abs(g2[i] - zy[i]), 1e-9 * std::abs(zy[0])) << c.name << i;
            EXPECT_LT(std::abs(zyz[i] - d.Z[i]), 1e-9 * std::abs(d.Z[0])) << c.name << i;
        }
    }
}

TEST(ModalAnalysis, MatchedLineTransmitsEverything) {
    Holder h = line(1, 0, 2.5, 0, 0, 1.0, 0);
    // The wavelength is 0.2 m at 1 GHz, so the 0.1 m section is exactly half a wave there, three
    // half waves at 3 GHz and ten at 10 GHz: sinh is near zero at those points and the match must
    // still hold.
    for (double f : {1e6, 1e9, 3e9, 1e10}) {
        LineData d;
        ASSERT_EQ(modalLineData(*h, f, true, &d), 0);
        std::vector<Complex> s;
        ASSERT_EQ(lineNetwork(d, 0.1, kNetworkS, 50.0, &s), 0);
        EXPECT_NEAR(std::abs(s[0]), 0.0, 1e-9) << f;
        EXPECT_NEAR(std::abs(s[1]), 1.0, 1e-9) << f;
        EXPECT_NEAR(std::abs(s[2]), 1.0, 1e-9) << f;
    }
}

TEST(ModalAnalysis, HalfWaveLineIsTransparentAndReciprocal) {
    // Zc 50 against 25 ohm: at exactly half a wavelength the section vanishes (S21 = -1), where
    // the admittance route divides by sinh(j pi) and loses digits.
    Holder h = line(1, 0, 2.5, 0, 0, 1.0, 0);
    const double f = 1e9;
    LineData d;
    ASSERT_EQ(modalLineData(*h, f, true, &d), 0);
    // The imaginary part of the modal value is the phase constant, about 31.4 rad/m, which makes
    // this length 0.1 m.
    const double halfWave = M_PI / d.modal[0].imag();
    std::vector<Complex> s;
    ASSERT_EQ(lineNetwork(d, halfWave, kNetworkS, 25.0, &s), 0);
    EXPECT_LT(std::abs(s[0]), 1e-9);
    EXPECT_LT(std::abs(s[1] + 1.0), 1e-9);
    // Exact equality on purpose: the two transmission entries must agree to the last bit, not just
    // within a tolerance.
    EXPECT_EQ(s[1], s[2]);
}

// Inverse of a small complex matrix by Gauss-Jordan with partial pivoting (test reference).
std::vector<Complex> inverse(std::vector<Complex> a, int n) {
    std::vector<Complex> inv(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i) inv[i * n + i] = 1.0;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        // Taking the largest remaining entry of the column keeps the divisor away from zero; the
        // matrix passed in must be invertible.
        for (int r = c + 1; r < n; ++r)
            if (std::abs(a[r * n + c]) > std::abs(a[pivot * n + c])) pivot = r;
        for (int k = 0; k < n; ++k) {
            std::swap(a[c * n + k], a[pivot * n + k]);
            std::swap(inv[c * n + k], inv[pivot * n + k]);
        }
        // Copied before the loop, which overwrites this very entry with 1 at k = c and would
        // divide the rest of the row by the wrong number. The factor f below is copied for the
        // same reason.
        const Complex d = a[c * n + c];
        for (int k = 0; k < n; ++k) {
            a[c * n + k] /= d;
            inv[c * n + k] /= d;
        }
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed.
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const Complex f = a[r * n + c];
            for (int k = 0; k < n; ++k) {
                a[r * n + k] -= f * a[c * n + k];
                inv[r * n + k] -= f * inv[c * n + k];
            }
        }
    }
    return inv;
}

TEST(ModalAnalysis, CoupledScatteringMatchesTheAdmittanceRouteAwayFromResonance) {
    // Reference: S = (I - z0 Y)(I + z0 Y)^-1 from the Y parameters, fine where sinh is large.
    Holder h = line(3, 0.3, 3.0, 0.5, 2e-13, 1.2, 0.15);
    LineData d;
    ASSERT_EQ(modalLineData(*h, 1.3e9, true, &d), 0);
    std::vector<Complex> y, s;
    ASSERT_EQ(lineNetwork(d, 0.037, kNetworkY, 1.0, &y), 0);
    ASSERT_EQ(lineNetwork(d, 0.037, kNetworkS, 45.0, &s), 0);
    std::vector<Complex> minus(36), plus(36);
    for (int i = 0; i < 36; ++i) {
        // In a flat 6 x 6 matrix the diagonal sits at 6r + r = 7r, hence the multiples of 7.
        const Complex one = i % 7 == 0 ? 1.0 : 0.0;
        minus[i] = one - 45.0 * y[i];
        plus[i] = one + 45.0 * y[i];
    }
    // Both factors are built from the same Y and so commute; the order of the product does not
    // matter.
    const std::vector<Complex> expected = product(minus, inverse(plus, 6), 6);
    for (int i = 0; i < 36; ++i) EXPECT_LT(std::abs(s[i] - expected[i]), 1e-9) << i;
}

TEST(ModalAnalysis, HomogeneousCoupledLineAtHalfWaveIsAPlainCrossing) {
    // L C = I / v^2 (one velocity for every mode): at half a wavelength V and I just change
    // sign across the section, so S = [[0, -I], [-I, 0]] whatever the impedances. Through Y
    // this divides by sinh(j pi) of every mode.
    const int n = 3;
    // The capacitance is left at zero here and filled in below from the inverse of L.
    Holder h = line(n, 0, 3.0, 0.6, 0, 0, 0);
    std::vector<Complex> l(9);
    for (int i = 0; i < 9; ++i) l[i] = h->L[i / 3][i % 3];
    const std::vector<Complex> lInverse = inverse(l, n);
    const double v = 1.5e8;  // m/s
    // C = L^-1 / v^2 in stored units: 1 nH/cm is 1e-7 H/m and 1 pF/cm is 1e-10 F/m, so the factor
    // is 1 / (1e-7 * 1e-10) = 1e17. With v^2 = 2.25e16 the inverse is scaled by about 4.44.
    for (int i = 0; i < 9; ++i) h->C[i / 3][i % 3] = lInverse[i].real() * 1e17 / (v * v);
    const double f = 1e9;
    LineData d;
    ASSERT_EQ(modalLineData(*h, f, true, &d), 0);
    // 1.5e8 / 1e9 / 2 = 0.075 m, the same for the three modes.
    const double halfWave = v / f / 2;
    std::vector<Complex> s;
    ASSERT_EQ(lineNetwork(d, halfWave, kNetworkS, 50.0, &s), 0);
    const int p = 2 * n;
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) {
            // The far end of line i is port i + n, and the modulo leads back from there: with n =
            // 3, port 0 pairs with 3 and port 4 with 1.
            const Complex expected = (j == (i + n) % p) ? -1.0 : 0.0;
            EXPECT_LT(std::abs(s[i * p + j] - expected), 1e-9) << i << " " << j;
            EXPECT_LT(std::abs(s[i * p + j] - s[j * p + i]), 1e-12) << i << " " << j;
        }
}

TEST(ModalAnalysis, LossyNetworksArePassiveAndReciprocal) {
    struct Case {
        const char* name;
        int n;
        double refImpedance;
    };
    const Case cases[] = {{"Single", 1, 25.0}, {"Coupled", 2, 50.0}, {"Three", 3, 40.0}};
    for (const Case& c : cases) {
        Holder h = line(c.n, 0.3, 3.0, 0.5, 2e-13, 1.2, 0.15);
        // At 1 Hz the series resistance of 30 ohm/m outweighs the reactance by about seven orders
        // of magnitude, while at 10 GHz the reactance dominates; both ends of that range must
        // hold.
        for (double f : {1.0, 1e6, 1e8, 1e9, 2.5e9, 1e10}) {
            LineData d;
            ASSERT_EQ(modalLineData(*h, f, true, &d), 0) << c.name << f;
            std::vector<Complex> s;
            ASSERT_EQ(lineNetwork(d, 0.05, kNetworkS, c.refImpedance, &s), 0) << c.name << f;
            const int p = 2 * c.n;
            for (int i = 0; i < p; ++i)
                for (int j = 0; j < p; ++j)
                    EXPECT_LT(std::abs(s[i * p + j] - s[j * p + i]), 1e-9) << c.name << f;
            // With a real reference impedance, a largest singular value of at most 1 means that no
            // combination of incoming waves leaves with more power than it brought. The slack
            // covers rounding.
            EXPECT_LE(largestSingularValue(s, p), 1.0 + 1e-12) << c.name << f;
        }
    }
}

TEST(ModalAnalysis, ZParametersInvertY) {
    Holder h = line(2, 0.3, 3.0, 0.5, 2e-13, 1.2, 0.15);
    LineData d;
    ASSERT_EQ(modalLineData(*h, 1e9, true, &d), 0);
    std::vector<Complex> y, z;
    ASSERT_EQ(lineNetwork(d, 0.05, kNetworkY, 1.0, &y), 0);
    // The two modes have half wavelengths between 8 and 9 cm at 1 GHz, so at 5 cm both Y and Z are
    // well conditioned.
    ASSERT_EQ(lineNetwork(d, 0.05, kNetworkZ, 1.0, &z), 0);
    const std::vector<Complex> one = product(y, z, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_LT(std::abs(one[i * 4 + j] - (i == j ? 1.0 : 0.0)), 1e-9) << i << j;
}

// Near end k moves to 2k and far end k to 2k + 1: of 6 ports, old port 2 goes to 4 and old port 3,
// the first far end, to 1.
TEST(ModalAnalysis, InterleavingPairsNearAndFarEnds) {
    EXPECT_EQ(interleavedPortIndex(0, 6), 0);
    EXPECT_EQ(interleavedPortIndex(2, 6), 4);
    EXPECT_EQ(interleavedPortIndex(3, 6), 1);
    EXPECT_EQ(interleavedPortIndex(5, 6), 5);
    // Entry (near 1, far 0) of a 4-port lands at (2, 1).
    std::vector<Complex> m(16);
    // Each entry holds its own old position, so a value found after the move tells where it came
    // from.
    for (int i = 0; i < 16; ++i) m[i] = i;
    interleavePorts(&m, 4);
    EXPECT_EQ(m[2 * 4 + 1], Complex(1 * 4 + 2));
    EXPECT_EQ(m[1 * 4 + 3], Complex(2 * 4 + 3));
}

// The writer prints to a FILE, so its text is caught in a temporary file that vanishes on closing.
// It must be rewound before reading, since writing leaves the position at the end.
std::string dataLine(const std::vector<Complex>& net, int ports, double f, bool shift) {
    FILE* out = std::tmpfile();
    writeNetworkDataLine(out, net, ports, f, shift);
    std::fflush(out);
    std::rewind(out);
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, got);
    std::fclose(out);
    return text;
}

// The second entry in memory, {3, 4}, is row 1, column 2, and comes third in the text: a 2-port is
// listed as 11 21 12 22.
TEST(TouchstoneData, TwoPortUsesTouchstoneOrderOnOneLine) {
    const std::vector<Complex> net = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    EXPECT_EQ(dataLine(net, 2, 1e9, false),
              "          1e+09 1.0000000000e+00 2.0000000000e+00 5.0000000000e+00 "
              "6.0000000000e+00 3.0000000000e+00 4.0000000000e+00 7.0000000000e+00 "
              "8.0000000000e+00 \n");
}

// With the shift on, a 1 Hz point stands for DC: the frequency prints as 0 and the imaginary part
// 2 of the first entry is gone. Without it the frequency stays 1.
TEST(TouchstoneData, OneHertzShiftsToDc) {
    const std::vector<Complex> net = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    const std::string text = dataLine(net, 2, 1.0, true);
    EXPECT_EQ(text.substr(0, 16), "              0 ");
    EXPECT_EQ(text.find("2.0000000000e+00"), std::string::npos) << text;
    EXPECT_NE(dataLine(net, 2, 1.0, false).find("              1 "), std::string::npos);
}

TEST(TouchstoneData, SixPortsFourEntriesALineWithRowBreaks) {
    std::vector<Complex> net(36);
    for (int i = 0; i < 36; ++i) net[i] = Complex(i + 1, -(i + 1));
    const std::string text = dataLine(net, 6, 2e9, false);
    std::istringstream lines(text);
    std::string l;
    std::vector<std::string> all;
    while (std::getline(lines, l)) all.push_back(l);
    ASSERT_EQ(all.size(), 12u) << text;
    for (size_t i = 0; i < all.size(); ++i) {
        std::istringstream words(all[i]);
        std::vector<double> values;
        double v;
        while (words >> v) values.push_back(v);
        // A row of 6 entries breaks into 4 and 2, two numbers each, so lines alternate between 8
        // and 4 numbers; the very first also holds the frequency and has 9.
        const size_t expected = (i % 2 == 0 ? 4 : 2) * 2 + (i == 0 ? 1 : 0);
        EXPECT_EQ(values.size(), expected) << i << ": " << all[i];
        if (i > 0) {
            EXPECT_EQ(all[i].compare(0, 17, std::string(17, ' ')), 0) << all[i];
            EXPECT_NE(all[i][17], ' ');
        }
        // Rows start on their own line: line 2k begins with entry 6k + 1.
        if (i % 2 == 0) {
            EXPECT_EQ(values[i == 0 ? 1 : 0], 6.0 * (i / 2) + 1) << all[i];
        }
    }
}

// A small Touchstone data reader: frequency then P x P complex entries, 2-ports in 11 21 12 22
// order.
bool readGroup(std::istream& in, int ports, double* f, std::vector<Complex>* net) {
    // False at the end of the text as well as for a group cut short, so a caller can use it to
    // check that nothing follows.
    if (!(in >> *f)) return false;
    net->assign(static_cast<size_t>(ports) * ports, 0.0);
    for (int k = 0; k < ports * ports; ++k) {
        double re, im;
        if (!(in >> re >> im)) return false;
        int r = k / ports, c = k % ports;
        // In a 2-port the second entry read is 21: k = 1 gives r = 0, c = 1, which is swapped to
        // row 1, column 0.
        if (ports == 2) std::swap(r, c);
        (*net)[r * ports + c] = Complex(re, im);
    }
    return true;
}

TEST(TouchstoneData, WrittenGroupsReadBackToPrintedPrecision) {
    // One line gives the 2-port order, three lines the 6-port layout with its row breaks.
    for (int n : {1, 3}) {
        const int p = 2 * n;
        Holder h = line(n, 0.3, 3.0, 0.5, 2e-13, 1.2, 0.15);
        const double frequencies[] = {1e6, 1e9, 7.5e9};
        std::vector<std::vector<Complex>> written;
        std::string text;
        for (double f : frequencies) {
            LineData d;
            ASSERT_EQ(modalLineData(*h, f, true, &d), 0);
            std::vector<Complex> s;
            ASSERT_EQ(lineNetwork(d, 0.05, kNetworkS, 50.0, &s), 0);
            // Interleaved before it is kept, so the copy compared below has the port order of the
            // text.
            interleavePorts(&s, p);
            written.push_back(s);
            text += dataLine(s, p, f, false);
        }
        std::istringstream in(text);
        for (size_t k = 0; k < written.size(); ++k) {
            double f = 0;
            std::vector<Complex> back;
            ASSERT_TRUE(readGroup(in, p, &f, &back)) << n << " " << k;
            EXPECT_DOUBLE_EQ(f, frequencies[k]);
            for (int i = 0; i < p * p; ++i)
                EXPECT_LT(std::abs(back[i] - written[k][i]), 1e-10 * (1 + std::abs(written[k][i])))
                    << n << " " << k << " " << i;
        }
        double f;
        std::vector<Complex> extra;
        EXPECT_FALSE(readGroup(in, p, &f, &extra));
    }
}

}  // namespace
