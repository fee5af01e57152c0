// Wrappers over BLAS and LAPACK. The library works column-major: a row-major matrix handed over
// unchanged is its transpose there, so products swap operands and the inverse and eigenproblem
// transpose in place instead of copying.

#include "DenseMatrix.h"
#include "MemoryBudget.h"
#include "ThreadLoad.h"

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define lapack_complex_double std::complex<double>
#include <cblas.h>
#include <lapacke.h>

namespace {

lapack_complex_double* asLapack(ComplexScalar* p) {
    return reinterpret_cast<lapack_complex_double*>(p);
}

}  // namespace

int mathLibraryReady() {
    // The buffer, once mapped, stays with the library and serves every later call of this
    // thread; the solver calls the library from the main thread only.
    static bool mapped = false;
    if (mapped) return 0;
    const double room = orlaAddressRoomBytes();
    if (room < 0) return 0;  // without an address-space limit the mapping cannot fail
    // The buffer and what the run maps beside it while it is being mapped.
    const double need = kMathThreadBufferBytes + 4.0 * 1024 * 1024;
    if (room < need) {
        orlaNoteMemoryShortfall(need, room);
        std::fprintf(
            stderr,
            "The math library needs a work buffer of %s, but this run can take only %s "
            "more under its address-space limit; raise the limit (ulimit -v) by at least %s\n",
            orlaBytesText(need).c_str(), orlaBytesText(room).c_str(),
            orlaBytesText(need - room).c_str());
        return -1002;
    }
    // The smallest factorisation maps it now, while it fits.
    std::complex<double> one(1, 0);
    lapack_int pivot = 0;
    LAPACKE_zgetrf_work(LAPACK_COL_MAJOR, 1, 1, &one, 1, &pivot);
    mapped = true;
    return 0;
}

void cmatMultiply(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* p) {
    const std::complex<double> one(1, 0), zero(0, 0);
    // Column-major B^T A^T = (A B)^T, which is the row-major A B.
    cblas_zgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, p->cols, p->rows, a->cols, &one,
                b->data, b->cols, a->data, a->cols, &zero, p->data, p->cols);
}

void cmatSymMultiply(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* p) {
    const std::complex<double> one(1, 0), zero(0, 0);
    // Column-major B^T A with A symmetric is (A B)^T.
    cblas_zsymm(CblasColMajor, CblasRight, CblasUpper, p->cols, p->rows, &one, a->data, a->cols,
                b->data, b->cols, &zero, p->data, p->cols);
}

int cmatEigen(ComplexMatrix* a, ComplexMatrix* values, ComplexMatrix* vectors) {
    if (const int rc = mathLibraryReady()) return rc;
    const int n = a->rows;
    const MathThreadsForRows math(n);
    cmatTranspose(a);
    std::vector<std::complex<double>> w(static_cast<size_t>(n));
    const int lwork = n * n > 2 * n ? n * n : 2 * n;
    std::vector<std::complex<double>> work(static_cast<size_t>(lwork));
    std::vector<double> rwork(static_cast<size_t>(2 * n));
    std::complex<double> unusedLeft;
    const lapack_int info =
        LAPACKE_zgeev_work(LAPACK_COL_MAJOR, 'N', 'V', n, asLapack(a->data), n, w.data(),
                           &unusedLeft, 1, asLapack(vectors->data), n, work.data(), lwork,
                           rwork.data());
    cmatTranspose(vectors);
    if (info == 0)
        for (int k = 0; k < n; ++k) cmatSet(values, k, k, w[k].real(), w[k].imag());
    return info;
}

int cmatInvert(ComplexMatrix* a) {
    if (const int rc = mathLibraryReady()) return rc;
    const int n = a->rows;
    const MathThreadsForRows math(n);
    cmatTranspose(a);
    std::vector<lapack_int> pivots(static_cast<size_t>(n));
    lapack_int info = LAPACKE_zgetrf_work(LAPACK_COL_MAJOR, n, n, asLapack(a->data), n,
                                          pivots.data());
    if (info != 0) return info;
    std::vector<std::complex<double>> work(static_cast<size_t>(n) * static_cast<size_t>(n));
    info = LAPACKE_zgetri_work(LAPACK_COL_MAJOR, n, asLapack(a->data), n, pivots.data(),
                               work.data(), n * n);
    if (info != 0) return info;
    cmatTranspose(a);
    return 0;
}

int rmatSymInvert(RealMatrix* a, int mirror) {
    if (const int rc = mathLibraryReady()) return rc;
    const int n = a->rows;
    const MathThreadsForRows math(n);
    std::vector<lapack_int> pivots(static_cast<size_t>(n));
    std::vector<double> work(static_cast<size_t>(n) * static_cast<size_t>(n) + 1);
    // Column-major upper triangle is the row-major lower one.
    lapack_int info = LAPACKE_dsytrf_work(LAPACK_COL_MAJOR, 'U', n, a->data, n, pivots.data(),
                                          work.data(), n * n);
    if (info != 0) return info;
    info = LAPACKE_dsytri_work(LAPACK_COL_MAJOR, 'U', n, a->data, n, pivots.data(), work.data());
    if (info != 0) return info;
    if (mirror)
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < r; ++c) rmatSet(a, c, r, rmatGet(a, r, c));
    return 0;
}
