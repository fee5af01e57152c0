/*
 * Solves the complex symmetric systems of INDUCT and holds zero-filled cell storage taken straight
 * from the system. The packed road factors a lower triangle as L L^T, and its solve and inverse
 * both work from that factor, so a factorisation has to succeed first. The dense road hands the
 * lower triangle to LAPACK's pivoted symmetric routines and solves in one call. Nothing is
 * conjugated on either road: the matrices are symmetric, not Hermitian. Failures come back as a
 * status with a message.
 */
#include "InductMatrix.h"

#include "InductKernel.h"

// Has to stand before lapacke.h, whose prototypes otherwise use the header's own complex type.
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include <sys/mman.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Judges a diagonal entry after its root is taken; NaN, infinity and exact zero fail, while a
// negative or complex value passes.
bool usablePivot(InductComplex p) {
    return std::isfinite(p.real()) && std::isfinite(p.imag()) && std::abs(p) > 0;
}

InductStatus failure(const char* format, int at) {
    char text[160];
    std::snprintf(text, sizeof text, format, at);
    return {false, text};
}

}  // namespace

// Anonymous pages read as zero and take memory only once touched, so cells nobody writes cost
// address space alone.
LazyZeroCells::LazyZeroCells(size_t count) {
    if (count == 0) return;
    void* at = mmap(nullptr, count * sizeof(InductComplex), PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    // A huge page would span the columns' lower parts and map the upper triangle with them.
    madvise(at, count * sizeof(InductComplex), MADV_NOHUGEPAGE);
    cells_ = static_cast<InductComplex*>(at);
    count_ = count;
}

// The copy writes every cell, so all its pages become resident, those of an untouched upper
// triangle included.
LazyZeroCells::LazyZeroCells(const LazyZeroCells& other) : LazyZeroCells(other.count_) {
    if (count_ > 0) std::memcpy(cells_, other.cells_, count_ * sizeof(InductComplex));
}

LazyZeroCells& LazyZeroCells::operator=(const LazyZeroCells& other) {
    if (this != &other) {
        // Copied before the swap: if the mapping throws, this object keeps its old cells.
        LazyZeroCells copy(other);
        swap(copy);
    }
    return *this;
}

LazyZeroCells& LazyZeroCells::operator=(LazyZeroCells&& other) noexcept {
    // The old mapping ends up in `gone` and is unmapped on return.
    LazyZeroCells gone(std::move(other));
    swap(gone);
    return *this;
}

LazyZeroCells::~LazyZeroCells() {
    if (cells_ != nullptr) munmap(cells_, count_ * sizeof(InductComplex));
}

void LazyZeroCells::swap(LazyZeroCells& other) noexcept {
    std::swap(cells_, other.cells_);
    std::swap(count_, other.count_);
}

InductStatus packedCholesky(const ComplexPacked& a, ComplexPacked& factor) {
    factor = a;
    return packedCholeskyInPlace(factor);
}

// Works row by row over the lower triangle, replacing each entry by its factor entry, since later
// rows read only finished ones. After a failure the cells are part factor, part input.
InductStatus packedCholeskyInPlace(ComplexPacked& factor) {
    const int n = factor.n;
    for (int i = 0; i < n; ++i) {
        InductComplex* rowI = &factor.cells[ComplexPacked::index(i, 0)];
        for (int j = 0; j <= i; ++j) {
            const InductComplex* rowJ = &factor.cells[ComplexPacked::index(j, 0)];
            InductComplex s = rowI[j];
            // In real arithmetic: a product of std::complex also checks its result for NaN,
            // which doubled the time of this loop, the factorisation's whole work.
            // Two sums, of the even and the odd terms: one chain of dependent subtractions
            // held the loop at their latency, and its speed at the mercy of where the code lay.
            double sr = s.real(), si = s.imag(), tr = 0, ti = 0;
            // For j = 5 the loop takes k = 0..3 in two steps and the tail below takes k = 4; for j
            // = 4 there is no tail.
            int k = 0;
            for (; k + 1 < j; k += 2) {
                const double ar = rowI[k].real(), ai = rowI[k].imag();
                const double br = rowJ[k].real(), bi = rowJ[k].imag();
                sr -= ar * br - ai * bi;
                si -= ar * bi + ai * br;
                const double cr = rowI[k + 1].real(), ci = rowI[k + 1].imag();
                const double dr = rowJ[k + 1].real(), di = rowJ[k + 1].imag();
                tr -= cr * dr - ci * di;
                ti -= cr * di + ci * dr;
            }
            if (k < j) {
                const double ar = rowI[k].real(), ai = rowI[k].imag();
                const double br = rowJ[k].real(), bi = rowJ[k].imag();
                sr -= ar * br - ai * bi;
                si -= ar * bi + ai * br;
            }
            // `tr` and `ti` start at zero and already carry the minus sign, so they are added.
            s = InductComplex(sr + tr, si + ti);
            if (j == i) {
                rowI[i] = inductSqrt(s);
                if (!usablePivot(rowI[i]))
                    return failure("Zero pivot at row %d of the induct system", i);
            } else {
                // The divisor is row j's root, already checked to be finite and nonzero.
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
    // Back substitution with L^T: only the lower triangle is stored, so row i of L^T is read as
    // column i of L.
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
    // The inverse is W^T W, its sum starting at k = i because W is zero above its diagonal. With L
    // = [2 0; 1 3], W is [1/2 0; -1/6 1/3] and the first entry is 1/4 + 1/36 = 10/36.
    inverse = ComplexPacked(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            InductComplex s = 0;
            for (int k = i; k < n; ++k) s += w.at(k, i) * w.at(k, j);
            inverse.at(i, j) = s;
        }
    return {};
}

// Solves the leading `size` rows and columns, with a.n as the column stride. The factor overwrites
// the lower triangle of `a`, and the solution overwrites `x`.
InductStatus denseSymmetricSolve(ComplexDense& a, int size, std::vector<InductComplex>& x) {
    if (size <= 0) return {};
    auto* cells = reinterpret_cast<lapack_complex_double*>(a.cells.data());
    auto* rhs = reinterpret_cast<lapack_complex_double*>(x.data());
    std::vector<lapack_int> pivots(static_cast<size_t>(size));
    lapack_complex_double query;
    // A work length of -1 only asks for the best workspace size, returned in the real part of
    // `query`.
    lapack_int info =
        LAPACKE_zsytrf_work(LAPACK_COL_MAJOR, 'L', size, cells, a.n, pivots.data(), &query, -1);
    if (info != 0) return failure("Induct factorisation failed (%d)", static_cast<int>(info));
    std::vector<lapack_complex_double> work(static_cast<size_t>(std::max(1.0, query.real())));
    info = LAPACKE_zsytrf_work(LAPACK_COL_MAJOR, 'L', size, cells, a.n, pivots.data(), work.data(),
                               static_cast<lapack_int>(work.size()));
    // LAPACK counts rows from 1, the message from 0.
    if (info > 0) return failure("Zero pivot at row %d of the induct system", info - 1);
    if (info < 0) return failure("Induct factorisation failed (%d)", static_cast<int>(info));
    info =
        LAPACKE_zsytrs_work(LAPACK_COL_MAJOR, 'L', size, 1, cells, a.n, pivots.data(), rhs, size);
    if (info != 0) return failure("Induct back substitution failed (%d)", static_cast<int>(info));
    // A tiny but nonzero pivot passes the factorisation and can still overflow the solution.
    for (int k = 0; k < size; ++k)
        if (!std::isfinite(x[k].real()) || !std::isfinite(x[k].imag()))
            return failure("Zero pivot at row %d of the induct system", k);
    return {};
}

