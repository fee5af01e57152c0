/*
 * Turns the caller's 1-based upper triangle into a CHOLMOD matrix and takes it through three
 * stages: analyse stores the pattern and orders it, factorise fills in values and computes the
 * numeric factor, solve applies that factor to right-hand sides. Each stage returns false unless
 * the one before it has succeeded. The matrix, the factor and the workspace in common_ belong to
 * the object and serve all three stages, so calls on one object must not overlap.
 */
#include "SparseCholesky.h"

#include <suitesparse/cholmod.h>

#include <cstring>

SparseCholesky::SparseCholesky(Kind kind) : common_(new cholmod_common) {
    cholmod_start(common_);
    common_->print = 0;
    common_->error_handler = nullptr;
    // Supernodal factors are always LL', so a matrix that is not positive definite is caught;
    // the simplicial LDL' is checked for positive pivots after each factorisation.
    common_->supernodal = kind == Kind::Supernodal ? CHOLMOD_SUPERNODAL : CHOLMOD_SIMPLICIAL;
}

// The factor and matrix are freed through common_, so they must go before cholmod_finish, and the
// struct itself last.
SparseCholesky::~SparseCholesky() {
    releaseFactor();
    cholmod_finish(common_);
    delete common_;
}

void SparseCholesky::releaseFactor() {
    if (factor_ != nullptr) {
        cholmod_free_factor(&factor_, common_);
        factor_ = nullptr;
    }
    if (matrix_ != nullptr) {
        cholmod_free_sparse(&matrix_, common_);
        matrix_ = nullptr;
    }
    factored_ = false;
}

// An estimate from the entry count that cholmod_analyze leaves in common_: 1000 rows with 50000
// entries in L give 50000 * 12 + 16 * 1000 = 616000 bytes.
double SparseCholesky::factorBytes() const {
    if (factor_ == nullptr) return 0.0;
    // Values and row indices of L, plus the column pointers and counts.
    return common_->lnz * (sizeof(double) + sizeof(int)) + 4.0 * sizeof(int) * n_;
}

bool SparseCholesky::samePattern(int n, const int* rowIndex, const int* columns,
                                 int nonZeros) const {
    // Sizes are compared first so that the memcmp calls stay inside the stored arrays.
    if (matrix_ == nullptr || n != n_ || nonZeros != static_cast<int>(columns_.size()))
        return false;
    return std::memcmp(rowIndex, rowIndex_.data(), sizeof(int) * static_cast<size_t>(n + 1)) == 0 &&
           std::memcmp(columns, columns_.data(), sizeof(int) * static_cast<size_t>(nonZeros)) == 0;
}

// The old factor goes before the input is checked, so after a false return samePattern is false
// too and factorise refuses.
bool SparseCholesky::analyse(int n, const int* rowIndex, const int* columns, int nonZeros) {
    releaseFactor();
    if (n <= 0 || nonZeros <= 0 || rowIndex == nullptr || columns == nullptr) return false;
    // For a full 2 x 2 matrix rowIndex is {1, 3, 4} and columns {1, 2, 2}: it starts at 1, and 4 -
    // 1 = 3 entries.
    if (rowIndex[0] != 1 || rowIndex[n] - 1 != nonZeros) return false;
    for (int k = 0; k < nonZeros; ++k)
        if (columns[k] < 1 || columns[k] > n) return false;
    n_ = n;
    rowIndex_.assign(rowIndex, rowIndex + n + 1);
    columns_.assign(columns, columns + nonZeros);
    // The upper triangle by rows is the lower triangle by columns (stype -1).
    cholmod_sparse* a =
        cholmod_allocate_sparse(static_cast<size_t>(n), static_cast<size_t>(n),
                                static_cast<size_t>(nonZeros), 1, 1, -1, CHOLMOD_REAL, common_);
    if (a == nullptr) return false;
    auto* p = static_cast<int*>(a->p);
    auto* i = static_cast<int*>(a->i);
    for (int r = 0; r <= n; ++r) p[r] = rowIndex[r] - 1;
    // The matrix is declared sorted and packed, so each row's columns must arrive in ascending
    // order.
    for (int k = 0; k < nonZeros; ++k) i[k] = columns[k] - 1;
    std::memset(a->x, 0, sizeof(double) * static_cast<size_t>(nonZeros));
    // Stored before the analysis so that releaseFactor also frees it when that fails.
    matrix_ = a;
    cholmod_factor* f = cholmod_analyze(a, common_);
    if (f == nullptr) {
        releaseFactor();
        return false;
    }
    factor_ = f;
    ++analysisCount_;
    return true;
}

bool SparseCholesky::factorise(const double* values) {
    if (factor_ == nullptr || values == nullptr) return false;
    auto* a = matrix_;
    // The entries kept their order in analyse, so values must follow the same order as its
    // columns.
    std::memcpy(a->x, values, sizeof(double) * columns_.size());
    // Cleared first: if this factorisation fails, solve must not use what is left of the factor.
    factored_ = false;
    if (!cholmod_factorize(a, factor_, common_)) return false;
    // A matrix that is not positive definite is a failed status, never silent garbage.
    if (common_->status != CHOLMOD_OK || factor_->minor < static_cast<size_t>(n_)) return false;
    if (!factor_->is_super && !factor_->is_ll) {
        // LDL': D sits on the diagonal of L, first in each column.
        const auto* p = static_cast<const int*>(factor_->p);
        const auto* x = static_cast<const double*>(factor_->x);
        // Written as a negated comparison so that a NaN pivot fails as well.
        for (int j = 0; j < n_; ++j)
            if (!(x[p[j]] > 0.0)) return false;
    }
    factored_ = true;
    return true;
}

// Both arrays hold rhsCount columns of n_ values, one after another. rhs is copied before x is
// written, so they may be the same array, and x stays untouched on failure.
bool SparseCholesky::solve(const double* rhs, int rhsCount, double* x) {
    if (!factored_ || rhs == nullptr || x == nullptr || rhsCount <= 0) return false;
    cholmod_dense* b =
        cholmod_allocate_dense(static_cast<size_t>(n_), static_cast<size_t>(rhsCount),
                               static_cast<size_t>(n_), CHOLMOD_REAL, common_);
    if (b == nullptr) return false;
    const size_t count = static_cast<size_t>(n_) * static_cast<size_t>(rhsCount);
    std::memcpy(b->x, rhs, sizeof(double) * count);
    cholmod_dense* solution = cholmod_solve(CHOLMOD_A, factor_, b, common_);
    cholmod_free_dense(&b, common_);
    if (solution == nullptr) return false;
    std::memcpy(x, solution->x, sizeof(double) * count);
    cholmod_free_dense(&solution, common_);
    return true;
}
