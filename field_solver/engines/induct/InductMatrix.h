#pragma once

// Complex symmetric matrices of INDUCT, packed lower triangles, and their solvers.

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

// The same lower triangle in full column-major storage, n by n: cell (i, j), j <= i, at i + j n.
// Twice the room of the packed triangle, but LAPACK's blocked factorisation works on it at the
// speed of matrix products and on every thread the run gives it.
struct ComplexDense {
    int n = 0;
    std::vector<InductComplex> cells;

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

enum InductPreconditioner { kPrecondNone = 0, kPrecondDiagonal = 1, kPrecondSparse = 2 };

struct InductSolveOptions {
    double residError = 0.001;
    int preconditioner = kPrecondSparse;
    int directBelow = 300;  // mesh sizes below this are solved directly
    // Diagonal of the chain-transformed branch impedances (sparse preconditioner): the main
    // diagonal and the sub-diagonal of the tridiagonal matrix.
    std::vector<InductComplex> triDiagonal, triLower;
    // The solution component x[watch] - x[watchMinus] (watchMinus -1: x[watch] alone) whose
    // real part must meet residError as well, not only its magnitude: the iteration goes on
    // past residError until the residual is that far below the real part's share of it, while
    // its steps last (-1: no such component).
    int watch = -1, watchMinus = -1;
};

// Solves A x = b: directly below options.directBelow, else by conjugate gradients for complex
// symmetric matrices. Zero pivots and unconverged iterations fail.
InductStatus inductSolveSystem(const ComplexPacked& a, const std::vector<InductComplex>& b,
                               const InductSolveOptions& options, std::vector<InductComplex>& x,
                               int* iterations = nullptr);
