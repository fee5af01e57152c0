/*
 * Creates, changes and prints dense row-major matrices and supplies the complex arithmetic that
 * goes with them. Each matrix is a struct plus a separate data block, both from solveApiAlloc,
 * which ends the process on failure, so creators never return null. The hyperbolic functions build
 * on expSigned, whose exponent is limited while the file-wide switch gHyperbolicClamp is on;
 * setHyperbolicClamp sets it, and it stays set until changed. Element access does not check
 * indices, and the in-place transposes and cmatSymmetrize need square matrices.
 */
#include "DenseMatrix.h"

#include "MemoryBudget.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Numerical code of the solve API never continues without memory. The sizes follow the
// message.
[[noreturn]] void solveApiOutOfMemory(size_t bytes) {
    std::printf("\nERROR: ORLA Solve API: Cannot allocate memory\n");
    orlaNoteMemoryShortfall(static_cast<double>(bytes), orlaAvailableBytes());
    std::printf("%s\n", orlaMemorySizeText().c_str());
    std::fflush(stdout);
    std::exit(1);
}

void* solveApiAlloc(size_t bytes) {
    // malloc(0) may return null, which would be mistaken for lack of memory. Asking for one byte
    // lets a matrix with no elements be created normally.
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) solveApiOutOfMemory(bytes);
    return p;
}

bool gHyperbolicClamp = false;

// With the switch on, e^300 (about 1.9e130) is the largest magnitude, so even its square, needed
// in cDiv, fits a double. Without it, exponents above about 709 overflow to infinity.
double clampExponent(double x) {
    if (!gHyperbolicClamp) return x;
    return x < -300.0 ? -300.0 : (x > 300.0 ? 300.0 : x);
}

// e^(s * z) with the real exponent clamped when the switch is on.
ComplexScalar expSigned(ComplexScalar z, double s) {
    // Only the real part sets the magnitude and can overflow; the imaginary part is an angle and
    // passes unclamped.
    const double mag = std::exp(clampExponent(s * z.re));
    return cMake(mag * std::cos(s * z.im), mag * std::sin(s * z.im));
}

}  // namespace

// The elements are left uninitialised; call cmatZero or set every one before reading. The sizes
// are widened before multiplying, since 50000 x 50000 already exceeds a 32-bit int.
ComplexMatrix* cmatNew(int rows, int cols) {
    auto* m = static_cast<ComplexMatrix*>(solveApiAlloc(sizeof(ComplexMatrix)));
    m->rows = rows;
    m->cols = cols;
    m->data = static_cast<ComplexScalar*>(
        solveApiAlloc(static_cast<size_t>(rows) * static_cast<size_t>(cols) * sizeof(ComplexScalar)));
    return m;
}

RealMatrix* rmatNew(int rows, int cols) {
    auto* m = static_cast<RealMatrix*>(solveApiAlloc(sizeof(RealMatrix)));
    m->rows = rows;
    m->cols = cols;
    m->data = static_cast<double*>(
        solveApiAlloc(static_cast<size_t>(rows) * static_cast<size_t>(cols) * sizeof(double)));
    return m;
}

// Null is accepted. The data block goes first because its address is held in the struct.
void matFree(ComplexMatrix* m) {
    if (m == nullptr) return;
    std::free(m->data);
    std::free(m);
}

void matFree(RealMatrix* m) {
    if (m == nullptr) return;
    std::free(m->data);
    std::free(m);
}

ComplexScalar cmatGet(const ComplexMatrix* m, int r, int c) { return m->data[r * m->cols + c]; }
ComplexScalar* cmatElementPtr(ComplexMatrix* m, int r, int c) { return &m->data[r * m->cols + c]; }
void cmatSet(ComplexMatrix* m, int r, int c, double re, double im) {
    m->data[r * m->cols + c] = cMake(re, im);
}
double rmatGet(const RealMatrix* m, int r, int c) { return m->data[r * m->cols + c]; }
double* rmatElementPtr(RealMatrix* m, int r, int c) { return &m->data[r * m->cols + c]; }
void rmatSet(RealMatrix* m, int r, int c, double value) { m->data[r * m->cols + c] = value; }

// The size comes from dst alone, so src must hold at least as many elements, and the two blocks
// must not overlap.
void cmatCopy(ComplexMatrix* dst, const ComplexMatrix* src) {
    std::memcpy(dst->data, src->data,
                static_cast<size_t>(dst->rows) * static_cast<size_t>(dst->cols) *
                    sizeof(ComplexScalar));
}

void cmatZero(ComplexMatrix* m) {
    std::memset(m->data, 0,
                static_cast<size_t>(m->rows) * static_cast<size_t>(m->cols) * sizeof(ComplexScalar));
}

void cmatScale(ComplexMatrix* m, double x) {
    const int n = m->rows * m->cols;
    for (int i = 0; i < n; ++i) {
        m->data[i].re *= x;
        m->data[i].im *= x;
    }
}

// Replaces each off-diagonal pair by its plain mean, without conjugation: 1+2j and 3+4j both
// become 2+3j. The result is symmetric, not Hermitian.
void cmatSymmetrize(ComplexMatrix* m) {
    for (int i = 0; i < m->rows; ++i)
        for (int j = 0; j < i; ++j) {
            ComplexScalar* a = cmatElementPtr(m, i, j);
            ComplexScalar* b = cmatElementPtr(m, j, i);
            const ComplexScalar mean = cMake((a->re + b->re) / 2, (a->im + b->im) / 2);
            *a = mean;
            *b = mean;
        }
}

