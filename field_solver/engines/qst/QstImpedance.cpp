/*
 * Computes the per-metre series impedance of the conductor groups, with group 0 as the return,
 * from a cross-section cut into filaments. The fill gives each filament pair an entry from its
 * fourfold logarithm integral, plus a resistance on the diagonal. The inversion step then turns
 * that matrix into admittances, adds them up by group, inverts the sum and refers it to group 0.
 * The two steps share the row numbers in globalIndex, so the geometry must be registered before
 * the fill and keep its numbering until the inversion is done.
 */
#include "QstImpedance.h"

#include "DenseMatrix.h"
#include "QstEdgePair.h"
#include "QstTrace.h"
#include "outputs/OutputTarget.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct MatrixFree {
    void operator()(ComplexMatrix* m) const { matFree(m); }
};
using MatrixPtr = std::unique_ptr<ComplexMatrix, MatrixFree>;

struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Polygons of the geometry in matrix order, with their entries.
struct Filament {
    // Points into the geometry's own vectors, so the list is valid only while no entry or polygon
    // is added or removed.
    const QstPolygon* polygon;
    // Positions of the entry and of the polygon within it, used for trace output; the matrix row
    // comes from the polygon's globalIndex.
    int entry, index;
    double conductivity;
};

std::vector<Filament> filaments(const QstGeometry& g) {
    std::vector<Filament> list;
    for (int e = 0; e < g.entryCount(); ++e) {
        const QstConductorEntry& entry = g.entries[static_cast<size_t>(e)];
        for (size_t k = 0; k < entry.polygons.size(); ++k)
            list.push_back({&entry.polygons[k], e, static_cast<int>(k), entry.conductivity});
    }
    return list;
}

void printZpFile(const char* path, const ComplexMatrix* m, const char* name, const char* mode) {
    std::unique_ptr<FILE, FileClose> out(outputs::OpenFileInPlace(path, nullptr, mode));
    if (!out) return;
    std::fprintf(out.get(), "%s = [\n%%", name);
    cmatPrint(out.get(), m, "Zp");
    std::fprintf(out.get(), "];\n");
}

}  // namespace

// Adds up |m(i,j) - m(j,i)|^2 over the pairs below the diagonal of a square matrix, so a
// difference of 3+4j counts as 25. A symmetric matrix reports 0 at (0,0).
void qstAsymmetryCheck(const ComplexMatrix* m, const char* title) {
    double sum = 0, largest = 0;
    int row = 0, col = 0;
    for (int i = 0; i < m->rows; ++i)
        for (int j = 0; j < i; ++j) {
            const ComplexScalar a = cmatGet(m, i, j), b = cmatGet(m, j, i);
            const double d = (a.re - b.re) * (a.re - b.re) + (a.im - b.im) * (a.im - b.im);
            sum += d;
            if (d > largest) {
                largest = d;
                row = i;
                col = j;
            }
        }
    qstTrace("QST> Asymmetry in %s = %g Biggest @(%d,%d) Size=%d\n", title, sum, row, col, m->rows);
}

// Coordinates come in divided by H, while conductivity, f and the results are in SI units. *zpOut
// is set only on success and then belongs to the caller.
int qstFillFilamentMatrix(const QstGeometry& g, double f, double H, ComplexMatrix** zpOut) {
    const std::vector<Filament> list = filaments(g);
    const int n = static_cast<int>(list.size());
    MatrixPtr zp(cmatNew(n, n));
    if (!zp) return -1002;
    const double omega = 2 * kPi * f;
    // True distances are H times the scaled ones, so ln(r^2) gains ln(H^2) in every entry. With H
    // = 0.001 that is about -13.8, which raises each reactance by 13.8e-7 omega.
    const double scaleTerm = omega * 1e-7 * std::log(H * H);
    const bool traced = qstTraceLevel() >= 4;
    std::vector<double> areas(static_cast<size_t>(n));
    std::vector<QstMoments> moments(static_cast<size_t>(n));
    for (int u = 0; u < n; ++u) {
        areas[static_cast<size_t>(u)] = qstPolygonArea(*list[u].polygon);
        moments[static_cast<size_t>(u)] = qstMoments(*list[u].polygon);
    }
    for (int u = 0; u < n; ++u) {
        const Filament& fu = list[static_cast<size_t>(u)];
        const double au = areas[static_cast<size_t>(u)];
        if (au < 0) return qstError("Polygon input must have counter-clockwise order");
        for (int v = 0; v < n; ++v) {
            const Filament& fv = list[static_cast<size_t>(v)];
            const QstPairTrace ids{fu.entry, fu.index, fv.entry, fv.index};
            const QstMoments& mu = moments[static_cast<size_t>(u)];
            const QstMoments& mv = moments[static_cast<size_t>(v)];
            // The expansion holds only for separated polygons, so a filament with itself always
            // takes the exact edge sum.
            const double t = u != v && qstFarApart(mu, mv)
                                 ? qstFarPairSum(mu, mv)
                                 : qstPolygonPairSum(*fu.polygon, *fv.polygon, u == v, &ids);
            ComplexScalar z;
            if (u == v) {
                // au is a scaled area; H * H brings it back to square metres.
                z.re = 1 / (fu.conductivity * au * H * H);
                // t / (au * au) is the mean of ln(r^2) over the area, and -1e-7 times it is the
                // inductance per metre.
                z.im = -omega * 1e-7 * t / (au * au) - scaleTerm;
            } else {
                z.re = 0;
                z.im = -omega * 1e-7 * t / (au * areas[static_cast<size_t>(v)]) - scaleTerm;
            }
            *cmatElementPtr(zp.get(), fu.polygon->globalIndex, fv.polygon->globalIndex) = z;
            if (traced)
                qstTraceStdout("] ku=%d kv=%d Z=%g,%g\n", fu.polygon->globalIndex,
                               fv.polygon->globalIndex, z.re, z.im);
        }
    }
    if (qstTraceLevel() >= 1) qstAsymmetryCheck(zp.get(), "Zp");
    // (u,v) and (v,u) were integrated separately and may differ by rounding; the check above runs
    // first so that it sees the raw difference.
    cmatSymmetrize(zp.get());
    *zpOut = zp.release();
    return 0;
}

