// The two entry operations of the QST solver and their plug into the front end.
#include "QstSolver.h"

#include "DenseMatrix.h"
#include "MemoryBudget.h"
#include "OrlaHelpers.h"
#include "QstCapacitance.h"
#include "QstGeometry.h"
#include "QstImpedance.h"
#include "QstSurface.h"
#include "QstTrace.h"
#include "RunRecords.h"
#include "outputs/OutputTarget.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

struct MatrixFree {
    void operator()(ComplexMatrix* m) const { matFree(m); }
};
using MatrixPtr = std::unique_ptr<ComplexMatrix, MatrixFree>;

// Outlines that touch or overlap leave panels or filaments on top of each other; the logarithms
// of their zero distances would reach the results as NaN.
bool finite(const ComplexMatrix* m) {
    for (int k = 0; k < m->rows * m->cols; ++k)
        if (!std::isfinite(m->data[k].re) || !std::isfinite(m->data[k].im)) return false;
    return true;
}

void setTraceFolderFromRun() {
    const ModelSettings* s = gSessionRoot != nullptr ? gSessionRoot->settings : nullptr;
    qstSetTraceFolder(qstFolderOf(s != nullptr ? s->rlgcfile : ""));
}

// Builds a volume geometry and its Zs at f.
int volumeImpedance(double f, const QstInputs& in, MatrixPtr* zs) {
    QstGeometry g;
    qstInitGeometry(g);
    g.mode = kQstVolume;
    QstBox box;
    ComplexMatrix* zpRaw = nullptr;
    const int rc = qstBuildGeometry(&zpRaw, f, g, box, in);
    MatrixPtr zp(zpRaw);
    if (rc != 0) return rc;
    ComplexMatrix* zsRaw = nullptr;
    if (const int status = qstInvertZp(zp.get(), g, &zsRaw)) return status;
    zs->reset(zsRaw);
    return finite(zs->get()) ? 0 : -2600;
}

void storeResistance(RlgcResult* r, const ComplexMatrix* zs) {
    for (int i = 0; i < zs->rows; ++i)
        for (int j = 0; j < zs->cols; ++j) r->R[i][j] = cmatGet(zs, i, j).re * 0.01;
}

double inductanceOf(const ComplexMatrix* zs, int i, int j, double omega) {
    return cmatGet(zs, i, j).im * 1e7 / omega;
}

int partialImpedance(RlgcResult* low, RlgcResult* high, double f2, bool topR) {
    qstReadTraceLevel();
    setTraceFolderFromRun();
    const int level = qstTraceLevel();
    const QstInputs in = qstRunInputs();
    const double f1 = gSessionRoot != nullptr && gSessionRoot->settings != nullptr
                          ? gSessionRoot->settings->freqBeg
                          : 1.0;
    if (level >= 1) {
        qstTrace("\nQST> Computing partial impedance\n");
        qstTrace("\nQST> QST_EPS=%g QST_ANGLE_EPS=%g\n", 1e-40, 1e-6);
    }

    MatrixPtr zs;
    if (const int rc = volumeImpedance(f1, in, &zs)) return rc;
    const int n = zs->rows;
    ensureResultHolder(low, n);
    ensureResultHolder(high, n);
    const double omega1 = 2 * kPi * f1;
    storeResistance(low, zs.get());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            low->L[i][j] = inductanceOf(zs.get(), i, j, omega1);
            if (level >= 2) qstTrace("%g+j*w*%g ", low->R[i][j], low->L[i][j]);
        }
        if (level >= 2) qstTrace("\n");
    }

    zs.reset();
    if (topR) {
        if (const int rc = volumeImpedance(f2, in, &zs)) return rc;
        if (zs->rows != n) return -1075;
        storeResistance(high, zs.get());
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                if (level >= 1)
                    qstTrace("%g+j*w*%g ", high->R[i][j],
                             inductanceOf(zs.get(), i, j, 2 * kPi * f2));
            if (level >= 1) qstTrace("\n");
        }
        zs.reset();
    }

    QstGeometry g;
    qstInitGeometry(g);
    g.mode = kQstSurface;
    QstBox box;
    if (const int rc = qstBuildGeometry(nullptr, f2, g, box, in)) return rc;
    return qstCapacitance(g, box, in, low, high);
}

// R and L at f from the filaments that follow the outlines.
int volumeAt(RlgcResult* result, double f) {
    qstReadTraceLevel();
    setTraceFolderFromRun();
    MatrixPtr zs;
    if (const int rc = volumeImpedance(f, qstRunInputs(), &zs)) return rc;
    const int n = zs->rows;
    ensureResultHolder(result, n);
    storeResistance(result, zs.get());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) result->L[i][j] = inductanceOf(zs.get(), i, j, 2 * kPi * f);
    return 0;
}

int surfaceMeshFactor(const ModelSettings* settings) {
    int factor = 0;
    if (!qstEnvInt("ORLA_SURFMESH_FACTOR", &factor))
        factor = settings != nullptr ? std::max(settings->MOMMESHFACTOR, 1) : 1;
    return factor;
}

