/*
 * Solves the dense system A x = b in two ways: by direct elimination, or by an iteration that
 * touches A only through matrix-vector products. The iterative path first packs the preconditioner
 * P into compressed rows, then applies P and A in turn to each new basis vector, and applies P
 * once more at the end to turn the iterate into the solution. Elimination destroys its inputs,
 * while the iteration leaves A, P and b untouched. Failures, including running out of memory in
 * the iteration, come back as status codes that one function turns into text.
 */
#include "CubeLinearSolvers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

const char* cubeStatusText(int status) {
    switch (status) {
        case kCubeOk:
            return "CUBE solve succeeded";
        case kCubeZeroPivot:
            return "CUBE system is singular (zero pivot)";
        case kCubeNonFinite:
            return "CUBE solve produced a non-finite value";
        case kCubeTooLarge:
            return "CUBE system too large for memory";
        case kCubeNoConductor:
            return "CUBE found no conductor inside the window";
        default:
            return "CUBE solve failed";
    }
}

// Zero also comes back for n = 0 or a negative argument, so a caller reading 0 as overflow must
// rule those out first. For n = 3 and count = 2 the result is 9 * 16 = 144.
size_t cubeMatrixBytes(int n, int count) {
    if (n < 0 || count < 0) return 0;
    const size_t limit = std::numeric_limits<size_t>::max();
    const size_t nn = static_cast<size_t>(n);
    // Divides instead of multiplying, because a size_t product would wrap silently.
    if (nn != 0 && nn > limit / nn) return 0;
    const size_t cells = nn * nn;
    const size_t per = sizeof(double) * static_cast<size_t>(count);
    if (cells != 0 && per != 0 && cells > limit / per) return 0;
    return cells * per;
}

// Clears each column above and below its pivot, so b ends as the solution without back
// substitution. Row swaps reorder equations, not unknowns, so x needs no reordering.
int gaussJordanSolve(double* a, double* b, double* x, int n) {
    const size_t m = static_cast<size_t>(n);
    for (size_t col = 0; col < m; ++col) {
        size_t pivotRow = col;
        double largest = std::fabs(a[col * m + col]);
        for (size_t r = col + 1; r < m; ++r) {
            const double v = std::fabs(a[r * m + col]);
            if (v > largest) {
                largest = v;
                pivotRow = r;
            }
        }
        // A NaN below the diagonal loses every comparison in the search; it then spreads into its
        // row's b and is caught by the final check.
        if (!std::isfinite(largest)) return kCubeNonFinite;
        if (largest == 0.0) return kCubeZeroPivot;
        if (pivotRow != col) {
            std::swap_ranges(a + pivotRow * m, a + pivotRow * m + m, a + col * m);
            std::swap(b[pivotRow], b[col]);
        }
        double* pivot = a + col * m;
        const double inverse = 1.0 / pivot[col];
        // Columns left of col are already eliminated, so this loop and the row update start at
        // col.
        for (size_t c = col; c < m; ++c) pivot[c] *= inverse;
        b[col] *= inverse;
        for (size_t r = 0; r < m; ++r) {
            if (r == col) continue;
            double* row = a + r * m;
            const double factor = row[col];
            if (factor == 0.0) continue;
            for (size_t c = col; c < m; ++c) row[c] -= factor * pivot[c];
            b[r] -= factor * b[col];
        }
    }
    for (size_t r = 0; r < m; ++r) {
        if (!std::isfinite(b[r])) return kCubeNonFinite;
        x[r] = b[r];
    }
    return kCubeOk;
}

