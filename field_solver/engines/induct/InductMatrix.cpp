#include "InductMatrix.h"

#include "InductKernel.h"

#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool usablePivot(InductComplex p) {
    return std::isfinite(p.real()) && std::isfinite(p.imag()) && std::abs(p) > 0;
}

InductStatus failure(const char* format, int at) {
    char text[160];
    std::snprintf(text, sizeof text, format, at);
    return {false, text};
}

// Unconjugated x^T y: the bilinear form of complex symmetric CG.
InductComplex dotT(const std::vector<InductComplex>& x, const std::vector<InductComplex>& y) {
    InductComplex s = 0;
    for (size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
    return s;
}

double norm(const std::vector<InductComplex>& x) {
    double s = 0;
    for (const InductComplex& v : x) s += std::norm(v);
    return std::sqrt(s);
}

void multiply(const ComplexPacked& a, const std::vector<InductComplex>& x,
              std::vector<InductComplex>& y) {
    y.assign(static_cast<size_t>(a.n), InductComplex(0));
    // In real arithmetic, as in packedCholesky: this product is the whole cost of an iteration,
    // and std::complex's checked product made it several times slower.
    const double* cell = reinterpret_cast<const double*>(a.cells.data());
    const double* xv = reinterpret_cast<const double*>(x.data());
    double* yv = reinterpret_cast<double*>(y.data());
    for (int i = 0; i < a.n; ++i) {
        double rr = 0, ri = 0;
        const double xr = xv[2 * i], xi = xv[2 * i + 1];
        for (int j = 0; j < i; ++j, cell += 2) {
            const double cr = cell[0], ci = cell[1];
            rr += cr * xv[2 * j] - ci * xv[2 * j + 1];
            ri += cr * xv[2 * j + 1] + ci * xv[2 * j];
            yv[2 * j] += cr * xr - ci * xi;
            yv[2 * j + 1] += cr * xi + ci * xr;
        }
        yv[2 * i] += rr + (cell[0] * xr - cell[1] * xi);
        yv[2 * i + 1] += ri + (cell[0] * xi + cell[1] * xr);
        cell += 2;
    }
}

// The preconditioned operator P A P^T with P diagonal, a bidiagonal inverse, or identity.
class Preconditioner {
public:
    Preconditioner(const ComplexPacked& a, const InductSolveOptions& o) : kind_(o.preconditioner) {
        const int n = a.n;
        if (kind_ == kPrecondDiagonal) {
            scale_.resize(n);
            for (int i = 0; i < n; ++i) {
                const InductComplex root = inductSqrt(a.at(i, i));
                if (!usablePivot(root)) {
                    status_ = failure("Zero diagonal at row %d of the induct system", i);
                    return;
                }
                scale_[i] = 1.0 / root;
            }
        } else if (kind_ == kPrecondSparse) {
            // Cholesky F F^T of the tridiagonal chain matrix of the branch self impedances.
            if (static_cast<int>(o.triDiagonal.size()) != n) {
                status_ = {false, "Induct preconditioner does not match the system"};
                return;
            }
            diag_.resize(n);
            lower_.assign(n, InductComplex(0));
            for (int k = 0; k < n; ++k) {
                InductComplex d = o.triDiagonal[k];
                if (k > 0) {
                    lower_[k] = o.triLower[k - 1] / diag_[k - 1];
                    d -= lower_[k] * lower_[k];
                }
                diag_[k] = inductSqrt(d);
                if (!usablePivot(diag_[k])) {
                    status_ = failure("Zero pivot at row %d of the induct preconditioner", k);
                    return;
                }
            }
        }
    }
    const InductStatus& status() const { return status_; }

    // v <- P v
    void apply(std::vector<InductComplex>& v) const {
        if (kind_ == kPrecondDiagonal) {
            for (size_t k = 0; k < v.size(); ++k) v[k] *= scale_[k];
        } else if (kind_ == kPrecondSparse) {
            for (size_t k = 0; k < v.size(); ++k) {
                if (k > 0) v[k] -= lower_[k] * v[k - 1];
                v[k] /= diag_[k];
            }
        }
    }
    // v <- P^T v
    void applyTransposed(std::vector<InductComplex>& v) const {
        if (kind_ == kPrecondDiagonal) {
            apply(v);
        } else if (kind_ == kPrecondSparse) {
            for (size_t k = v.size(); k-- > 0;) {
                if (k + 1 < v.size()) v[k] -= lower_[k + 1] * v[k + 1];
                v[k] /= diag_[k];
            }
        }
    }

private:
    int kind_;
    InductStatus status_;
    std::vector<InductComplex> scale_, diag_, lower_;
};

InductStatus conjugateGradient(const ComplexPacked& a, const std::vector<InductComplex>& b,
                               const InductSolveOptions& o, std::vector<InductComplex>& x,
                               int* iterations) {
    const Preconditioner pre(a, o);
    if (!pre.status().ok) return pre.status();
    const size_t n = b.size();
    std::vector<InductComplex> r = b, p, q, t;
    pre.apply(r);
    const double bNorm = norm(r);
    std::vector<InductComplex> y(n, InductComplex(0));
    int count = 0;
    if (bNorm > 0) {
        p = r;
        InductComplex rho = dotT(r, r);
        const int limit = 2 * static_cast<int>(n) + 4;
        // The share of the watched component's real part in its magnitude, from the iterate.
        auto realShare = [&]() {
            if (o.watch < 0) return 1.0;
            std::vector<InductComplex> now = y;
            pre.applyTransposed(now);
            const InductComplex v =
                now[static_cast<size_t>(o.watch)] -
                (o.watchMinus >= 0 ? now[static_cast<size_t>(o.watchMinus)] : InductComplex(0));
            return std::abs(v) > 0 ? std::fabs(v.real()) / std::abs(v) : 1.0;
        };
        while (count < limit) {
            const double residual = norm(r) / bNorm;
            if (!(o.residError < residual)) {
                // At a high frequency the resistive part of a loop current is a thousandth of
                // its magnitude or less: a residual of INDUCTRESIDERROR left R to chance (a
                // thin stripline's R moved by a fifth from one pass to the next). Below a
                // share of 1e-5 the resistance is immaterial to the line.
                const double share = std::min(1.0, std::max(1e-5, realShare()));
                if (!(o.residError * share < residual)) break;
            }
            t = p;
            pre.applyTransposed(t);
            multiply(a, t, q);
            pre.apply(q);
            const InductComplex pq = dotT(p, q);
            if (pq == InductComplex(0) || rho == InductComplex(0)) break;
            const InductComplex alpha = rho / pq;
            for (size_t k = 0; k < n; ++k) {
                y[k] += alpha * p[k];
                r[k] -= alpha * q[k];
            }
            const InductComplex next = dotT(r, r);
            const InductComplex beta = next / rho;
            for (size_t k = 0; k < n; ++k) p[k] = r[k] + beta * p[k];
            rho = next;
            ++count;
        }
        // The real part's own target is met as far as the steps allow.
        const double residual = norm(r) / bNorm;
        if (!(residual <= o.residError)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Induct iteration did not converge: residual %.3g after %d steps",
                          residual, count);
            return {false, text};
        }
    }
    if (iterations != nullptr) *iterations = count;
    pre.applyTransposed(y);
    x = y;
    return {};
}

}  // namespace

