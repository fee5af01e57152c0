/*
 * Evaluates the R, L, C and G matrices of a transmission line at the points of a sweep laid
 * between a low and a high solve, and writes them as an LCF or a tabular model. Both writers run
 * the record check, let the sweep model build its basis, and then pass the points one by one to
 * the modal file set as well. The sweep model has to be prepared before it is evaluated, because
 * preparing fills the basis, the sweep and, for versions 1 and 3, the inductance table that
 * evaluation reads by point index.
 */
#include "GcLineModels.h"

#include "GcInductance.h"
#include "GcModels.h"
#include "LcfWriter.h"
#include "ModalFiles.h"
#include "ModelFiles.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>

namespace {

constexpr double kTwoPi = 6.2831853071794;

int inputError() {
    std::printf("%s\n", "Input error in evaluating GC TLine model");
    return -1075;
}

// The GC models evaluate their transforms on the flow's own grid from the low to the high
// solve; when the input asked for other points the run says which list it wrote.
void noteOwnFrequencyList(const LineModelRun& run, const LineSweep& sweep) {
    if (run.asked.empty()) return;
    // A different count settles the matter before the loop, so asked is not read past its end. The
    // tolerance is relative: at 1e9 Hz a point may be off by 1 Hz and still count as the same.
    bool same = run.asked.size() == static_cast<size_t>(sweep.count);
    for (int k = 0; same && k < sweep.count; ++k)
        same =
            std::fabs(run.asked[static_cast<size_t>(k)] - sweep.point(k)) <= 1e-9 * sweep.point(k);
    if (same) return;
    std::string text = "ORLA note: the GC line model (MODE 1) is written at its own " +
                       std::to_string(sweep.count) +
                       " frequencies from the low to the high solve, not at the FREQUENCY "
                       "sweep of the input:";
    for (int k = 0; k < sweep.count; ++k) {
        char value[32];
        std::snprintf(value, sizeof value, " %.6g", sweep.point(k));
        text += value;
    }
    text += " Hz\n";
    lineModelNote(text.c_str());
}

// A version added here also needs its own case in evaluate: the default case there reads
// pairInductance_, which stays empty unless transformVersion accepts the version.
bool knownVersion(int v) {
    return v == 0 || v == 1 || v == 2 || v == 3 || v == 11 || v == 21;
}

// Versions whose internal inductance comes from the Hilbert transform of R.
bool transformVersion(int v) {
    return v == 1 || v == 3;
}

// The writers declare it before they open the files, so abandon() runs on each later way out: a
// failed open, a failed point, and also after finish().
struct ModalAbandon {
    ~ModalAbandon() { runModalFiles().abandon(); }
};

// The sweep of one GC model: what is fixed for the sweep, and the values at each point.
class GcSweepModel {
public:
    GcSweepModel(const LineModelRun& run, const GcFrequencyLadder* ladder)
        : run_(run), record_(run.gc->items[0]), ladder_(ladder) {}

    // evaluateAt > 0: every point of the transform is taken there (the one-point LCF).
    int prepare(const RlgcResult& low, const RlgcResult& high, double fLow, double F,
                double evaluateAt) {
        // The basis comes first because internalInductances reads Rs and Lh from it.
        if (const int rc = buildLineModelBasis(run_, low, high, F, &basis_)) return rc;
        const LineSweep s = lineModelSweep(run_.settings, fLow, F);
        sweep_ = GcSweep{s, evaluateAt};
        if (transformVersion(record_.VER)) return internalInductances();
        return 0;
    }

    const GcSweep& sweep() const { return sweep_; }
    int points() const { return sweep_.count; }