// Overwrites zp with its inverse.
int qstInvertZp(ComplexMatrix* zp, const QstGeometry& g, ComplexMatrix** zsOut) {
    const int level = qstTraceLevel();
    if (level >= 3) cmatPrint(stderr, zp, "\nQST> Zp");
    const char* zpFile = std::getenv("ORLA_QST_ZP_FILE");
    if (zpFile != nullptr) printZpFile(zpFile, zp, "Zp", "w");
    if (const int rc = cmatInvert(zp)) return rc;
    if (level >= 3)
        cmatPrint(stderr, zp, "\nQST> Inverted Zp");
    else if (level >= 1)
        qstAsymmetryCheck(zp, "Zp after inversion");
    // Appends, so the file holds the matrix and its inverse.
    if (zpFile != nullptr) printZpFile(zpFile, zp, "Zpinv", "a");

    const int groups = g.groupCount;
    // A conductor that never received a group number would index outside the group matrix.
    for (const QstConductorEntry& e : g.entries)
        if (e.group < 0) return -1075;
    // One row more than the groups, for group 0. A number that no conductor uses leaves a zero
    // row, which has no inverse.
    MatrixPtr zg(cmatNew(groups + 1, groups + 1));
    if (!zg) return -1002;
    cmatZero(zg.get());
    for (const QstConductorEntry& ea : g.entries)
        for (const QstPolygon& pa : ea.polygons)
            for (const QstConductorEntry& eb : g.entries)
                for (const QstPolygon& pb : eb.polygons) {
                    // Filaments of a group are in parallel at one voltage, so their currents, and
                    // hence their admittances, add.
                    ComplexScalar* cell = cmatElementPtr(zg.get(), ea.group, eb.group);
                    *cell = cAdd(*cell, cmatGet(zp, pa.globalIndex, pb.globalIndex));
                }
    if (level >= 3)
        cmatPrint(stderr, zg.get(), "\nQST> Zg");
    else if (level >= 1)
        qstAsymmetryCheck(zg.get(), "Zg before inversion");
    cmatSymmetrize(zg.get());
    const int status = cmatInvert(zg.get());
    if (level >= 3)
        cmatPrint(stderr, zg.get(), "\nQST> Inverted Zg");
    else if (level >= 1)
        qstAsymmetryCheck(zg.get(), "Zg after inversion");
    cmatSymmetrize(zg.get());
    // Checked only here, so the traces above also appear when the inversion failed.
    if (status != 0) return status;

    MatrixPtr zs(cmatNew(groups, groups));
    if (!zs) return -1002;
    const ComplexMatrix* w = zg.get();
    for (int i = 0; i < groups; ++i)
        for (int j = 0; j < groups; ++j) {
            // Voltage against group 0 when group 0 carries the current back: w00 = 2, w11 = 5 and
            // w01 = w10 = 1 give 5. A constant common to all of w, such as the scale term,
            // cancels.
            const ComplexScalar v = cSub(cAdd(cmatGet(w, 0, 0), cmatGet(w, i + 1, j + 1)),
                                         cAdd(cmatGet(w, i + 1, 0), cmatGet(w, 0, j + 1)));
            cmatSet(zs.get(), i, j, v.re, v.im);
        }
    if (level >= 3) cmatPrint(stderr, zs.get(), "\nQST> Inverted Zs");
    *zsOut = zs.release();
    return 0;
}
