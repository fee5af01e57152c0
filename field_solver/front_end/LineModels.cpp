/*
 * Builds a line model over a whole sweep from just two field solves, one at a low and one at a
 * high frequency. The writers first copy both solves into a LineModelBasis, then evaluate R, L and
 * G from it point by point and pass the results to the LCF, TAB or sub-circuit writer. The copy
 * has to come first, because two of the writers reuse the caller's low holder as their work space.
 * The input's sweep sits in a file-wide list that noteAskedSweep must fill before a writer runs;
 * while it is empty, a grid between the two solves is used.
 */
#include "LineModels.h"

#include "LcfWriter.h"
#include "ModalFiles.h"
#include "ModelFiles.h"
#include "OutputDispatch.h"
#include "Session.h"
#include "SpFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

std::vector<double> gAskedPoints;
LineModelNote gNote = nullptr;

// Modal files left unfinished by an early return are dropped.
struct ModalAbandon {
    // Runs on every return, so also after finish() has been called.
    ~ModalAbandon() { runModalFiles().abandon(); }
};

// Row-major copy, element (i, j) at i * n + j, which stays intact when the holder is overwritten
// later.
std::vector<double> copied(double** m, int n) {
    std::vector<double> v(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) v[static_cast<size_t>(i * n + j)] = m[i][j];
    return v;
}

}  // namespace

// Without a session root the settings stay null, which writeTlineModel and writeTabularModel turn
// into -1077.
LineModelRun rootLineModelRun() {
    LineModelRun run{};
    if (gSessionRoot == nullptr) return run;
    run.settings = gSessionRoot->settings;
    run.extendedMode = gSessionRoot->extendedMode;
    run.conductors = gSessionRoot->conductors;
    run.gc = gSessionRoot->gcContainer;
    run.conductancePerHz = gSolverFamily != kFamilyFdev;
    run.asked = gAskedPoints;
    return run;
}

void noteAskedSweep(const ModelSettings* s) {
    gAskedPoints.clear();
    if (s == nullptr) return;
    char scale[8] = {};
    // Upper-cases at most three letters into a local buffer; the settings keep their own spelling.
    for (int i = 0; i < 3 && s->freqScale[i] != '\0'; ++i)
        scale[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s->freqScale[i])));
    if (sweepFrequencies(s->numFreq, s->freqBeg, s->freqEnd, scale, &gAskedPoints) != 0)
        gAskedPoints.clear();
}

void setLineModelNote(LineModelNote note) {
    gNote = note;
}

void lineModelNote(const char* text) {
    if (gNote != nullptr) gNote(text);
}

// The grid has at least two points, so m - 1 is never 0. A logarithmic grid from 1 kHz to 1 GHz
// with 7 points has the ratio (1e6)^(1/6) = 10. It cannot start at 0, so a low solve at or below 0
// Hz starts it at 1 Hz. A scale that is neither LIN nor LOG is changed to LOG in the settings
// themselves, which later readers see.
LineSweep lineModelSweep(ModelSettings* s, double fLow, double F) {
    const int m = s->numFreq < 2 ? 30 : s->numFreq;
    if (std::strncmp(s->freqScale, "LIN", 3) == 0)
        return LineSweep{fLow, (F - fLow) / (m - 1), m, false};
    if (std::strncmp(s->freqScale, "LOG", 3) != 0) std::strcpy(s->freqScale, "LOG");
    const double start = fLow > 0 ? fLow : 1.0;
    return LineSweep{start, std::pow(F / start, 1.0 / (m - 1)), m, true};
}

// Fits the skin-effect law so that R meets the high solve at F. With low R 2, high R 12 and F =
// 1e8 (root 1e4), Rs is 1.2e-3, or 1.0e-3 in legacy mode, where the low R is added back at each
// point: 2 + 10 = 12. The two holders must have the same conductor count, else -1075.
int buildLineModelBasis(const LineModelRun& run, const RlgcResult& low, const RlgcResult& high,
                        double F, LineModelBasis* b) {
    const int n = low.count;
    if (n < 1 || high.count != n) return -1075;
    RsScaling scaling;
    if (const int rc = writeRsCoeffFile(run, F, low, high, &scaling)) return rc;
    b->n = n;
    b->R0 = copied(low.R, n);
    b->L0 = copied(low.L, n);
    b->Lh = copied(high.L, n);
    b->G0 = copied(low.G, n);
    b->Ch = copied(high.C, n);
    b->Rs.assign(static_cast<size_t>(n) * n, 0.0);
    const bool legacy = run.settings->LEGACYRINTERP != 0;
    const double root = std::sqrt(F);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            b->Rs[static_cast<size_t>(i * n + j)] =
                (high.R[i][j] - (legacy ? low.R[i][j] : 0.0)) / root;
    // Only the diagonal is replaced, using the scaling that writeRsCoeffFile filled in above; the
    // off-diagonal terms keep the fitted values.
    if (run.extendedMode > 20)
        for (int i = 0; i < n; ++i)
            b->Rs[static_cast<size_t>(i * n + i)] = rsScaledDiagonal(run, scaling, i);
    return 0;
}