    // R, L, C and G of point k at f into h.
    int evaluate(int k, double f, RlgcResult* h) {
        const ModelSettings* s = run_.settings;
        // With LOCATIONAWARESR set the roughness factor is 1 here and on the transform grid alike,
        // so R and L are made with the same scaling.
        const double sf = s->LOCATIONAWARESR ? 1.0 : gcModelFactor(f, record_, s->freqEnd);
        std::complex<double> eps;
        const int n = basis_.n;
        if (gcFitSeries(n, basis_.Lh.data(), basis_.Ch.data(), basis_.G0.data(), f, record_, &fit_,
                        &eps) != 0)
            return inputError();
        const double er = fit_.er, td = fit_.td;
        // er divides both C and G below, so a value near zero or not finite is refused here; a td
        // near zero is allowed because G has a branch for it.
        if (std::fabs(er) <= 1e-20 || !std::isfinite(er) || !std::isfinite(sf) ||
            !std::isfinite(eps.real()) || !std::isfinite(eps.imag()))
            return inputError();
        const bool legacy = s->LEGACYRINTERP != 0;
        // f must be above 0: versions 0 and 2 divide by this root, versions 11 and 21 by f itself.
        const double root = std::sqrt(f);
        for (int j = 0; j < n; ++j)
            for (int m = 0; m < n; ++m) {
                const double r0 = basis_.at(basis_.R0, j, m);
                const double rs = basis_.at(basis_.Rs, j, m);
                const double lh = basis_.at(basis_.Lh, j, m);
                // A ladder replaces the two-solve law. Without one, r0 = 2 and a skin term of 3
                // give 5 under LEGACYRINTERP, where the terms add, and 3 otherwise, where the
                // larger one holds.
                if (ladder_ != nullptr)
                    h->R[j][m] = ladderInterpolate(*ladder_, j, m, f) * sf;
                else
                    h->R[j][m] = legacy ? root * sf * rs + r0 : std::max(r0, root * sf * rs);
                switch (record_.VER) {
                    // Li = R / (2 pi f), with R = sf * rs * sqrt(f), leaves one root of f below
                    // the line, and 1e9 turns H into nH. With sf = 1, rs = 6.283e-5 and f = 1e8
                    // the added part is 1 nH/cm.
                    case 0:
                    case 2:
                        // Internal inductance of the skin law: omega Li = R (nH/cm).
                        h->L[j][m] = lh + sf * rs * 1e9 / (root * kTwoPi);
                        break;
                    // The part of L0 above lh fades with the root of frequency: with sf = 1 the
                    // result is L0 at the sweep start, and half of that part is left at four times
                    // the start.
                    case 11:
                    case 21:
                        h->L[j][m] = lh + std::sqrt(sweep_.start / f) * sf *
                                              (basis_.at(basis_.L0, j, m) - lh);
                        break;
                    default:
                        h->L[j][m] =
                            pairInductance_[static_cast<size_t>(j * n + m)][static_cast<size_t>(k)];
                        break;
                }
                h->C[j][m] = basis_.at(basis_.Ch, j, m) * eps.real() / er;
                // G0 is scaled by the fitted loss over the nominal one: er = 4, td = 0.02 and an
                // imaginary part of 0.08 give G0 back. Without the test a lossless dielectric
                // would divide by zero.
                h->G[j][m] = std::fabs(td) < 1e-20
                                 ? 0.0
                                 : basis_.at(basis_.G0, j, m) * eps.imag() / (td * er);
            }
        return 0;
    }

private:
    int oversample() const {
        const int asked = run_.settings->HILBERTOVERSAMPLE;
        if (asked > kHilbertMaxOversample) {
            std::fprintf(stderr, "ORLA warning: HILBERTOVERSAMPLE %d is above %d; %d is used\n",
                         asked, kHilbertMaxOversample, kHilbertMaxOversample);
            return kHilbertMaxOversample;
        }
        // An unset value of 0, or a negative one, becomes 1, the plain grid.
        return std::max(asked, 1);
    }

    // The inductance of every conductor pair at the sweep points; the roughness factors of the
    // transform grid are shared by all pairs.
    int internalInductances() {
        GcHilbertGrid grid{};
        if (gcHilbertGrid(sweep_, oversample(), &grid) != 0) return inputError();
        std::vector<double> sf(static_cast<size_t>(grid.count), 1.0);
        if (!run_.settings->LOCATIONAWARESR)
            for (int k = 0; k < grid.count; ++k)
                sf[static_cast<size_t>(k)] =
                    gcModelFactor(grid.frequency(k), record_, run_.settings->freqEnd);
        const int n = basis_.n;
        pairInductance_.assign(static_cast<size_t>(n) * n, {});
        // The lower triangle is computed and copied to the mirrored pair; on the diagonal the copy
        // is a self-assignment, which std::vector allows.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) {
                const double rs = basis_.at(basis_.Rs, i, j) * 100;     // ohm/m/sqrt(Hz)
                const double lext = basis_.at(basis_.Lh, i, j) * 1e-7;  // H/m
                // Here k counts points of the transform grid, not of the sweep, so it indexes sf.
                // The lambda captures locals by reference and must not outlive this pass of the
                // loop. A ladder value is per cm, hence its factor 100.
                const GcResistance resistance = [&](int k, double f) {
                    const double scale = sf[static_cast<size_t>(k)];
                    if (ladder_ != nullptr)
                        return ladderInterpolate(*ladder_, i, j, f) * scale * 100;
                    return std::sqrt(f) * rs * scale;
                };
                std::vector<double>& l = pairInductance_[static_cast<size_t>(i * n + j)];
                if (gcInternalInductance(sweep_, grid, lext, ladder_ != nullptr, resistance, &l) !=
                    0) {
                    std::printf("%s\n", "FFT of the GC internal inductance failed");
                    return -1075;
                }
                pairInductance_[static_cast<size_t>(j * n + i)] = l;
            }
        return 0;
    }

    LineModelRun run_;
    GcModelRecord record_;
    const GcFrequencyLadder* ladder_;
    LineModelBasis basis_;
    GcSweep sweep_{};
    GcDielectricFit fit_;
    std::vector<std::vector<double>> pairInductance_;  // n x n pairs, one value per sweep point
};

}  // namespace