void cmatTranspose(ComplexMatrix* m) {
    // Starting at j = i + 1 visits each pair once; running over the full square would swap every
    // pair back.
    for (int i = 0; i < m->rows; ++i)
        for (int j = i + 1; j < m->cols; ++j) {
            ComplexScalar t = m->data[i * m->cols + j];
            m->data[i * m->cols + j] = m->data[j * m->cols + i];
            m->data[j * m->cols + i] = t;
        }
}

void rmatTranspose(RealMatrix* m) {
    for (int i = 0; i < m->rows; ++i)
        for (int j = i + 1; j < m->cols; ++j) {
            double t = m->data[i * m->cols + j];
            m->data[i * m->cols + j] = m->data[j * m->cols + i];
            m->data[j * m->cols + i] = t;
        }
}

// Applies fn to the diagonal in place and leaves the other elements alone; there must be at least
// as many columns as rows.
void cmatMapDiagonal(ComplexMatrix* m, ComplexScalar (*fn)(ComplexScalar)) {
    for (int i = 0; i < m->rows; ++i) m->data[i * m->cols + i] = fn(m->data[i * m->cols + i]);
}

void cmatPrint(FILE* out, const ComplexMatrix* m, const char* title) {
    std::fprintf(out, "%s matrix =\n", title);
    for (int r = 0; r < m->rows; ++r) {
        std::fprintf(out, "  ");
        for (int c = 0; c < m->cols; ++c) {
            const ComplexScalar v = cmatGet(m, r, c);
            // The sign is always printed and zeros pad to 16 characters, so 1.5-2j appears as
            // +01.50000000e+00-02.00000000e+00j and the columns line up.
            std::fprintf(out, "%0+16.8e%0+16.8ej  ", v.re, v.im);
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "\n");
}

void rmatPrint(FILE* out, const RealMatrix* m, const char* title) {
    std::fprintf(out, "%s matrix =\n", title);
    for (int r = 0; r < m->rows; ++r) {
        std::fprintf(out, "  ");
        for (int c = 0; c < m->cols; ++c) std::fprintf(out, "%0+16.8e  ", rmatGet(m, r, c));
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "\n");
}

ComplexScalar cAdd(ComplexScalar a, ComplexScalar b) { return cMake(a.re + b.re, a.im + b.im); }
ComplexScalar cSub(ComplexScalar a, ComplexScalar b) { return cMake(a.re - b.re, a.im - b.im); }
ComplexScalar cMul(ComplexScalar a, ComplexScalar b) {
    return cMake(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re);
}
// Multiplies by the conjugate of b and divides by |b|^2: (1+2j)/(3+4j) has d = 25 and gives
// 0.44+0.08j. A zero divisor is not caught and gives non-finite parts.
ComplexScalar cDiv(ComplexScalar a, ComplexScalar b) {
    const double d = b.re * b.re + b.im * b.im;
    return cMake((a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d);
}
ComplexScalar cConj(ComplexScalar a) { return cMake(a.re, -a.im); }
ComplexScalar cMake(double re, double im) { return ComplexScalar{re, im}; }
ComplexScalar cRecip(ComplexScalar a) {
    const double d = a.re * a.re + a.im * a.im;
    return cMake(a.re / d, -a.im / d);
}

// Principal root by polar form: the power 0.25 acts on the squared modulus, and the angle is
// halved. For 3+4j, 25^0.25 is about 2.236 and the result 2+1j.
ComplexScalar cSqrt(ComplexScalar a) {
    const double modulus = std::pow(a.re * a.re + a.im * a.im, 0.25);
    const double angle = std::atan2(a.im, a.re) / 2;
    ComplexScalar r = cMake(modulus * std::cos(angle), modulus * std::sin(angle));
    // Negating both parts gives the other root, which keeps the real part from being negative.
    if (r.re < 0) r = cMake(-r.re, -r.im);
    return r;
}

ComplexScalar cCosh(ComplexScalar z) {
    const ComplexScalar s = cAdd(expSigned(z, 1), expSigned(z, -1));
    return cMake(s.re / 2, s.im / 2);
}

ComplexScalar cSinh(ComplexScalar z) {
    const ComplexScalar s = cSub(expSigned(z, 1), expSigned(z, -1));
    return cMake(s.re / 2, s.im / 2);
}

// With the clamp on, a large real part such as 1000 gives a quotient of about 1; unclamped, both
// terms would be infinite and the quotient NaN.
ComplexScalar cCoth(ComplexScalar z) { return cDiv(cCosh(z), cSinh(z)); }

// Unclamped on purpose: the clamp applies to cosh, sinh and coth only.
ComplexScalar cCsch(ComplexScalar z) {
    // cSinh reads the switch through expSigned, so it is turned off around the call and then put
    // back to the caller's setting.
    const bool saved = gHyperbolicClamp;
    gHyperbolicClamp = false;
    const ComplexScalar s = cSinh(z);
    gHyperbolicClamp = saved;
    return cDiv(cMake(1, 0), s);
}

void setHyperbolicClamp(int flag) { gHyperbolicClamp = flag != 0; }

// Angle of a/b folded into -pi/2..pi/2 without dividing, so b = 0 is allowed: (1, 0) gives pi/2.
// For (1, -1), atan2 gives 3pi/4 and the result is -pi/4; for (-1, -1) it is +pi/4.
double atanHalfPlane(double a, double b) {
    const double pi = 3.141592653589793;
    const double c = std::atan2(a, b);
    if (c < -1.5707963267948966) return std::fabs(c + pi);
    if (c > 1.5707963267948966) return -std::fabs(pi - c);
    return a < 0 ? -std::fabs(c) : std::fabs(c);
}
