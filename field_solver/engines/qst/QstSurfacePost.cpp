// From the inverted boundary-element system to the impedance matrix of the polygons: each
// polygon driven by a unit source in its current row, the impedance from the surface power of
// the resulting fields.
#include "DenseMatrix.h"
#include "GcModels.h"
#include "QstSurface.h"
#include "QstTrace.h"
#include "outputs/OutputTarget.h"

#include <cmath>
#include <memory>

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// Lets the early return below free whichever of the two matrices was allocated.
struct MatrixFree {
    void operator()(ComplexMatrix* m) const { matFree(m); }
};
using MatrixPtr = std::unique_ptr<ComplexMatrix, MatrixFree>;

struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

Complex at(const ComplexMatrix* m, int r, int c) {
    const ComplexScalar v = cmatGet(m, r, c);
    return {v.re, v.im};
}

void dumpMatrix(const char* fileName, const ComplexMatrix* m, const char* name) {
    const std::string path = qstTraceFilePath(fileName);
    std::unique_ptr<FILE, FileClose> out(outputs::OpenFileInPlace(path));
    if (!out) return;
    // The trailing percent sign turns whatever cmatPrint writes first, up to its line end, into a
    // Matlab comment.
    std::fprintf(out.get(), "%s = [\n%%", name);
    cmatPrint(out.get(), m, name);
    std::fprintf(out.get(), "];\n");
}

// Tags count from 1, so tag 1 reads records[0] and tag gc.count the last record. Tag 0, a tag
// beyond the count or absent records give the neutral weight 1.
double panelWeight(const QstPanel& p, double f, const QstGcWeights& gc) {
    if (gc.locationAware <= 0 || p.tag <= 0 || p.tag > gc.count || gc.records == nullptr) return 1;
    return gcModelFactor(f, gc.records[p.tag - 1], gc.fmax);
}

// Surface power of one excitation row of x.
Complex surfaceSum(const ComplexMatrix* x, int row, const QstPanelSet& set,
                   const std::vector<double>& weights, double omegaMu, bool traced) {
    double re = 0, im = 0;
    for (int j = 0; j < set.polygonCount(); ++j) {
        const double s = set.conductivity[static_cast<size_t>(j)];
        const Complex a = at(x, row, qstRowB(set, j));
        Complex current = 0;
        // Polygon j owns the panels from offsets[j] up to but not including offsets[j + 1]: with
        // offsets 0, 4, 8 polygon 1 owns 4 to 7.
        for (int e = set.offsets[static_cast<size_t>(j)];
             e < set.offsets[static_cast<size_t>(j) + 1]; ++e) {
            const Complex phi = at(x, row, qstRowA(set, e)), psi = at(x, row, qstRowC(set, e));
            const double w = weights[static_cast<size_t>(e)];
            // Both fields carry the factor omegaMu * s from the fill, so dividing by s * s cancels
            // the conductivity and leaves omegaMu squared, of which the caller divides out one.
            // The current adds phi up without a length, so phi is a panel total and the
            // polygon-wide a multiplies it directly.
            re += (psi * std::conj(phi)).imag() * w / (s * s * set.panels[e].length);
            im -= (a * std::conj(phi)).real() * w / (s * s);
            current += std::conj(phi);
            if (traced) qstTrace("Adding to current sum = %g+%gi\n", phi.real(), phi.imag());
        }
        if (traced) {
            qstTrace("Current sum %g+%gi omegaMu=%g sigma=%g\n", current.real(), current.imag(),
                     omegaMu, s);
            // The fill scaled phi by -j omegaMu s and the conjugate carries +j, so this division
            // gives back the conjugate sum of the inverse's own entries.
            const Complex i = current / (Complex(0, 1) * s * omegaMu);
            qstTrace("%d-%d current=%g+%gi\n", row, j, i.real(), i.imag());
        }
    }
    return {re, im};
}

}  // namespace

