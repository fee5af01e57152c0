/*
 * Turns the R, L, G and C of one solved frequency into modal line data, and that data into the
 * 2n-port network of a line section. modalLineData builds Z and Y per metre, diagonalises their
 * product and derives Gamma and Zc. lineNetwork then takes this LineData and forms S from
 * travelling waves, or Y from hyperbolic functions with Z as its inverse. The remaining functions
 * reorder the ports and print one frequency as Touchstone data. Matrices are row-major vectors,
 * copied to DenseMatrix objects only for inversion and the eigen-solve, and a numerical failure is
 * reported as -1069.
 */
#include "ModalAnalysis.h"

#include "DenseMatrix.h"

#include <cmath>

namespace {

using Matrix = std::vector<Complex>;

constexpr double kTwoPi = 6.2831853071794;

Matrix multiply(const Matrix& a, const Matrix& b, int n) {
    Matrix p(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            // The i, k, j order walks b and p along their rows; p starts at zero, so the products
            // can simply be accumulated.
            const Complex x = a[i * n + k];
            for (int j = 0; j < n; ++j) p[i * n + j] += x * b[k * n + j];
        }
    return p;
}

// The caller owns the returned matrix and must release it with matFree.
ComplexMatrix* toDense(const Matrix& m, int n) {
    ComplexMatrix* d = cmatNew(n, n);
    for (int i = 0; i < n * n; ++i) d->data[i] = cMake(m[i].real(), m[i].imag());
    return d;
}

Matrix fromDense(const ComplexMatrix* d, int n) {
    Matrix m(static_cast<size_t>(n) * n);
    for (int i = 0; i < n * n; ++i) m[i] = Complex(d->data[i].re, d->data[i].im);
    return m;
}

bool invert(Matrix* m, int n) {
    ComplexMatrix* d = toDense(*m, n);
    const int info = cmatInvert(d);
    if (info == 0) *m = fromDense(d, n);
    matFree(d);
    if (info != 0) return false;
    // A near-singular matrix can pass the inversion and still hold infinities or NaN, so these
    // count as failure too. By then *m has been overwritten; it keeps its input only when
    // cmatInvert itself reports an error.
    for (const Complex& x : *m)
        if (!std::isfinite(x.real()) || !std::isfinite(x.imag())) return false;
    return true;
}

// Root with Re >= 0, and Im >= 0 when Re is 0: a lossless line whose eigenvalue carries -0 as
// imaginary part must still travel forward.
Complex forwardRoot(Complex x) {
    Complex r = std::sqrt(x);
    // For x = -4 - 0i the library root is -2i, a wave running backward; the flip makes it +2i.
    if (r.real() < 0 || (r.real() == 0 && r.imag() < 0)) r = -r;
    return r;
}

// T diag(d) T^-1
Matrix modalForm(const LineData& line, const Matrix& inverseT, const std::vector<Complex>& d) {
    const int n = line.n;
    Matrix scaled = line.T;
    // Scaling column k of T by d[k] gives T diag(d) without building the diagonal matrix.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) scaled[i * n + k] *= d[k];
    return multiply(scaled, inverseT, n);
}

Matrix identity(int n) {
    Matrix m(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i) m[i * n + i] = 1.0;
    return m;
}

}  // namespace