// The surface system of the fill at f against what the run can take, counted from the outlines
// before any solve: 0 or -1002 with its size. Input the fill refuses is left to the fill.
// Beside the system the fill's threads hold their stacks (OpenMP keeps the threads of the
// solves before it): when the room is short the run takes fewer threads instead of being
// refused (OpenMP starts them at the first parallel region, after this count). The kernel memos of
// those solves get half of what is left and start again when it is full, so the room counted here
// stays free for the fill.
int surfaceSystemFits(double f) {
    qstEnvReal("ORLA_QST_FREQ", &f);
    const QstInputs in = qstRunInputs();
    QstGeometry g;
    qstInitGeometry(g);
    g.mode = kQstSurface;
    QstBox box;
    if (qstBuildGeometry(nullptr, f, g, box, in) != 0) return 0;
    const ModelSettings* settings = gSessionRoot != nullptr ? gSessionRoot->settings : nullptr;
    const double panels = qstGradedPanelCount(g, box, surfaceMeshFactor(settings), in);
    const double unknowns = 2 * panels + g.polygonCount;
    const double need = qstSurfaceSystemBytes(unknowns), room = qstSurfaceRoomBytes();
    const double stack = orlaThreadReserveBytes();
    int threads = 1;
#ifdef _OPENMP
    // The stacks may take half of what the system leaves, as at the start of the run.
    threads = orlaThreadsForRoom(omp_get_max_threads(), std::max(0.0, room - need), stack);
    omp_set_num_threads(threads);
#endif
    const double held = (threads - 1) * stack;
    if (const int rc = qstSurfaceSystemFits(unknowns, held)) return rc;
    double ceiling = (room - held - need) / 2;
    if (orlaAddressRoomBytes() >= 0) ceiling = std::min(ceiling, kInductKernelMemoBytes);
    orlaSetMemoCeiling(ceiling);
    return 0;
}

int fillMatrix(RlgcResult* result, double f) {
    qstEnvReal("ORLA_QST_FREQ", &f);
    const double omega = 2 * kPi * f;
    qstReadTraceLevel();
    setTraceFolderFromRun();
    const int level = qstTraceLevel();
    const QstInputs in = qstRunInputs();
    const ModelSettings* settings = gSessionRoot != nullptr ? gSessionRoot->settings : nullptr;

    QstGeometry g;
    qstInitGeometry(g);
    g.mode = kQstSurface;
    QstBox box;
    if (const int rc = qstBuildGeometry(nullptr, f, g, box, in)) return rc;
    const int factor = surfaceMeshFactor(settings);
    if (const int rc = qstSurfaceMeshGraded(g, box, factor, in)) return rc;

    const QstPanelSet set = qstPanels(g);
    const int N = set.unknowns();
    MatrixPtr m(cmatNew(N, N));
    if (!m) return -1002;
    cmatZero(m.get());
    if (level >= 1) qstTrace("\nQST> Started filling... %.2f s\n", qstCpuSeconds());
#ifdef _OPENMP
    if (level >= 1) qstTrace("QST> Fill threads: %d\n", omp_get_max_threads());
#endif
    qstFillRows(m.get(), set);
    if (level >= 1) qstTrace("QST> Done filling N=%d... %.2f s\n", N, qstCpuSeconds());
    if (level >= 4) {
        const std::string path = qstTraceFilePath("getM.m");
        if (FILE* out = outputs::OpenFileInPlace(path)) {
            std::fprintf(out, "M = [\n%%");
            cmatPrint(out, m.get(), "M");
            std::fprintf(out, "];\n");
            std::fclose(out);
        }
    }
    if (const int rc = cmatInvert(m.get())) return rc;
    if (level >= 1) qstTrace("QST> Done with inversion... %.2f s\n", qstCpuSeconds());

    QstGcWeights gc;
    if (gSessionRoot != nullptr && gSessionRoot->gcContainer != nullptr) {
        gc.records = gSessionRoot->gcContainer->items;
        gc.count = gSessionRoot->gcContainer->count;
    }
    gc.locationAware = in.locationAwareSr;
    gc.fmax = settings != nullptr ? settings->freqEnd : f;
    ComplexMatrix* zpRaw = nullptr;
    if (const int rc = qstPostProcess(m.get(), set, f, gc, &zpRaw)) return rc;
    MatrixPtr zp(zpRaw);
    m.reset();
    if (level >= 1) {
        qstTrace("QST> Postprocessing... %.2f s\n", qstCpuSeconds());
        qstTrace("QST> freq = %g omega = %g\n", f, omega);
        cmatPrint(stderr, zp.get(), "QST> Zp");
    }

    ComplexMatrix* zsRaw = nullptr;
    if (const int rc = qstInvertZp(zp.get(), g, &zsRaw)) return rc;
    MatrixPtr zs(zsRaw);
    if (!finite(zs.get())) return -2600;
    const int n = zs->rows;
    ensureResultHolder(result, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            result->R[i][j] = cmatGet(zs.get(), i, j).re * 0.01;
            result->L[i][j] = inductanceOf(zs.get(), i, j, omega);
            if (level >= 1) qstTrace("> %+.8g %+.8g <", result->R[i][j], result->L[i][j]);
        }
        if (level >= 1) qstTrace("\n");
    }
    result->count = n;
    if (level >= 1) qstTrace("QST> Returning... %.2f s\n", qstCpuSeconds());
    return 0;
}

}  // namespace

int qstFillAtTop(RlgcResult* high) {
    const double f = gSessionRoot != nullptr && gSessionRoot->settings != nullptr
                         ? gSessionRoot->settings->freqEnd
                         : 1e9;
    return qstFillMatrix(high, f);
}

int qstPartialImpedance(RlgcResult* low, RlgcResult* high, double f2, bool topR) {
    try {
        return partialImpedance(low, high, f2, topR);
    } catch (const std::bad_alloc&) {
        return -1002;
    }
}

int qstVolumeImpedance(RlgcResult* result, double f) {
    try {
        return volumeAt(result, f);
    } catch (const std::bad_alloc&) {
        return -1002;
    }
}

int qstSurfaceFits(double f) {
    try {
        return surfaceSystemFits(f);
    } catch (const std::bad_alloc&) {
        return -1002;
    }
}

int qstFillMatrix(RlgcResult* result, double f) {
    try {
        return fillMatrix(result, f);
    } catch (const std::bad_alloc&) {
        return -1002;
    }
}
