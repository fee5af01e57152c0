/*
 * Checks and adjusts solved RLGC matrices after a field solution, working in place on the holder
 * it is given. One part looks at R and L: it clears negative off-diagonal resistances, keeps them
 * from falling below those of another result, and refuses matrices no physical line could have.
 * The other part removes floating conductors, folding their effect into C and G but simply
 * dropping their rows from R and L. The float functions read the first float from the session
 * root, and the kept group count follows from its group number.
 */
#include "PostProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Only the lower triangle is read, each entry against the diagonal of its own row. The limit is
// one percent: with 5 on the diagonal, 0.06 warns and 0.04 does not. A negative entry never warns;
// it is zeroed together with its mirror.
void warnLargeOffDiagonalR(RlgcResult* r) {
    if (r == nullptr || r->count == 0) return;
    bool large = false;
    for (int i = 0; i < r->count; ++i)
        for (int j = 0; j < i; ++j) {
            if (r->R[i][j] * 100 > r->R[i][i]) large = true;
            if (r->R[i][j] < 0) r->R[i][j] = r->R[j][i] = 0;
        }
    if (large) std::fprintf(stderr, "ORLA warning: Detected large off-diagonal in R\n");
}

namespace {

// Empty until set; checkPhysicalRL then falls back to its fixed hint about LENGTH.
std::function<std::string()> gLengthAdvice;

}  // namespace

void setLineLengthAdvice(std::function<std::string()> advice) {
    gLengthAdvice = std::move(advice);
}

// Returns 0 when R and L pass or are missing, otherwise -1060 with the reason in message, which
// may be null.
int checkPhysicalRL(const RlgcResult* r, double f, std::string* message) {
    if (r == nullptr || r->R == nullptr || r->L == nullptr) return 0;
    const int n = r->count;
    auto refuse = [&](const char* matrix, const std::string& why) {
        std::string text = "ORLA model error: the " + std::string(matrix) + " matrix at ";
        char hz[32];
        std::snprintf(hz, sizeof hz, "%g", f);
        text += std::string(hz) + " Hz " + why;
        const std::string advice = gLengthAdvice ? gLengthAdvice() : std::string();
        text += advice.empty() ? "; the line is likely too short for its cross-section (LENGTH)"
                               : "; " + advice;
        if (message != nullptr) *message = text + "\n";
        return -1060;
    };
    auto entry = [](char letter, int i, int j, double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%c%d,%d = %g", letter, i + 1, j + 1, value);
        return std::string(text);
    };
    for (int i = 0; i < n; ++i) {
        // Written as a negated comparison so that NaN is refused too. The positive diagonals also
        // keep the square roots further down valid.
        if (!(r->R[i][i] > 0))
            return refuse("resistance", "is not positive (" + entry('R', i, i, r->R[i][i]) + ")");
        if (!(r->L[i][i] > 0))
            return refuse("inductance", "is not positive (" + entry('L', i, i, r->L[i][i]) + ")");
    }
    // Cholesky of the symmetric part: every pivot positive.
    std::vector<double> a(static_cast<size_t>(n) * n);
    auto sym = [r](int i, int j) { return (r->L[i][j] + r->L[j][i]) / 2; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i * n + j] = sym(i, j);
    for (int k = 0; k < n; ++k) {
        // With L = 4, 6 / 6, 5 the first pivot is 4, the factor entry below it 6 / 2 = 3, and the
        // second pivot 5 - 9 = -4, so the matrix is refused.
        double pivot = a[k * n + k];
        for (int m = 0; m < k; ++m) pivot -= a[k * n + m] * a[k * n + m];
        if (!(pivot > 0)) {
            // Row k couples too strongly to the rows before it: name its strongest coupling
            // against the geometric mean of the two self terms, which it must stay below.
            int worst = 0;
            double ratio = -1;
            for (int m = 0; m < k; ++m) {
                // Taken from L itself, since the lower triangle of a already holds factor entries.
                // Three conductors with self terms 1 and couplings of -0.6 fail with every ratio
                // below 1, hence the two wordings of the message.
                const double c = std::fabs(sym(k, m)) / std::sqrt(r->L[k][k] * r->L[m][m]);
                if (c > ratio) ratio = c, worst = m;
            }
            const int i = std::min(worst, k), j = std::max(worst, k);
            char mean[48];
            std::snprintf(mean, sizeof mean, "%g", std::sqrt(r->L[i][i] * r->L[j][j]));
            const std::string pair = entry('L', i, j, sym(i, j));
            const std::string selves =
                entry('L', i, i, r->L[i][i]) + " and " + entry('L', j, j, r->L[j][j]) + ", " + mean;
            return refuse("inductance",
                          "is not positive definite (" + pair +
                              (ratio > 1 ? " is larger than the geometric mean of "
                                         : ", the largest coupling of its rows, against "
                                           "the geometric mean of ") +
                              selves + ")");
        }
        const double d = std::sqrt(pivot);
        a[k * n + k] = d;
        for (int i = k + 1; i < n; ++i) {
            double v = a[i * n + k];
            for (int m = 0; m < k; ++m) v -= a[i * n + m] * a[k * n + m];
            a[i * n + k] = v / d;
        }
    }
    return 0;
}