namespace {

// y = A v for a row-major n x n matrix.
void multiply(const double* a, const double* v, double* y, size_t n) {
    // Rows are independent and each keeps its own order of sums (in the processor's vector
    // lanes, half the time of one sum): the same result on any number of threads.
#pragma omp parallel for schedule(static) if (n > 256)
    for (size_t r = 0; r < n; ++r) {
        // Rows of y are written while others still read v, so the two must not overlap.
        const double* row = a + r * n;
        double sum = 0.0;
#pragma omp simd reduction(+ : sum)
        for (size_t c = 0; c < n; ++c) sum += row[c] * v[c];
        y[r] = sum;
    }
}

// The preconditioner has a few nonzeros per row (self-term blocks): applied in compressed rows.
struct SparseRows {
    // Row r owns entries start[r] up to but excluding start[r + 1]; an empty row has the two
    // equal.
    std::vector<size_t> start;
    std::vector<size_t> column;
    std::vector<double> value;
};

SparseRows compress(const double* p, size_t n) {
    SparseRows rows;
    rows.start.reserve(n + 1);
    rows.start.push_back(0);
    for (size_t r = 0; r < n; ++r) {
        for (size_t c = 0; c < n; ++c)
            if (p[r * n + c] != 0.0) {
                rows.column.push_back(c);
                rows.value.push_back(p[r * n + c]);
            }
        rows.start.push_back(rows.column.size());
    }
    return rows;
}

void multiplySparse(const SparseRows& p, const double* v, double* y, size_t n) {
    for (size_t r = 0; r < n; ++r) {
        double sum = 0.0;
        for (size_t k = p.start[r]; k < p.start[r + 1]; ++k) sum += p.value[k] * v[p.column[k]];
        y[r] = sum;
    }
}

// y = A P v (P skipped when absent); scratch holds n values.
void applyOperator(const double* a, const SparseRows* p, const double* v, double* y,
                   double* scratch, size_t n) {
    if (p == nullptr) {
        multiply(a, v, y, n);
        return;
    }
    multiplySparse(*p, v, scratch, n);
    multiply(a, scratch, y, n);
}

double norm(const double* v, size_t n) {
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += v[i] * v[i];
    return std::sqrt(sum);
}

}  // namespace