// Returns 0 and hands *zpOut to the caller, who must release it with matFree; on -1002 *zpOut is
// left untouched. f must not be zero, because the surface sums are divided by omegaMu.
int qstPostProcess(const ComplexMatrix* minv, const QstPanelSet& set, double f,
                   const QstGcWeights& gc, ComplexMatrix** zpOut) {
    const int level = qstTraceLevel();
    const int P = set.polygonCount(), N = set.unknowns();
    // 4e-7 pi is the vacuum permeability; 1 GHz gives about 7896.
    const double omegaMu = 2 * kPi * f * 4e-7 * kPi;
    // Row P of x is scratch for the difference of two excitations. Rows 0 to P - 1 must stay
    // intact, since the pair loop reads them again.
    MatrixPtr x(cmatNew(P + 1, N)), zp(cmatNew(P, P));
    if (!x || !zp) return -1002;
    // The unknowns are fields of the vector potential, which is continuous across the
    // outlines; each becomes the current density of its own conductor through that conductor's
    // conductivity. The excited polygon's conductivity in its place weighed every other
    // polygon's loss by the square of the two conductivities' ratio: a copper strip over a
    // plane of 1e7 S/m came out 58 times its R.
    std::vector<double> owner(static_cast<size_t>(N));
    for (int j = 0; j < P; ++j) {
        const double sigma = set.conductivity[static_cast<size_t>(j)];
        owner[static_cast<size_t>(qstRowB(set, j))] = sigma;
        for (int e = set.offsets[static_cast<size_t>(j)];
             e < set.offsets[static_cast<size_t>(j) + 1]; ++e) {
            owner[static_cast<size_t>(qstRowA(set, e))] = sigma;
            owner[static_cast<size_t>(qstRowC(set, e))] = sigma;
        }
    }
    for (int k = 0; k < P; ++k)
        for (int l = 0; l < N; ++l) {
            // Column qstRowB(set, k) of the inverse answers a unit source in polygon k's row and
            // is stored as row k of x. The scale follows the unknown l, not the source k.
            const Complex v = Complex(0, -omegaMu * owner[static_cast<size_t>(l)]) *
                              at(minv, l, qstRowB(set, k));
            cmatSet(x.get(), k, l, v.real(), v.imag());
        }
    if (level >= 4) {
        dumpMatrix("getMInv.m", minv, "Minv");
        dumpMatrix("getR.m", x.get(), "R");
    }
    std::vector<double> weights(static_cast<size_t>(set.panelCount()));
    for (int e = 0; e < set.panelCount(); ++e)
        weights[static_cast<size_t>(e)] = panelWeight(set.panels[static_cast<size_t>(e)], f, gc);

    // The diagonal must be complete before the pair loop, which reads it.
    for (int n = 0; n < P; ++n) {
        const Complex z = surfaceSum(x.get(), n, set, weights, omegaMu, level >= 3) / omegaMu;
        cmatSet(zp.get(), n, n, z.real(), z.imag());
        if (level >= 3) qstTrace("Zp%d%d = %g+%gi\n", n, n, z.real(), z.imag());
    }
    for (int q = 1; q < P; ++q)
        for (int p = 0; p < q; ++p) {
            for (int l = 0; l < N; ++l) {
                const Complex a = at(x.get(), p, l), b = at(x.get(), q, l), d = b - a;
                cmatSet(x.get(), P, l, d.real(), d.imag());
                if (level >= 3) {
                    const char* label = l < set.panelCount()       ? "dJzdn"
                                        : l < set.panelCount() + P ? "Aq   "
                                                                   : "Jz   ";
                    qstTrace("%s: %d:%d pth=|%g+%gi|=%g qth=|%g+%gi|=%g difference=|%g+%gi|=%g\n",
                             label, p, q, a.real(), a.imag(), std::abs(a), b.real(), b.imag(),
                             std::abs(b), d.real(), d.imag(), std::abs(d));
                }
            }
            const Complex pd = surfaceSum(x.get(), P, set, weights, omegaMu, false) / omegaMu;
            const Complex pp = at(zp.get(), p, p), qq = at(zp.get(), q, q);
            // The sum is quadratic in the fields, so the power of q minus p is pp + qq less both
            // cross terms, and half the shortfall is their mean. With pp = 3, qq = 5 and pd = 4
            // the mutual impedance is 2; writing it to both halves keeps zp symmetric.
            const Complex z = (pp + qq - pd) / 2.0;
            cmatSet(zp.get(), q, p, z.real(), z.imag());
            cmatSet(zp.get(), p, q, z.real(), z.imag());
            if (level >= 4) {
                qstTrace("Pd = %g+%gi\n", pd.real(), pd.imag());
                qstTrace("Rpp = %g+%gi\n", qq.real(), qq.imag());
                qstTrace("Rqq = %g+%gi\n", pp.real(), pp.imag());
            }
        }
    if (level >= 3) dumpMatrix("getZp.m", zp.get(), "Zp");
    *zpOut = zp.release();
    return 0;
}
