#pragma once

#include <cstdio>

// Dense row-major matrices and the complex scalar arithmetic of the field solver.
// A matrix belongs to whoever created it and is freed with matFree.

struct ComplexScalar {
    double re;
    double im;
};

struct ComplexMatrix {
    int rows;
    int cols;
    ComplexScalar* data;  // element (r, c) at r * cols + c
};

struct RealMatrix {
    int rows;
    int cols;
    double* data;
};

ComplexMatrix* cmatNew(int rows, int cols);
RealMatrix* rmatNew(int rows, int cols);
void matFree(ComplexMatrix* m);
void matFree(RealMatrix* m);

ComplexScalar cmatGet(const ComplexMatrix* m, int r, int c);
ComplexScalar* cmatElementPtr(ComplexMatrix* m, int r, int c);
void cmatSet(ComplexMatrix* m, int r, int c, double re, double im);
double rmatGet(const RealMatrix* m, int r, int c);
double* rmatElementPtr(RealMatrix* m, int r, int c);
void rmatSet(RealMatrix* m, int r, int c, double value);

void cmatCopy(ComplexMatrix* dst, const ComplexMatrix* src);
void cmatZero(ComplexMatrix* m);
void cmatScale(ComplexMatrix* m, double x);
void cmatSymmetrize(ComplexMatrix* m);
void cmatTranspose(ComplexMatrix* m);
void rmatTranspose(RealMatrix* m);
void cmatMapDiagonal(ComplexMatrix* m, ComplexScalar (*fn)(ComplexScalar));
void cmatPrint(FILE* out, const ComplexMatrix* m, const char* title);
void rmatPrint(FILE* out, const RealMatrix* m, const char* title);

ComplexScalar cAdd(ComplexScalar a, ComplexScalar b);
ComplexScalar cSub(ComplexScalar a, ComplexScalar b);
ComplexScalar cMul(ComplexScalar a, ComplexScalar b);
ComplexScalar cDiv(ComplexScalar a, ComplexScalar b);
ComplexScalar cConj(ComplexScalar a);
ComplexScalar cMake(double re, double im);
ComplexScalar cRecip(ComplexScalar a);
ComplexScalar cSqrt(ComplexScalar a);
ComplexScalar cCosh(ComplexScalar z);
ComplexScalar cSinh(ComplexScalar z);
ComplexScalar cCoth(ComplexScalar z);
ComplexScalar cCsch(ComplexScalar z);
void setHyperbolicClamp(int flag);
double atanHalfPlane(double a, double b);

// The math library maps a work buffer for the calling thread at its first blocked routine and,
// when an address-space limit leaves no room for it, retries for ever. Maps it while it fits:
// 0, or -1002 with the sizes said on standard error and noted for the run's memory message.
int mathLibraryReady();
// Math-library wrappers (square n x n unless said). Return the library's info value, or -1002
// when the library's work buffer cannot be mapped (cmatEigen, cmatInvert, rmatSymInvert).
void cmatMultiply(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* p);
void cmatSymMultiply(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* p);
int cmatEigen(ComplexMatrix* a, ComplexMatrix* values, ComplexMatrix* vectors);
int cmatInvert(ComplexMatrix* a);
int rmatSymInvert(RealMatrix* a, int mirror);
