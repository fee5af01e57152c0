// Kelvin functions of order zero through K0 of the rotated argument: ker t + i kei t =
// K0(t e^{i pi/4}) and ker' t + i kei' t = -e^{i pi/4} K1(t e^{i pi/4}) (Abramowitz and Stegun
// 9.9.2 and 9.9.13; DLMF 10.61.2). Below t = 10 the ascending series of K0 and K1 (DLMF 10.31.1),
// from 10 on Hankel's asymptotic expansion (DLMF 10.40.2) with 18 terms, 10 from 40 on. At the
// switch both agree to about 1e-9 of the value, the truncation error of the expansion there.
#include "QstKelvin.h"

#include <array>
#include <cmath>

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kEuler = 0.57721566490153286061;

// K0(z) and K1(z) by their ascending series: K0 = -(ln(z/2) + gamma) I0 + sum H_k q^k / k!^2,
// K1 = 1/z + (ln(z/2) + gamma) I1 - (z/4) sum (H_k + H_{k+1}) q^k / (k!(k+1)!), q = z^2/4.
// With z = t e^{i pi/4}, ln(z/2) = ln(|z|^2 / 4) / 2 + i pi/4 and 1/z = conj(z) / |z|^2: no
// complex log or division (a third of a surface-flow solve). |z| is the rounded z's own, as
// the series cancels to 1e-7 of its terms near t = 10.
void besselKSeries(Complex z, Complex* k0, Complex* k1) {
    const Complex q = z * z / 4.0;
    const double modulus2 = std::norm(z);
    const Complex logTerm(std::log(modulus2 / 4.0) / 2.0 + kEuler, kPi / 4);
    Complex i0 = 0, i1 = 0, s0 = 0, s1 = 0;
    Complex term0 = 1.0;  // q^k / k!^2
    Complex term1 = 1.0;  // q^k / (k! (k+1)!)
    double harmonic = 0;  // H_k
    for (int k = 0; k < 60; ++k) {
        if (k > 0) {
            term0 *= q / (static_cast<double>(k) * k);
            term1 *= q / (static_cast<double>(k) * (k + 1));
            harmonic += 1.0 / k;
        }
        const double nextHarmonic = harmonic + 1.0 / (k + 1);
        i0 += term0;
        i1 += term1;
        s0 += harmonic * term0;
        s1 += (harmonic + nextHarmonic) * term1;
        // Every sum stops when its last term is below 1e-15 of it (compared squared: the
        // moduli were a third of a partial-impedance fill).
        const double tol2 = 1e-30;
        const double h1 = harmonic + nextHarmonic;
        if (k > 0 && std::norm(term0) < tol2 * std::norm(i0) &&
            std::norm(term1) < tol2 * std::norm(i1) &&
            harmonic * harmonic * std::norm(term0) < tol2 * std::norm(s0) &&
            h1 * h1 * std::norm(term1) < tol2 * std::norm(s1))
            break;
    }
    *k0 = -logTerm * i0 + s0;
    *k1 = std::conj(z) / modulus2 + logTerm * (z / 2.0) * i1 - (z / 4.0) * s1;
}

// K_nu(z) ~ sqrt(pi / 2z) e^-z sum a_k(nu) / z^k, a_k = prod_{m=1..k} (4 nu^2 - (2m-1)^2)
// / (k! 8^k).
void besselKAsymptotic(Complex z, int terms, Complex* k0, Complex* k1) {
    const Complex front = std::sqrt(kPi / (2.0 * z)) * std::exp(-z);
    Complex sum0 = 1.0, sum1 = 1.0, t0 = 1.0, t1 = 1.0;
    const Complex inverse = 1.0 / z;
    for (int k = 1; k < terms; ++k) {
        const double odd = (2.0 * k - 1) * (2.0 * k - 1);
        t0 *= (0.0 - odd) / (8.0 * k) * inverse;
        t1 *= (4.0 - odd) / (8.0 * k) * inverse;
        sum0 += t0;
        sum1 += t1;
    }
    *k0 = front * sum0;
    *k1 = front * sum1;
}

template <int N>
struct GaussTable {
    std::array<double, N> nodes{}, weights{};
    GaussTable() {
        // Newton on P_N from the Chebyshev guesses; nodes ascending.
        for (int i = 0; i < N; ++i) {
            double x = -std::cos(kPi * (i + 0.75) / (N + 0.5));
            double dp = 0;
            for (int iter = 0; iter < 100; ++iter) {
                double p0 = 1, p1 = x;
                for (int k = 2; k <= N; ++k) {
                    const double p2 = ((2.0 * k - 1) * x * p1 - (k - 1.0) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                dp = N * (x * p1 - p0) / (x * x - 1);
                const double step = p1 / dp;
                x -= step;
                if (std::fabs(step) < 1e-16) break;
            }
            nodes[static_cast<size_t>(i)] = x;
            weights[static_cast<size_t>(i)] = 2 / ((1 - x * x) * dp * dp);
        }
    }
};

template <int N>
QstGaussRule gaussRule() {
    static const GaussTable<N> table;
    return {N, table.nodes.data(), table.weights.data()};
}

template <typename F>
Complex gaussIntegral(const QstGaussRule& rule, double lo, double hi, F f) {
    Complex sum = 0;
    const double half = (hi - lo) / 2, mid = (lo + hi) / 2;
    for (int i = 0; i < rule.n; ++i) sum += rule.weights[i] * f(half * rule.nodes[i] + mid);
    return sum * half;
}

// Small-argument value of the integral of K from 0 to x.
Complex smallIntegral(double x) {
    return {x - x * std::log(x / 2) - kEuler * x + kPi * x * x * x / 48, kPi * x / 4};
}

}  // namespace

QstKelvin qstKelvin(double t) {
    const Complex rot = std::polar(1.0, kPi / 4);
    const Complex z = t * rot;
    Complex k0, k1;
    if (t < 10)
        besselKSeries(z, &k0, &k1);
    else
        besselKAsymptotic(z, t < 40 ? 18 : 10, &k0, &k1);
    const Complex d = -rot * k1;
    return {k0.real(), k0.imag(), d.real(), d.imag()};
}

std::complex<double> qstKernel(double t) {
    if (t >= 50) return 0;
    const QstKelvin k = qstKelvin(t);
    return {k.ker, -k.kei};
}

void qstKernelBoth(double t, std::complex<double>* k, std::complex<double>* kPrime) {
    if (t >= 50) {
        *k = *kPrime = 0;
        return;
    }
    const QstKelvin v = qstKelvin(t);
    *k = {v.ker, -v.kei};
    *kPrime = {v.kerPrime, -v.keiPrime};
}

std::complex<double> qstKernelPrime(double t) {
    if (t >= 50) return 0;
    const QstKelvin k = qstKelvin(t);
    return {k.kerPrime, -k.keiPrime};
}

std::complex<double> qstKernelIntegral(double x) {
    constexpr double tiny = 1e-8;
    if (x <= tiny) return smallIntegral(x);
    const QstGaussRule rule = qstGauss20();
    Complex sum = smallIntegral(tiny);
    if (x <= 8) return sum + gaussIntegral(rule, tiny, x, qstKernel);
    sum += gaussIntegral(rule, tiny, 8, qstKernel);
    return sum + gaussIntegral(rule, 8, x, qstKernel);
}

QstGaussRule qstGauss32() {
    return gaussRule<32>();
}

QstGaussRule qstGauss20() {
    return gaussRule<20>();
}

QstGaussRule qstGauss4() {
    return gaussRule<4>();
}