// Z and Y are filled before any step that can fail. ModalFileSet::addPoint relies on this: in mode
// 2 it prints them even when the return code is -1069.
int modalLineData(const RlgcResult& h, double f, bool conductancePerHz, LineData* out) {
    const int n = h.count;
    const double omega = f * kTwoPi;
    const double g = conductancePerHz ? f : 1.0;
    LineData& d = *out;
    d.n = n;
    d.Z.assign(static_cast<size_t>(n) * n, 0.0);
    d.Y.assign(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The factors turn stored units into SI per metre: ohm/cm times 100, nH/cm times
            // 1e-9/1e-2 = 1e-7, pF/cm times 1e-12/1e-2 = 1e-10. Averaging each entry with its
            // mirror makes Z and Y exactly symmetric, which the ABCD matrix in ModalFiles.cpp
            // depends on.
            d.Z[i * n + j] = Complex(100.0 * (h.R[i][j] + h.R[j][i]) / 2,
                                     1e-7 * omega * (h.L[i][j] + h.L[j][i]) / 2);
            d.Y[i * n + j] = Complex(100.0 * g * (h.G[i][j] + h.G[j][i]) / 2,
                                     1e-10 * omega * (h.C[i][j] + h.C[j][i]) / 2);
        }
    // A single conductor needs no eigen-solve: T is 1 and Gamma is the root of Z times Y. At 0 Hz
    // with G per hertz, Y is zero and Zc has no value, hence the -1069.
    if (n == 1) {
        d.T = {1.0};
        d.modal = {forwardRoot(d.Z[0] * d.Y[0])};
        d.Gamma = d.modal;
        if (d.Y[0] == 0.0) return -1069;
        d.Zc = {forwardRoot(d.Z[0] / d.Y[0])};
        return 0;
    }
    const Matrix product = multiply(d.Z, d.Y, n);
    ComplexMatrix* a = toDense(product, n);
    ComplexMatrix* values = cmatNew(n, n);
    ComplexMatrix* vectors = cmatNew(n, n);
    cmatZero(values);
    const int info = cmatEigen(a, values, vectors);
    d.T = fromDense(vectors, n);
    d.modal.assign(static_cast<size_t>(n), 0.0);
    for (int k = 0; k < n; ++k) {
        const ComplexScalar v = cmatGet(values, k, k);
        d.modal[k] = forwardRoot(Complex(v.re, v.im));
    }
    // The work matrices are released before info is tested, so the failure return does not leak
    // them.
    matFree(a);
    matFree(values);
    matFree(vectors);
    if (info != 0) return -1069;
    Matrix inverseT = d.T;
    if (!invert(&inverseT, n)) return -1069;
    d.Gamma = modalForm(d, inverseT, d.modal);
    std::vector<Complex> inverseModal(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        if (d.modal[k] == 0.0) return -1069;
        inverseModal[k] = 1.0 / d.modal[k];
    }
    // Since Gamma squared is Z Y, Zc equals Gamma^-1 Z. Using the inverse modal constants avoids
    // inverting Y, but a mode with a zero constant has no inverse and ends the call above.
    d.Zc = multiply(modalForm(d, inverseT, inverseModal), d.Z, n);
    return 0;
}

namespace {

// S from the travelling waves of the line. With Yc = Zc^-1, K+- = I +- z0 Yc and
// E = T exp(-Lambda l) T^-1, the incident and reflected port waves are
//   a = [[K+, K- E], [K- E, K+]] w,   b = [[K-, K+ E], [K+ E, K-]] w
// for w = (forward wave at the near end, backward wave at the far end). E stays bounded
// (Re gamma >= 0) and nothing divides by sinh(gamma l), so S keeps its digits at resonances
// where the admittance route loses them.
int scatteringFromWaves(const LineData& line, const Matrix& yc, const Matrix& inverseT,
                        double length, double z0, Matrix* s) {
    const int n = line.n;
    const int p = 2 * n;
    std::vector<Complex> decay(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) decay[k] = std::exp(-line.modal[k] * length);
    const Matrix e = modalForm(line, inverseT, decay);
    Matrix plus = identity(n), minus = identity(n);
    for (int i = 0; i < n * n; ++i) {
        plus[i] += z0 * yc[i];
        minus[i] -= z0 * yc[i];
    }
    const Matrix plusE = multiply(plus, e, n);
    const Matrix minusE = multiply(minus, e, n);
    Matrix incident(static_cast<size_t>(p) * p), reflected(static_cast<size_t>(p) * p);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int ij = i * n + j;
            incident[i * p + j] = incident[(i + n) * p + (j + n)] = plus[ij];
            incident[i * p + (j + n)] = incident[(i + n) * p + j] = minusE[ij];
            reflected[i * p + j] = reflected[(i + n) * p + (j + n)] = minus[ij];
            reflected[i * p + (j + n)] = reflected[(i + n) * p + j] = plusE[ij];
        }
    // With a = A w and b = B w, S is B A^-1, so the wave amplitudes w drop out. Check with one
    // conductor and z0 = Zc: K+ is 2 and K- is 0, so A is 2I, B holds 2E off its diagonal, and S
    // is [[0, E], [E, 0]], a matched line without reflection.
    if (!invert(&incident, p)) return -1069;
    *s = multiply(reflected, incident, p);
    return 0;
}

}  // namespace