InductStatus packedCholesky(const ComplexPacked& a, ComplexPacked& factor) {
    factor = a;
    return packedCholeskyInPlace(factor);
}

InductStatus packedCholeskyInPlace(ComplexPacked& factor) {
    const int n = factor.n;
    for (int i = 0; i < n; ++i) {
        InductComplex* rowI = &factor.cells[ComplexPacked::index(i, 0)];
        for (int j = 0; j <= i; ++j) {
            const InductComplex* rowJ = &factor.cells[ComplexPacked::index(j, 0)];
            InductComplex s = rowI[j];
            // In real arithmetic: a product of std::complex also checks its result for NaN,
            // which doubled the time of this loop, the factorisation's whole work.
            double sr = s.real(), si = s.imag();
            for (int k = 0; k < j; ++k) {
                const double ar = rowI[k].real(), ai = rowI[k].imag();
                const double br = rowJ[k].real(), bi = rowJ[k].imag();
                sr -= ar * br - ai * bi;
                si -= ar * bi + ai * br;
            }
            s = InductComplex(sr, si);
            if (j == i) {
                rowI[i] = inductSqrt(s);
                if (!usablePivot(rowI[i]))
                    return failure("Zero pivot at row %d of the induct system", i);
            } else {
                rowI[j] = s / rowJ[j];
            }
        }
    }
    return {};
}

