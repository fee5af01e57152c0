#pragma once

// The two dense solvers of the boundary-element system. Matrices are row-major n x n.
// Both return 0, or a negative CUBE status when the solve cannot give a finite answer.

#include <cstddef>

// Status codes of the CUBE engine (0 is success).
enum CubeStatus {
    kCubeOk = 0,
    kCubeZeroPivot = -2,    // singular system in the direct elimination
    kCubeNonFinite = -3,    // a solve or a pass produced NaN or infinity
    kCubeTooLarge = -4,     // a matrix size overflows or cannot be allocated
    kCubeNoConductor = -5,  // no conductor left inside the window
};

// Text for a status, for the session's message buffer.
const char* cubeStatusText(int status);

// Gauss-Jordan elimination with partial pivoting. a and b are overwritten; x receives the
// solution. kCubeZeroPivot when a column has no nonzero pivot, kCubeNonFinite on NaN/inf.
int gaussJordanSolve(double* a, double* b, double* x, int n);

// Right-preconditioned restart-free GMRES on A P y = b, x = P y. p may be null (no
// preconditioner). x holds the start value on entry (in the preconditioned space). Stops when
// the residual falls below tol |b| and the largest relative change of the iterate below tol,
// or after kmax steps. Iterations used go to *iterations when it is not null.
int gmresSolve(const double* a, const double* p, const double* b, double* x, int n, int kmax,
               double tol, int* iterations = nullptr);

// Bytes of `count` n x n double matrices, or 0 when the size overflows size_t.
size_t cubeMatrixBytes(int n, int count);
