#pragma once

// Band solver of the 2-D FEM engine: root-free Cholesky (L D L^T) on a variable-band (profile)
// matrix, its substitution, and the reverse Cuthill-McKee numbering that keeps the band narrow.
//
// Profile storage: row i holds its diagonal at rowPtr[i] and A[i][i - d] at rowPtr[i] + d for
// d = 1 .. rowPtr[i + 1] - rowPtr[i] - 1.

#include <vector>

constexpr int kOrderingAlloc = -902;

// In place: D on the diagonal, the unit lower factor off it. 0, or -1 for a pivot that is
// negative ("Error in Posiveness!" on standard error) or at most 1e-20 in magnitude; the rows
// before it stay factorised.
int profileFactor(double* values, int n, const int* rowPtr);
// x (n values) becomes the solution of L D L^T y = x.
void profileSolve(double* x, int n, const int* rowPtr, const double* values);

// xadj: n + 1 one-based row starts; adjncy: one-based neighbours, a node not its own.
// order[i] = the node (from 0) that takes the new number i. 0 or kOrderingAlloc.
int rcmOrdering(const std::vector<int>& xadj, const std::vector<int>& adjncy,
                std::vector<int>& order);