int lineNetwork(const LineData& line, double length, int kind, double refImpedance,
                std::vector<Complex>* network) {
    const int n = line.n;
    const int p = 2 * n;
    Matrix& net = *network;
    net.assign(static_cast<size_t>(p) * p, 0.0);
    Matrix yc = line.Zc;
    if (!invert(&yc, n)) return -1069;
    Matrix inverseT = line.T;
    if (!invert(&inverseT, n)) return -1069;
    if (kind == kNetworkS)
        return scatteringFromWaves(line, yc, inverseT, length, refImpedance, &net);
    std::vector<Complex> coth(static_cast<size_t>(n)), csch(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const Complex gl = line.modal[k] * length;
        const Complex sh = std::sinh(gl);
        // Y and Z do not exist where sinh is zero, for example at length 0. The S route has
        // returned already and has no such restriction.
        if (sh == 0.0) return -1069;
        coth[k] = std::cosh(gl) / sh;
        csch[k] = 1.0 / sh;
    }
    // The section is alike from both ends, so Y has only two distinct blocks: Yc coth(Gamma l) on
    // the diagonal and -Yc csch(Gamma l) off it, with currents counted into the line at both ends.
    const Matrix a = multiply(yc, modalForm(line, inverseT, coth), n);
    const Matrix b = multiply(yc, modalForm(line, inverseT, csch), n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            net[i * p + j] = a[i * n + j];
            net[(i + n) * p + (j + n)] = a[i * n + j];
            net[i * p + (j + n)] = -b[i * n + j];
            net[(i + n) * p + j] = -b[i * n + j];
        }
    if (kind == kNetworkY) return 0;
    // Z is the inverse of the complete 2n x 2n admittance matrix, not of its blocks.
    if (kind == kNetworkZ) return invert(&net, p) ? 0 : -1069;
    return -1069;
}

// With 4 ports, 0, 1, 2, 3 go to 0, 2, 1, 3: conductor 0 takes the first pair and conductor 1 the
// second.
int interleavedPortIndex(int port, int ports) {
    const int n = ports / 2;
    return port < n ? 2 * port : 2 * (port - n) + 1;
}

void interleavePorts(std::vector<Complex>* network, int ports) {
    // The copy is needed because entries move within the same matrix and would otherwise be
    // overwritten before they are read.
    const Matrix source = *network;
    for (int i = 0; i < ports; ++i)
        for (int j = 0; j < ports; ++j)
            (*network)[interleavedPortIndex(i, ports) * ports + interleavedPortIndex(j, ports)] =
                source[i * ports + j];
}

void writeNetworkDataLine(FILE* out, const std::vector<Complex>& network, int ports, double f,
                          bool shiftOneHertzToDc) {
    // A point solved at 1 Hz can stand in for DC: it is then printed as frequency 0 with its
    // imaginary parts set to zero.
    const bool dc = shiftOneHertzToDc && std::fabs(f - 1) < 1e-9;
    std::fprintf(out, "%15.6g ", dc ? f - 1 : f);
    const auto entry = [&](int r, int c) {
        const Complex x = network[r * ports + c];
        std::fprintf(out, "%15.10e %15.10e ", x.real(), dc ? 0.0 : x.imag());
    };
    if (ports == 2) {
        entry(0, 0);
        entry(1, 0);
        entry(0, 1);
        entry(1, 1);
        std::fputs("\n", out);
        return;
    }
    for (int r = 0; r < ports; ++r)
        for (int c = 0; c < ports; ++c) {
            entry(r, c);
            const bool last = r == ports - 1 && c == ports - 1;
            // Rows wrap after four entries, so 6 ports print as 4 + 2. The last entry is left out
            // so that no indented empty line follows the group.
            if (!last && (c % 4 == 3 || c == ports - 1)) std::fprintf(out, "\n%17s", "");
        }
    std::fputs("\n", out);
}
