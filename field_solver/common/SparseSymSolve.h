#pragma once

// Sparse symmetric positive definite solve with one process-wide solver handle.
// Arrays: upper triangle in compressed rows, 1-based (rowIndex has order + 1 entries).
struct SparseSystem {
    int order;
    int rhsCount;
    int nonZeros;
    int* rowIndex;
    int* columns;
    double* values;
    double* rhs;  // rhsCount columns of order values
};

// Phase 0: analyse (skipped when the handle already holds the same pattern) and factorise;
// phase 1: solve into x; phase 2: delete the handle. 1 on success, 0 at the first failure;
// other phases do nothing and return 1.
int sparseSymSolve(const SparseSystem* system, double* x, int phase);
// Symbolic analyses done by the live handle (0 when there is none).
int sparseSymAnalysisCount();