// L moves from the low value towards the high one as sqrt(start / f): with 400 and 300 it is 350
// at f = 4 * start and 310 at 100 * start. f must be above 0, and C is not written, so the holder
// keeps whatever it had.
void lineModelPoint(const LineModelBasis& b, bool legacy, double start, double f,
                    RlgcResult* into) {
    const double root = std::sqrt(f);
    const double decay = std::sqrt(start / f);
    for (int j = 0; j < b.n; ++j)
        for (int k = 0; k < b.n; ++k) {
            const double r0 = b.at(b.R0, j, k);
            const double skin = b.at(b.Rs, j, k) * root;
            into->R[j][k] = legacy ? r0 + skin : std::max(r0, skin);
            const double lh = b.at(b.Lh, j, k);
            into->L[j][k] = lh + (b.at(b.L0, j, k) - lh) * decay;
            into->G[j][k] = b.at(b.G0, j, k);
        }
}

void askedModelPoint(const LineModelBasis& b, bool legacy, double lowSolve, double f,
                     RlgcResult* into) {
    // This test also keeps f = 0 away from the division in lineModelPoint. L joins without a step,
    // since its decay factor is 1 at the low solve.
    if (f > lowSolve) {
        lineModelPoint(b, legacy, lowSolve, f, into);
        return;
    }
    // At and below the low solve (DC included) the line keeps its low-frequency values.
    for (int j = 0; j < b.n; ++j)
        for (int k = 0; k < b.n; ++k) {
            into->R[j][k] = b.at(b.R0, j, k);
            into->L[j][k] = b.at(b.L0, j, k);
            into->G[j][k] = b.at(b.G0, j, k);
        }
}

HolderArray::HolderArray(int count, int n) : items(static_cast<size_t>(count), nullptr) {
    for (RlgcResult*& h : items) allocRlgcResult(n, &h);
}

HolderArray::~HolderArray() {
    for (RlgcResult* h : items) freeRlgcResult(h);
}

// Overwrites `low` at every point, while its C stays that of the low solve. A positive
// QMLCFEXCLFREQ gives a single point at that frequency and takes precedence over the input's
// sweep.
int writeTlineModel(const LineModelRun& run, FILE* out, double fLow, RlgcResult* low, double F,
                    RlgcResult* high) {
    if (out == nullptr || low == nullptr || high == nullptr || run.settings == nullptr)
        return -1077;
    ModelSettings* s = run.settings;
    ModalFileSet& files = runModalFiles();
    ModalAbandon abandon;
    if (const int rc = files.open(*s)) return rc;
    LineModelBasis basis;
    if (const int rc = buildLineModelBasis(run, *low, *high, F, &basis)) return rc;
    const LineSweep sweep = lineModelSweep(s, fLow, F);
    const bool single = s->QMLCFEXCLFREQ > 0;
    const bool asked = !single && !run.asked.empty();
    const int points = single ? 1 : asked ? static_cast<int>(run.asked.size()) : sweep.count;
    const bool legacy = s->LEGACYRINTERP != 0;
    for (int k = 0; k < points; ++k) {
        const double f = single  ? s->QMLCFEXCLFREQ
                         : asked ? run.asked[static_cast<size_t>(k)]
                                 : sweep.point(k);
        if (asked)
            askedModelPoint(basis, legacy, sweep.start, f, low);
        else if (k > 0 || single)  // the first point of the grid is the low solve as it stands
            lineModelPoint(basis, legacy, sweep.start, f, low);
        // k serves as the continuation flag, so only the first point writes the header. The call
        // symmetrises L, C and R in place, so addPoint below receives the symmetrised matrices.
        if (writeLcfFile(low, s, out, f, k) != 0) return -1077;
        if (const int rc = files.addPoint(*low, f, run.conductancePerHz)) return rc;
    }
    return files.finish();
}