// Builds an orthonormal basis of the Krylov space and reduces the projected problem to triangular
// form with Givens rotations. x is written only after the loop, so an earlier failure leaves the
// start value in place.
int gmresSolve(const double* a, const double* p, const double* b, double* x, int n, int kmax,
               double tol, int* iterations) {
    if (iterations != nullptr) *iterations = 0;
    if (n <= 0) return kCubeOk;
    // The Krylov basis and the Hessenberg matrix may each grow to n^2 doubles.
    if (cubeMatrixBytes(n, 3) == 0) return kCubeTooLarge;
    const size_t m = static_cast<size_t>(n);
    kmax = std::max(0, std::min(kmax, n));
    try {
        SparseRows sparse;
        if (p != nullptr) sparse = compress(p, m);
        const SparseRows* pre = p != nullptr ? &sparse : nullptr;
        std::vector<double> scratch(m), w(m), r0(m);
        applyOperator(a, pre, x, w.data(), scratch.data(), m);
        for (size_t i = 0; i < m; ++i) r0[i] = b[i] - w[i];
        const double beta = norm(r0.data(), m);
        if (!std::isfinite(beta)) return kCubeNonFinite;

        std::vector<double> x0(x, x + m), current(x, x + m), previous(m);
        std::vector<std::vector<double>> basis;  // u1, u2, ...
        std::vector<std::vector<double>> hess;   // column k holds k + 2 entries
        std::vector<double> cs, sn, g{beta};
        std::vector<double> y;
        if (beta > 0.0) {
            basis.emplace_back(m);
            for (size_t i = 0; i < m; ++i) basis[0][i] = r0[i] / beta;
        }
        double rho = beta;
        double change = 2.0 * tol;
        int k = 0;
        // Residuals are measured against the starting one, beta, which equals |b| for a zero
        // start. Both tests must pass to stop, but a residual down to 1e-13 beta ends the loop
        // even if the iterate still moves.
        while (beta > 0.0 && k < kmax && rho > 1e-13 * beta && (rho > tol * beta || change > tol)) {
            applyOperator(a, pre, basis[k].data(), w.data(), scratch.data(), m);
            std::vector<double> h(static_cast<size_t>(k) + 2, 0.0);
            // Each projection uses w as already reduced by the earlier ones (modified
            // Gram-Schmidt), which loses less orthogonality to rounding.
            for (int j = 0; j <= k; ++j) {
                const double* u = basis[j].data();
                double dot = 0.0;
                for (size_t i = 0; i < m; ++i) dot += w[i] * u[i];
                h[j] = dot;
                for (size_t i = 0; i < m; ++i) w[i] -= dot * u[i];
            }
            const double wNorm = norm(w.data(), m);
            h[k + 1] = wNorm;
            basis.emplace_back(m, 0.0);
            // A zero wNorm means the space is exhausted: the new vector stays zero, sub is 0, and
            // rho becomes 0 and ends the loop.
            if (wNorm != 0.0)
                for (size_t i = 0; i < m; ++i) basis[k + 1][i] = w[i] / wNorm;
            // The new column must pass through all earlier rotations, in order, before its own is
            // computed.
            for (int j = 0; j < k; ++j) {
                const double t = cs[j] * h[j] - sn[j] * h[j + 1];
                h[j + 1] = sn[j] * h[j] + cs[j] * h[j + 1];
                h[j] = t;
            }
            const double diag = h[k], sub = h[k + 1];
            const double radius = std::sqrt(diag * diag + sub * sub);
            if (radius == 0.0 || !std::isfinite(radius))
                return radius == 0.0 ? kCubeZeroPivot : kCubeNonFinite;
            // With diag = 3 and sub = 4, c = 0.6 and s = -0.8, so h[k] becomes 5 and the entry
            // below it vanishes; g[k] = 10 splits into 6 and -8, giving rho = 8.
            const double c = diag / radius, s = -sub / radius;
            cs.push_back(c);
            sn.push_back(s);
            h[k] = c * diag - s * sub;
            h[k + 1] = 0.0;
            // Must precede the update of g[k], whose old value it needs.
            g.push_back(s * g[k]);
            g[k] = c * g[k];
            hess.push_back(std::move(h));
            rho = std::fabs(g[k + 1]);
            ++k;

            // Current iterate x0 + V y from the triangular system R y = g.
            y.assign(static_cast<size_t>(k), 0.0);
            for (int r = k - 1; r >= 0; --r) {
                double sum = g[r];
                for (int c2 = r + 1; c2 < k; ++c2) sum -= hess[c2][r] * y[c2];
                y[r] = sum / hess[r][r];
            }
            // Keeps the last iterate for the change test; current is then rebuilt from x0, since a
            // new step alters all of y.
            previous.swap(current);
            current = x0;
            for (int j = 0; j < k; ++j)
                for (size_t i = 0; i < m; ++i) current[i] += basis[j][i] * y[j];
            double largest = 0.0;
            for (size_t i = 0; i < m; ++i) largest = std::max(largest, std::fabs(current[i]));
            change = 0.0;
            for (size_t i = 0; i < m; ++i) {
                // The 1 % floor stops tiny components from dominating: with largest = 1, a
                // component going from 0 to 1e-6 counts as about 1e-4, not 1.
                double scale = std::fabs(current[i]) + 0.01 * largest;
                if (scale == 0.0) scale = 1e-200;
                change = std::max(change, std::fabs(current[i] - previous[i]) / scale);
            }
            if (!std::isfinite(rho) || !std::isfinite(change)) return kCubeNonFinite;
        }
        if (iterations != nullptr) *iterations = k;
        // The iterate lives in the preconditioned space, so P is applied even when no step was
        // taken.
        if (pre != nullptr) {
            multiplySparse(*pre, current.data(), x, m);
        } else {
            std::copy(current.begin(), current.end(), x);
        }
        for (size_t i = 0; i < m; ++i)
            if (!std::isfinite(x[i])) return kCubeNonFinite;
        return kCubeOk;
    } catch (const std::bad_alloc&) {
        return kCubeTooLarge;
    }
}
