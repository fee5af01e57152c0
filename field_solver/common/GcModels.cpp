#include "GcModels.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kPi = 3.1415926535897;
constexpr double kTwoPi = 6.2831853071794;
constexpr double kTwoOverPi = 0.6366197723676003;
// Square of the speed of light in m/s.
constexpr double kLightSquared = 89875517873681760.0;

bool tracing() {
    return std::getenv("GCMODEL") != nullptr;
}

// Skin depth (m) at f of a conductor of conductivity k (S/m).
double skinDepth(double k, double f) {
    return 0.15915494309190006 / std::sqrt(k * f * 1e-7);
}

// Arc-tangent law (Hammerstad-Jensen in its smooth form): SF = 1 + (2/pi) atan(a fe).
double arcTangentFactor(double f, const GcModelRecord& r, double fmax, double* evaluatedAt) {
    const double srms = r.SRMS * 1e-6;
    const double a = r.SIGMA * 5.526978464609712e-6 * srms * srms;
    // Without roughness there is no law to evaluate (the mean below would be 0 / 0).
    if (!(a > 0)) {
        *evaluatedAt = f;
        return 1.0;
    }
    double fe = f;
    if (r.SRFREQ > 0) {
        fe = r.SRFREQ;
    } else if (r.SRFREQ > -1.999) {
        // The frequency whose factor equals the factor's mean over 0..fmax.
        const double x = fmax * a;
        const double y =
            ((std::atan(x) * x - std::log(x * x + 1) * 0.5) * kTwoOverPi / a + fmax) / fmax;
        fe = std::tan((y - 1) * kPi * 0.5) / a;
        if (tracing())
            std::printf("a=%e, x=%e, fmax=%e, y=%e, srfreq=%e\n", a, x, fmax, y, r.SRFREQ);
    }
    *evaluatedAt = fe;
    return 1 + kTwoOverPi * std::atan(a * fe);
}

// Sphere of the pyramid's volume on a tile of PW x PW (Huray's snowball model).
double pyramidSphereFactor(double f, const GcModelRecord& rec) {
    using C = std::complex<double>;
    const double r = std::cbrt(rec.PH * rec.PH * rec.PW * 0.5 * 1e-18);
    if (r <= 1e-20) return 1.0;
    const double d = skinDepth(rec.SIGMA, f);
    const double w = f * kTwoPi;
    const double q = kTwoPi / (300000000.0 / (std::sqrt(4.0) * f));
    const double u = q * r;
    const double v = 2.0 / 3.0 * u * u * u;
    const C z1 = C(-(v * d / r), -(1 - d / r) * v) / C(1 + d / (2 * r), d / (2 * r));
    const double A = r / (u * u * d);
    const C z2 = C(-2 * v / (u * q * d), -(2 / (u * q * d) + 1) * v) / C(1 - A, A);
    const double B = (z2.real() + z1.real()) * (-9.424777960769099 / q / q) * 181.8 * 0.25;
    const double E = w * 1e-7 * d * kPi * kPi * r * r;
    const double D = rec.PW * rec.PW * 1e-12 * (w * d * kPi * 1e-7);
    return E > B ? 1.0 : (D + B - E) / D;
}

double sphereFactor(double f, const GcModelRecord& r) {
    const double d = skinDepth(r.SIGMA, f);
    const double pw = r.PW * 1e-6;
    return 1 + r.NUMSPH / (pw * pw) * 6 * (r.SPHRAD * r.SPHRAD * kPi) /
                   (d * d / (2 * r.SPHRAD * r.SPHRAD) + d / r.SPHRAD + 1);
}

}  // namespace

double gcModelFactor(double f, const GcModelRecord& record, double fmax) {
    double used = f;
    double sf = 1.0;
    switch (record.VER) {
        case 1:
        case 11:
            sf = arcTangentFactor(f, record, fmax, &used);
            break;
        case 2:
        case 21:
            sf = pyramidSphereFactor(f, record);
            break;
        case 3:
            sf = sphereFactor(f, record);
            break;
        default:
            break;
    }
    if (tracing()) std::printf("%e\t%f\n", used, sf);
    return sf;
}

int gcFitSeries(int n, const double* Lh, const double* C, const double* G, double f,
                const GcModelRecord& record, GcDielectricFit* fit,
                std::complex<double>* permittivity) {
    if (!fit->ready) {
        RealMatrix* inverse = rmatNew(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) rmatSet(inverse, i, j, Lh[i * n + j]);
        // Only the lower triangle of the inverse is read.
        const int info = rmatSymInvert(inverse, 0);
        double er = 0, td = 0;
        for (int i = 0; i < n; ++i) {
            const double c = C[i * n + i];
            // eps_eff = L C c0^2 per conductor; with L in nH/cm and C in pF/cm the units give
            // 1e-17.
            er += c * 1e-17 * kLightSquared / rmatGet(inverse, i, i);
            // tan delta = G / (omega C), G per hertz.
            td += G[i * n + i] / (c * kTwoPi * 1e-12);
        }
        matFree(inverse);
        if (info != 0) return -1075;
        fit->er = er / n;
        fit->td = td / n;
        fit->ready = true;
    }
    const double er = fit->er;
    const double k = fit->td * er * std::log(10.0) * 2 / kPi;
    const double w = f * kTwoPi;
    const double w1 = std::pow(10.0, record.M1) * kTwoPi;
    const double w2 = std::pow(10.0, record.M2) * kTwoPi;
    const std::complex<double> z = std::complex<double>(w2, w) / std::complex<double>(w1, w);
    const double real =
        er - (record.M2 - std::log10(record.REFFREQ)) * k + std::log10(std::abs(z)) * k;
    const double imag = -(std::arg(z) / std::log(10.0)) * k;
    if (tracing()) std::printf("\t \t %e \t %f\n", real, imag);
    *permittivity = {real, imag};
    return 0;
}

double ladderInterpolate(const GcFrequencyLadder& ladder, int row, int column, double f) {
    const double* p = ladder.points;
    const int last = ladder.count - 1;
    if (last < 1) return rmatGet(ladder.matrices[0], column, row);
    int c = last - 1;
    if (f <= p[0]) {
        c = 0;
    } else {
        for (int i = 0; i < last; ++i)
            if (p[i] <= f && f <= p[i + 1]) {
                c = i;
                break;
            }
    }
    const double f1 = p[c], f2 = p[c + 1];
    const double r1 = rmatGet(ladder.matrices[c], column, row);
    const double r2 = rmatGet(ladder.matrices[c + 1], column, row);
    const double g = std::sqrt(f1 / f2);
    const double o = (r1 - r2 * g) / (1 - g);
    return o + (r1 - o) * std::sqrt(f / f1);
}