void packedCholeskySolve(const ComplexPacked& f, std::vector<InductComplex>& x) {
    const int n = f.n;
    for (int i = 0; i < n; ++i) {
        InductComplex s = x[i];
        for (int k = 0; k < i; ++k) s -= f.at(i, k) * x[k];
        x[i] = s / f.at(i, i);
    }
    for (int i = n - 1; i >= 0; --i) {
        InductComplex s = x[i];
        for (int k = i + 1; k < n; ++k) s -= f.at(k, i) * x[k];
        x[i] = s / f.at(i, i);
    }
}

InductStatus packedInverse(const ComplexPacked& a, ComplexPacked& inverse) {
    ComplexPacked w;
    const InductStatus st = packedCholesky(a, w);
    if (!st.ok) return st;
    const int n = a.n;
    // W = L^-1 in place, column by column of the lower triangle.
    ComplexPacked l = w;
    for (int j = 0; j < n; ++j) {
        w.at(j, j) = 1.0 / l.at(j, j);
        for (int i = j + 1; i < n; ++i) {
            InductComplex s = 0;
            for (int k = j; k < i; ++k) s += l.at(i, k) * w.at(k, j);
            w.at(i, j) = -s / l.at(i, i);
        }
    }
    inverse = ComplexPacked(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            InductComplex s = 0;
            for (int k = i; k < n; ++k) s += w.at(k, i) * w.at(k, j);
            inverse.at(i, j) = s;
        }
    return {};
}

InductStatus denseSymmetricSolve(ComplexDense& a, int size, std::vector<InductComplex>& x) {
    if (size <= 0) return {};
    auto* cells = reinterpret_cast<lapack_complex_double*>(a.cells.data());
    auto* rhs = reinterpret_cast<lapack_complex_double*>(x.data());
    std::vector<lapack_int> pivots(static_cast<size_t>(size));
    lapack_complex_double query;
    lapack_int info =
        LAPACKE_zsytrf_work(LAPACK_COL_MAJOR, 'L', size, cells, a.n, pivots.data(), &query, -1);
    if (info != 0) return failure("Induct factorisation failed (%d)", static_cast<int>(info));
    std::vector<lapack_complex_double> work(static_cast<size_t>(std::max(1.0, query.real())));
    info = LAPACKE_zsytrf_work(LAPACK_COL_MAJOR, 'L', size, cells, a.n, pivots.data(), work.data(),
                               static_cast<lapack_int>(work.size()));
    if (info > 0) return failure("Zero pivot at row %d of the induct system", info - 1);
    if (info < 0) return failure("Induct factorisation failed (%d)", static_cast<int>(info));
    info =
        LAPACKE_zsytrs_work(LAPACK_COL_MAJOR, 'L', size, 1, cells, a.n, pivots.data(), rhs, size);
    if (info != 0) return failure("Induct back substitution failed (%d)", static_cast<int>(info));
    for (int k = 0; k < size; ++k)
        if (!std::isfinite(x[k].real()) || !std::isfinite(x[k].imag()))
            return failure("Zero pivot at row %d of the induct system", k);
    return {};
}

InductStatus inductSolveSystem(const ComplexPacked& a, const std::vector<InductComplex>& b,
                               const InductSolveOptions& options, std::vector<InductComplex>& x,
                               int* iterations) {
    if (a.n < options.directBelow) {
        ComplexPacked factor;
        const InductStatus st = packedCholesky(a, factor);
        if (!st.ok) return st;
        x = b;
        packedCholeskySolve(factor, x);
        if (iterations != nullptr) *iterations = 0;
        return {};
    }
    return conjugateGradient(a, b, options, x, iterations);
}