int writeTabularModel(const LineModelRun& run, FILE* out, double fLow, RlgcResult* low, double F,
                      RlgcResult* high) {
    if (out == nullptr || low == nullptr || high == nullptr || run.settings == nullptr)
        return -1077;
    ModelSettings* s = run.settings;
    LineModelBasis basis;
    if (const int rc = buildLineModelBasis(run, *low, *high, F, &basis)) return rc;
    const LineSweep sweep = lineModelSweep(s, fLow, F);
    const int n = basis.n;
    // The TAB file's first point is its dc entry: the low solve leads the input's points.
    std::vector<double> points = run.asked;
    const bool lead = !points.empty() && points.front() > fLow;  // not one of the input's
    // With a low solve at 1 kHz and input points at 1 and 10 MHz, the TAB file gets three points
    // and the network files two.
    if (lead) points.insert(points.begin(), fLow);
    const bool asked = !points.empty();
    const int count = asked ? static_cast<int>(points.size()) : sweep.count;
    // Each point needs its own holder because writeTabFile takes them all at once after the loop.
    HolderArray holders(count, n);
    std::vector<double> frequencies(static_cast<size_t>(count));
    ModalFileSet& files = runModalFiles();
    ModalAbandon abandon;
    if (const int rc = files.open(*s)) return rc;
    const bool legacy = s->LEGACYRINTERP != 0;
    for (int k = 0; k < count; ++k) {
        const double f = asked ? points[static_cast<size_t>(k)] : sweep.point(k);
        RlgcResult* h = holders.items[static_cast<size_t>(k)];
        frequencies[static_cast<size_t>(k)] = f;
        if (asked)
            askedModelPoint(basis, legacy, sweep.start, f, h);
        else
            lineModelPoint(basis, legacy, sweep.start, f, h);
        // The point functions leave C alone, so these new holders get the high solve's C at every
        // frequency.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) h->C[i][j] = basis.at(basis.Ch, i, j);
        if (k == 0 && lead) continue;  // the network files hold the input's points only
        if (const int rc = files.addPoint(*h, f, run.conductancePerHz)) return rc;
    }
    if (const int rc = files.finish()) return rc;
    if (writeTabFile(count, holders.items.data(), frequencies.data(), s, out) != 0) {
        std::printf("%s\n", "Error in creation of quick-mode Tabular model");
        return -1077;
    }
    return 0;
}

int writeTlineModel(FILE* out, double fLow, RlgcResult* low, double F, RlgcResult* high) {
    return writeTlineModel(rootLineModelRun(), out, fLow, low, F, high);
}

int writeTabularModel(FILE* out, double fLow, RlgcResult* low, double F, RlgcResult* high) {
    return writeTabularModel(rootLineModelRun(), out, fLow, low, F, high);
}

// Leaves `low` changed: its matrices are moved to frequency f and R, L and C are then multiplied
// by the line length.
int writeSpLineModel(FILE* out, double fLow, RlgcResult* low, double F, RlgcResult* high) {
    if (out == nullptr || low == nullptr || high == nullptr || gSessionRoot == nullptr ||
        gSessionRoot->settings == nullptr || gSessionRoot->stack == nullptr)
        return -1087;
    const LineModelRun run = rootLineModelRun();
    ModelSettings* s = run.settings;
    LineModelBasis basis;
    if (const int rc = buildLineModelBasis(run, *low, *high, F, &basis)) return rc;
    // The sub-circuit is the line at the first point the input asks for.
    const double f = run.asked.empty() ? fLow : run.asked.front();
    // With no input sweep f is fLow, which never lies above the sweep's start, so the low solve's
    // values are used as they are.
    askedModelPoint(basis, s->LEGACYRINTERP != 0, lineModelSweep(s, fLow, F).start, f, low);
    // A lineLength of 25000 gives a factor of 2.5.
    const double lengthCm = gSessionRoot->stack->lineLength * 1e-4;
    for (double** m : {low->R, low->L, low->C})
        for (int i = 0; i < low->count; ++i)
            for (int j = 0; j < low->count; ++j) m[i][j] *= lengthCm;
    // Set before writeSpFile runs, and the settings keep this value after the return.
    s->freqBeg = f;
    if (writeSpFile(low, s, out, s->EQVTCKTNSEG) == 0) return 0;
    const orlaSession* session = gSessionRoot->session;
    if (session != nullptr && session->message[0] != '\0')
        std::fprintf(stderr, "%s\n", session->message);
    return -1087;
}
