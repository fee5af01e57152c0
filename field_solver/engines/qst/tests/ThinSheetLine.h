// The resistance of a strip much thinner than its skin depth over a thick plane, as a sheet:
// the current K(x) across the strip's width with the sheet resistance 1/(sigma t(x)) of its
// local thickness, coupled through the partial inductance of the strip and its image in the
// plane (collocation on panels crowded at the edges, log kernel integrated exactly), and the
// plane's loss from the return current that the image gives, with the plane's surface
// resistance.
#pragma once

#include <cmath>
#include <complex>
#include <functional>
#include <stdexcept>
#include <vector>

namespace thin_sheet {

struct Line {
    std::function<double(double)> thickness;  // m, at x (m)
    double x0, x1;                            // the strip's extent, m
    double height;                            // of the sheet over the plane's face, m
    double sigma;                             // strip, S/m
    double planeSigma;                        // S/m, the plane many skin depths thick
    double planeX0, planeX1;
};

// R (ohm/cm) of the line at frequency f on `panels` panels.
inline double resistance(const Line& line, double f, int panels) {
    const double mu0 = 4e-7 * M_PI, omega = 2 * M_PI * f;
    const int n = panels;
    std::vector<double> a(n), b(n), c(n), rs(n);
    for (int k = 0; k < n; ++k) {
        auto at = [&](int j) {
            return line.x0 + (line.x1 - line.x0) * (1 - std::cos(M_PI * j / n)) / 2;
        };
        a[k] = at(k);
        b[k] = at(k + 1);
        c[k] = (a[k] + b[k]) / 2;
        const double mean =
            (line.thickness(a[k]) + 4 * line.thickness(c[k]) + line.thickness(b[k])) / 6;
        rs[k] = 1 / (line.sigma * mean);
    }
    // The integral of ln((u^2 + d^2) / u^2) du: the strip and its image at 2 h.
    const double d = 2 * line.height;
    auto kernel = [&](double u) {
        const double self = u == 0 ? 0 : u * std::log(u * u) - 2 * u;
        return u * std::log(u * u + d * d) - 2 * u + 2 * d * std::atan(u / d) - self;
    };
    using C = std::complex<double>;
    std::vector<C> m(static_cast<size_t>(n) * n), k(n, C(1, 0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double g = mu0 / (4 * M_PI) * (kernel(b[j] - c[i]) - kernel(a[j] - c[i]));
            m[static_cast<size_t>(i) * n + j] = C(i == j ? rs[i] : 0, omega * g);
        }
    // Gaussian elimination with partial pivoting.
    for (int p = 0; p < n; ++p) {
        int best = p;
        for (int i = p + 1; i < n; ++i)
            if (std::abs(m[static_cast<size_t>(i) * n + p]) >
                std::abs(m[static_cast<size_t>(best) * n + p]))
                best = i;
        if (best != p) {
            for (int j = 0; j < n; ++j)
                std::swap(m[static_cast<size_t>(p) * n + j], m[static_cast<size_t>(best) * n + j]);
            std::swap(k[p], k[best]);
        }
        const C pivot = m[static_cast<size_t>(p) * n + p];
        if (std::abs(pivot) == 0) throw std::runtime_error("singular sheet system");
        for (int i = p + 1; i < n; ++i) {
            const C factor = m[static_cast<size_t>(i) * n + p] / pivot;
            if (factor == C(0, 0)) continue;
            for (int j = p; j < n; ++j)
                m[static_cast<size_t>(i) * n + j] -= factor * m[static_cast<size_t>(p) * n + j];
            k[i] -= factor * k[p];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        C sum = k[i];
        for (int j = i + 1; j < n; ++j) sum -= m[static_cast<size_t>(i) * n + j] * k[j];
        k[i] = sum / m[static_cast<size_t>(i) * n + i];
    }
    C current = 0;
    for (int j = 0; j < n; ++j) current += k[j] * (b[j] - a[j]);
    double strip = 0;
    for (int j = 0; j < n; ++j) strip += rs[j] * std::norm(k[j] / current) * (b[j] - a[j]);
    // The plane's return: K_p(x) = (1/pi) int K(x') h / ((x - x')^2 + h^2) dx'.
    const double depth = 1 / std::sqrt(M_PI * f * mu0 * line.planeSigma);
    const double planeRs = 1 / (line.planeSigma * depth);
    const int cells = 4000;
    const double step = (line.planeX1 - line.planeX0) / cells, h = line.height;
    double plane = 0;
    for (int q = 0; q < cells; ++q) {
        const double x = line.planeX0 + (q + 0.5) * step;
        C kp = 0;
        for (int j = 0; j < n; ++j)
            kp += k[j] / current * (std::atan((b[j] - x) / h) - std::atan((a[j] - x) / h)) / M_PI;
        plane += planeRs * std::norm(kp) * step;
    }
    return (strip + plane) * 0.01;
}

}  // namespace thin_sheet
