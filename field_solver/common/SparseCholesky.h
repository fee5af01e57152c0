#pragma once

// Direct solver for a symmetric positive definite matrix given by its upper triangle in
// compressed rows with 1-based indices. Split in analyse, factorise and solve so that one
// symbolic analysis serves every factorisation of a sweep with the same pattern.

#include <vector>

struct cholmod_common_struct;
struct cholmod_sparse_struct;
struct cholmod_factor_struct;

class SparseCholesky {
public:
    // Supernodal: dense blocks through BLAS, for fill-heavy (3-D or dense-ish) patterns.
    // Simplicial: column by column without BLAS or threads; on the sparse, low-fill factors of
    // two-dimensional meshes it is many times faster than the many tiny supernodal BLAS calls.
    enum class Kind { Supernodal, Simplicial };
    explicit SparseCholesky(Kind kind = Kind::Supernodal);
    ~SparseCholesky();
    SparseCholesky(const SparseCholesky&) = delete;
    SparseCholesky& operator=(const SparseCholesky&) = delete;

    bool analyse(int n, const int* rowIndex, const int* columns, int nonZeros);
    bool factorise(const double* values);
    bool solve(const double* rhs, int rhsCount, double* x);

    // Bytes of the numeric factor, known from the analysis (0 before it).
    double factorBytes() const;

    bool samePattern(int n, const int* rowIndex, const int* columns, int nonZeros) const;
    int analysisCount() const { return analysisCount_; }

private:
    void releaseFactor();

    cholmod_common_struct* common_;
    cholmod_sparse_struct* matrix_ = nullptr;
    cholmod_factor_struct* factor_ = nullptr;
    std::vector<int> rowIndex_;
    std::vector<int> columns_;
    int n_ = 0;
    int analysisCount_ = 0;
    bool factored_ = false;
};