void raiseOffDiagonalR(const RlgcResult* low, RlgcResult* high) {
    const int n = std::min(low->count, high->count);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (high->R[i][j] < low->R[i][j]) {
                high->R[i][j] = low->R[i][j];
                high->R[j][i] = low->R[j][i];
            }
}

// Eliminates rows keep to end - 1, last first, by a Schur complement, and shrinks the matrix to
// keep x keep. It relies on symmetry: 5, 2 / 2, 4 with keep 1 becomes 5 - 2 * 2 / 4 = 4.
void eliminateRows(double*** matrix, int keep, int end) {
    double** m = *matrix;
    for (int p = end - 1; p >= keep; --p) {
        const double pivot = m[p][p];
        // A row with a vanishing pivot is dropped without correcting the others, which avoids
        // dividing by almost zero.
        if (std::fabs(pivot) < 1e-30) continue;
        for (int i = 0; i < p; ++i)
            for (int j = 0; j <= i; ++j) {
                m[i][j] -= m[p][j] * m[p][i] / pivot;
                m[j][i] = m[i][j];
            }
    }
    for (int p = keep; p < end; ++p) std::free(m[p]);
    m = static_cast<double**>(
        checkedRealloc(m, static_cast<size_t>(keep > 0 ? keep : 1) * sizeof(double*)));
    for (int i = 0; i < keep; ++i)
        m[i] =
            static_cast<double*>(checkedRealloc(m[i], static_cast<size_t>(keep) * sizeof(double)));
    *matrix = m;
}

// Group numbers count from 1, so 0 means no float was found and callers subtracting 1 get -1.
int firstFloatGroup() {
    if (gSessionRoot == nullptr || gSessionRoot->settings == nullptr) return 0;
    const int first = gSessionRoot->settings->firstFloat;
    if (first == 0) return 0;
    for (const ConductorNode* n = gSessionRoot->conductors; n != nullptr && n->conductor != nullptr;
         n = n->next)
        if (n->conductor->index == first) return n->conductor->groupID;
    return 0;
}

int reduceFloatingConductors(RlgcResult* r) {
    if (gSessionRoot == nullptr || gSessionRoot->settings == nullptr ||
        gSessionRoot->settings->firstFloat <= 0)
        return 0;
    // Both the number of groups kept and the index of the first row removed, so the floats must be
    // the last groups.
    const int g = firstFloatGroup() - 1;
    if (g < 0 || g >= r->count) {
        // A library never ends the process: the caller turns this into its failure.
        std::printf("%s\n", "Floating reduction requested with no floats");
        return -1;
    }
    eliminateRows(&r->C, g, r->count);
    eliminateRows(&r->G, g, r->count);
    for (int i = g; i < r->count; ++i) {
        std::free(r->R != nullptr ? r->R[i] : nullptr);
        std::free(r->L != nullptr ? r->L[i] : nullptr);
        if (r->R != nullptr) r->R[i] = nullptr;
        if (r->L != nullptr) r->L[i] = nullptr;
    }
    // Changed last, because the steps above still need the full size.
    r->count = g;
    return 0;
}

// With n = 5 and the first float in group 4, the answer is 3 once the holder's count is 3, and 5
// before that.
int groupsKeptAfterFloats(const RlgcResult* h, int n) {
    // A float carries no net current, so its rows and columns drop out of R and L.
    const int signals = firstFloatGroup() - 1;
    const bool reduced = signals > 0 && signals < n && h->count == signals && h->C != nullptr;
    return reduced ? signals : n;
}

// Does nothing on a holder already reduced, so a repeated call does not eliminate twice.
int reduceFloatsOfSolvedHolder(RlgcResult* h) {
    const int signals = firstFloatGroup() - 1;
    if (h == nullptr || signals <= 0 || h->count <= signals) return 0;
    return reduceFloatingConductors(h);
}

int rlgcResultFree(RlgcResult* r) {
    freeRlgcResult(r);
    return 0;
}
