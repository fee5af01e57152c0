#pragma once

// Complex symmetric matrices of INDUCT, packed lower triangles, and their direct solvers. Every
// pass is solved directly: the iteration for complex symmetric systems took 0.7 steps per
// unknown with the best preconditioner (the tridiagonal one), four times the packed
// factorisation's time and seventeen times LAPACK's on an 811-unknown pass, and the packed
// matrix it works on is as large as the factor.

#include <complex>
#include <string>
#include <vector>

using InductComplex = std::complex<double>;

// Lower triangle row by row: cell (i, j), j <= i, at i(i+1)/2 + j.
struct ComplexPacked {
    int n = 0;
    std::vector<InductComplex> cells;

    ComplexPacked() = default;
    explicit ComplexPacked(int size) : n(size), cells(static_cast<size_t>(size) * (size + 1) / 2) {}
    static size_t index(int i, int j) {
        return i >= j ? static_cast<size_t>(i) * (i + 1) / 2 + j
                      : static_cast<size_t>(j) * (j + 1) / 2 + i;
    }
    InductComplex& at(int i, int j) { return cells[index(i, j)]; }
    const InductComplex& at(int i, int j) const { return cells[index(i, j)]; }
};

// Zeroed cells mapped from the system as they are first written: the pages of a full square
// that hold only its upper triangle, which nothing reads or writes, take no memory (a std::vector
// wrote all of them, 118 MB and a sixth of the time of a 2700-filament pass).
class LazyZeroCells {
public:
    LazyZeroCells() = default;
    explicit LazyZeroCells(size_t count);
    LazyZeroCells(const LazyZeroCells& other);
    LazyZeroCells& operator=(const LazyZeroCells& other);
    LazyZeroCells(LazyZeroCells&& other) noexcept { swap(other); }
    LazyZeroCells& operator=(LazyZeroCells&& other) noexcept;
    ~LazyZeroCells();
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    InductComplex* data() { return cells_; }
    const InductComplex* data() const { return cells_; }
    InductComplex& operator[](size_t at) { return cells_[at]; }
    const InductComplex& operator[](size_t at) const { return cells_[at]; }

private:
    InductComplex* cells_ = nullptr;
    size_t count_ = 0;
    void swap(LazyZeroCells& other) noexcept;
};

// The same lower triangle in full column-major storage, n by n: cell (i, j), j <= i, at i + j n.
// LAPACK's blocked factorisation works on it at the speed of matrix products and on every thread
// the run gives it; the upper triangle's whole pages are never mapped, so it takes little more
// than the packed triangle's room.
struct ComplexDense {
    int n = 0;
    LazyZeroCells cells;

    ComplexDense() = default;
    explicit ComplexDense(int size) : n(size), cells(static_cast<size_t>(size) * size) {}
    size_t index(int i, int j) const {
        return i >= j ? static_cast<size_t>(j) * n + i : static_cast<size_t>(i) * n + j;
    }
    InductComplex& at(int i, int j) { return cells[index(i, j)]; }
    const InductComplex& at(int i, int j) const { return cells[index(i, j)]; }
};

// Outcome of a factorisation or solve; `message` says what failed.
struct InductStatus {
    bool ok = true;
    std::string message;
};

// Complex Cholesky A = L L^T (unconjugated) in place of a copy; a zero pivot fails.
InductStatus packedCholesky(const ComplexPacked& a, ComplexPacked& factor);
// The same in place: the matrix becomes its factor.
InductStatus packedCholeskyInPlace(ComplexPacked& a);
// Solves L L^T x = b with a factor from packedCholesky.
void packedCholeskySolve(const ComplexPacked& factor, std::vector<InductComplex>& x);
// A^-1 = W^T W with W = L^-1.
InductStatus packedInverse(const ComplexPacked& a, ComplexPacked& inverse);

// Solves A x = b for the leading `size` rows of a dense matrix (its storage n may be larger) by
// LAPACK's symmetric indefinite factorisation, in place; x holds b on entry. A singular
// matrix fails.
InductStatus denseSymmetricSolve(ComplexDense& a, int size, std::vector<InductComplex>& x);