int gcModelCheck(const LineModelRun& run) {
    if (run.settings == nullptr || run.settings->GCTLMODELA != 1) return 0;
    if (run.gc == nullptr || run.gc->count < 1 || run.gc->items == nullptr) {
        std::fprintf(stderr, "ORLA error: GCTLMODELA requires a GCMODEL section.\n");
        return -2328;
    }
    const GcModelRecord& r = run.gc->items[0];
    // Written as a negated comparison so that a NaN is refused too.
    if (!(r.REFFREQ > 0) || !std::isfinite(r.REFFREQ)) {
        std::fprintf(stderr, "ORLA error: GCMODEL needs a REFFREQ above 0.\n");
        return -2328;
    }
    if (!knownVersion(r.VER)) {
        std::printf("%s\n", "GC-TL Model version unknown");
        return -1075;
    }
    return 0;
}

int writeGcTlineModel(const LineModelRun& run, FILE* out, double fLow, RlgcResult* low, double F,
                      RlgcResult* high, const GcFrequencyLadder* ladder) {
    if (out == nullptr || low == nullptr || high == nullptr || run.settings == nullptr)
        return -1077;
    if (const int rc = gcModelCheck(run)) return rc;
    // gcModelCheck also returns 0 when the GC model is switched off, so that case is refused
    // separately.
    if (run.settings->GCTLMODELA != 1) return -1075;
    ModelSettings* s = run.settings;
    ModalFileSet& files = runModalFiles();
    ModalAbandon abandon;
    if (const int rc = files.open(*s)) return rc;
    if (std::getenv("GCMODEL") != nullptr)
        std::printf("\n   Freq  \t SF  \t\t\t E_real \t E_imag\n");
    const bool single = s->QMLCFEXCLFREQ > 0;
    GcSweepModel model(run, ladder);
    if (const int rc = model.prepare(*low, *high, fLow, F, single ? s->QMLCFEXCLFREQ : 0.0))
        return rc;
    const int points = single ? 1 : model.points();
    if (!single) noteOwnFrequencyList(run, model.sweep());
    for (int k = 0; k < points; ++k) {
        const double f = single ? s->QMLCFEXCLFREQ : model.sweep().point(k);
        // low is input and work space at once: prepare has to take it in before the first evaluate
        // overwrites it.
        if (const int rc = model.evaluate(k, f, low)) return rc;
        if (writeLcfFile(low, s, out, f, k) != 0) return -1077;
        if (const int rc = files.addPoint(*low, f, run.conductancePerHz)) return rc;
    }
    return files.finish();
}

int writeGcTabularModel(const LineModelRun& run, FILE* out, double fLow, RlgcResult* low, double F,
                        RlgcResult* high, const GcFrequencyLadder* ladder) {
    if (out == nullptr || low == nullptr || high == nullptr || run.settings == nullptr)
        return -1077;
    if (const int rc = gcModelCheck(run)) return rc;
    if (run.settings->GCTLMODELA != 1) return -1075;
    ModelSettings* s = run.settings;
    GcSweepModel model(run, ladder);
    if (const int rc = model.prepare(*low, *high, fLow, F, 0.0)) return rc;
    const int m = model.points();
    noteOwnFrequencyList(run, model.sweep());
    // writeTabFile takes the whole sweep in one call, so each point gets a holder of its own,
    // sized by low's conductor count, and low is left as it was.
    HolderArray holders(m, low->count);
    std::vector<double> frequencies(static_cast<size_t>(m));
    ModalFileSet& files = runModalFiles();
    ModalAbandon abandon;
    if (const int rc = files.open(*s)) return rc;
    for (int k = 0; k < m; ++k) {
        const double f = model.sweep().point(k);
        RlgcResult* h = holders.items[static_cast<size_t>(k)];
        frequencies[static_cast<size_t>(k)] = f;
        if (const int rc = model.evaluate(k, f, h)) return rc;
        if (const int rc = files.addPoint(*h, f, run.conductancePerHz)) return rc;
    }
    if (const int rc = files.finish()) return rc;
    if (writeTabFile(m, holders.items.data(), frequencies.data(), s, out) != 0) {
        std::printf("%s\n", "Error in creation of quick-mode Tabular model");
        return -1077;
    }
    return 0;
}

int writeGcTlineModel(FILE* out, double fLow, RlgcResult* low, double F, RlgcResult* high,
                      GcFrequencyLadder* ladder) {
    return writeGcTlineModel(rootLineModelRun(), out, fLow, low, F, high, ladder);
}

int writeGcTabularModel(FILE* out, double fLow, RlgcResult* low, double F, RlgcResult* high,
                        GcFrequencyLadder* ladder) {
    return writeGcTabularModel(rootLineModelRun(), out, fLow, low, F, high, ladder);
}
