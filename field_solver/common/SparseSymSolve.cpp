/*
 * Keeps one SparseCholesky alive between calls and steers it by phase number. Phase 0 must succeed
 * before phase 1 can solve; phase 2 drops the solver and its analysis count. The handle is shared
 * without a lock, so calls must not overlap.
 */
#include "SparseSymSolve.h"

#include "SparseCholesky.h"

#include <memory>

namespace {

std::unique_ptr<SparseCholesky>& handle() {
    static std::unique_ptr<SparseCholesky> solver;
    return solver;
}

}  // namespace

int sparseSymSolve(const SparseSystem* s, double* x, int phase) {
    auto& solver = handle();
    switch (phase) {
    case 0:
        if (s == nullptr) return 0;
        if (!solver) solver = std::make_unique<SparseCholesky>();
        // A failed analysis leaves no pattern behind, so the next phase 0 analyses again.
        if (!solver->samePattern(s->order, s->rowIndex, s->columns, s->nonZeros) &&
            !solver->analyse(s->order, s->rowIndex, s->columns, s->nonZeros))
            return 0;
        return solver->factorise(s->values) ? 1 : 0;
    case 1:
        if (s == nullptr || !solver) return 0;
        return solver->solve(s->rhs, s->rhsCount, x) ? 1 : 0;
    case 2:
        solver.reset();
        return 1;
    default:
        return 1;
    }
}

int sparseSymAnalysisCount() { return handle() ? handle()->analysisCount() : 0; }
