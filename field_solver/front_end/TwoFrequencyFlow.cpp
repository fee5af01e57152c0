#include "TwoFrequencyFlow.h"

#include "DenseMatrix.h"
#include "FamilyOps.h"
#include "GcLineModels.h"
#include "InductFamily.h"
#include "LineModels.h"
#include "ModelFiles.h"
#include "OutputDispatch.h"
#include "PostProcess.h"
#include "ProcessTables.h"
#include "SessionOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

int gAirStackSolve = 0;

namespace {

const LineModelWriters kDefaultWriters{
    writeRlgcFile,       writeTlineModel, writeGcTlineModel, writeTabularModel,
    writeGcTabularModel, nullptr,         nullptr,           nullptr,
    nullptr};
LineModelWriters gWriters = kDefaultWriters;

// Square of the speed of light in m/s, as the nearest double; with C in pF/cm, Cinv / c^2 x 1e17
// is L in nH/cm.
constexpr double kLightSquared = 89875517873681760.0;

struct HolderFree {
    void operator()(RlgcResult* r) const { freeRlgcResult(r); }
};
using HolderPtr = std::unique_ptr<RlgcResult, HolderFree>;

struct LadderFree {
    void operator()(GcFrequencyLadder* l) const { gcFrequencyLadderFree(l); }
};
using LadderPtr = std::unique_ptr<GcFrequencyLadder, LadderFree>;

HolderPtr newHolder(int n) {
    RlgcResult* r = nullptr;
    allocRlgcResult(n, &r);
    return HolderPtr(r);
}

void storeLadderResistance(GcFrequencyLadder* ladder, int k, const RlgcResult* r) {
    for (int i = 0; i < r->count; ++i)
        for (int j = 0; j < r->count; ++j) rmatSet(ladder->matrices[k], i, j, r->R[i][j]);
}

// Zeroed C and G of the holder's size.
void clearCG(RlgcResult* r) {
    for (int i = 0; i < r->count; ++i)
        for (int j = 0; j < r->count; ++j) r->C[i][j] = r->G[i][j] = 0;
}

bool inhomogeneous(const StackRecord* s) {
    if (s->topPlane == nullptr || s->blockCount > 0) return true;
    for (int k = 1; k < s->layerCount; ++k)
        if (s->layers[k].epsilon != s->layers[0].epsilon) return true;
    return false;
}

// A copy of the stack with every permittivity 1.0; the planes are shared, not owned.
struct AirStack {
    StackRecord stack{};
    std::unique_ptr<LayerRecord[]> layers;
    std::unique_ptr<DielectricBlock[]> blocks;
    explicit AirStack(const StackRecord* s) : stack(*s) {
        layers.reset(new LayerRecord[static_cast<size_t>(std::max<int>(s->layerCount, 1))]);
        blocks.reset(new DielectricBlock[static_cast<size_t>(std::max<int>(s->blockCount, 1))]);
        for (int k = 0; k < s->layerCount; ++k) {
            layers[static_cast<size_t>(k)] = s->layers[k];
            layers[static_cast<size_t>(k)].epsilon = 1.0;
        }
        for (int k = 0; k < s->blockCount; ++k) {
            blocks[static_cast<size_t>(k)] = s->blocks[k];
            blocks[static_cast<size_t>(k)].epsilon = 1.0;
        }
        stack.layers = layers.get();
        stack.blocks = blocks.get();
    }
};

// High-frequency L from the capacitance of the same lines in air (or, in a homogeneous
// dielectric, from the solved C and its permittivity): L = eps0 mu0 C0^-1.
int inductanceFromCapacitance(RlgcResult* low, RlgcResult* high, int k) {
    const FamilyOps& sfem = familyOps(kFamilySfem);
    StackRecord* own = gSessionRoot->stack;
    const bool air = own == nullptr || inhomogeneous(own);
    const int n = low->count;
    std::unique_ptr<RealMatrix, void (*)(RealMatrix*)> c0(rmatNew(n, n),
                                                          [](RealMatrix* m) { matFree(m); });
    if (air) {
        if (own == nullptr || sfem.setStack == nullptr || sfem.solve == nullptr)
            return kUnsupportedSolver;
        AirStack copy(own);
        gSessionRoot->stack = &copy.stack;
        int rc = sfem.setStack(&copy.stack);
        if (rc == 0) {
            gAirStackSolve = 1;
            rc = sfem.solve(high, k);
            gAirStackSolve = 0;
        }
        gSessionRoot->stack = own;
        if (rc != 0) return rc;
        // The air solve must see the same conductors as the low-frequency one.
        if (high->count != n || high->C == nullptr) return -1075;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) rmatSet(c0.get(), i, j, high->C[i][j]);
    } else {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) rmatSet(c0.get(), i, j, low->C[i][j]);
    }
    if (const int rc = rmatSymInvert(c0.get(), 0)) return rc < 0 ? rc : -1075;
    const double scale = air ? kLightSquared : kLightSquared / own->layers[0].epsilon;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            high->L[i][j] = high->L[j][i] = rmatGet(c0.get(), i, j) / scale * 1e17;
    if (air) {
        if (const int rc = sfem.setStack(own)) return rc;
    } else {
        high->count = n;
        clearCG(high);
    }
    return 0;
}

// With a process file the bars of R and L are drawn as the stack flow draws them: each in its
// metal layer (the conductor records already hold the layer's z range and conductivity), x
// shrunk by SHRINKFACTOR and widened by the layer's DLR under APPLYDLR, with the scattering
// model's conductivity under INCLSCATT; the top plane sits on the process stack. For as long as
// it lives the root holds outlines drawn that way; without a process file it changes nothing.
class ProcessOutlines {
public:
    explicit ProcessOutlines(SessionRoot* root) : root_(root) {
        const ModelSettings* r = root->settings;
        if (std::strlen(r->processFile) <= 5 || root->dielectricTable == nullptr) return;
        const double shrink = processShrinkFactor(r);
        for (const ConductorNode* n = root->conductors; n != nullptr && n->conductor != nullptr;
             n = n->next)
            records_.push_back(drawn(*n->conductor, shrink));
        nodes_.resize(records_.size());
        for (size_t k = 0; k < records_.size(); ++k) {
            nodes_[k].conductor = &records_[k];
            nodes_[k].next = k + 1 < records_.size() ? &nodes_[k + 1] : nullptr;
        }
        conductors_ = root->conductors;
        root->conductors = nodes_.empty() ? nullptr : nodes_.data();
        if (root->stack != nullptr) {
            stack_ = root->stack;
            view_ = *stack_;
            layer_ = LayerRecord{};
            layer_.thickness = processStackTop(root->dielectricTable);
            layer_.epsilon = 1.0;
            view_.layers = &layer_;
            view_.layerCount = 1;
            view_.blockCount = 0;
            view_.blocks = nullptr;
            root->stack = &view_;
        }
        swapped_ = true;
    }
    ~ProcessOutlines() {
        if (!swapped_) return;
        root_->conductors = conductors_;
        if (stack_ != nullptr) root_->stack = stack_;
    }
    ProcessOutlines(const ProcessOutlines&) = delete;
    ProcessOutlines& operator=(const ProcessOutlines&) = delete;

private:
    ConductorRecord drawn(const ConductorRecord& c, double shrink) const {
        const ModelSettings* r = root_->settings;
        const DielectricTable* table = root_->dielectricTable;
        const int metal = stackLayerIndex(c.layer);
        const int e = processMetalEntry(table, c.layer);
        const double d = e >= 0 && r->APPLYDLR ? table->dlr[e] * 1e-6 : 0.0;  // m
        ConductorRecord out = stackFlowOutline(c, d, shrink);
        if (r->INCLSCATT) {
            // The bars' own conductivity: the scattering model over the box the bars take.
            const double sigma = barScatteringConductivity(r, metal, out.originX * 1e6,
                                                           (out.originX + out.width) * 1e6);
            if (std::isfinite(sigma) && sigma > 0) out.conductivity = sigma;
        }
        return out;
    }

    SessionRoot* root_;
    bool swapped_ = false;
    std::vector<ConductorRecord> records_;
    std::vector<ConductorNode> nodes_;
    ConductorNode* conductors_ = nullptr;
    StackRecord* stack_ = nullptr;
    StackRecord view_{};
    LayerRecord layer_{};
};

int solveLowSfem(RlgcResult* low, int k, const ModelSettings* r, LadderPtr* ladder) {
    const FamilyOps& sfem = familyOps(kFamilySfem);
    const FamilyOps& induct = familyOps(kFamilyInduct);
    if (sfem.solve == nullptr || induct.solve == nullptr) return kUnsupportedSolver;
    if (const int rc = sfem.solve(low, k)) return rc;
    if (const int rc = induct.solve(low, 0)) return rc;
    if (const int rc = outlineRlOfSlantedTrapezoids(low, r->freqBeg)) return rc;
    if (r->GCFREQDIV == 0) return 0;
    ladder->reset(gcFrequencyLadder(std::max(r->freqEnd, 1e9), low->count, r->GCFREQDIV));
    if (!*ladder) return -1002;
    GcFrequencyLadder* l = ladder->get();
    storeLadderResistance(l, 0, low);
    const int h = gcFirstHighFrequency(l->count, l->points);
    if (h < 0) {
        std::fprintf(stderr, "Bad frequency range for accurate GC flow\n");
        return -1075;
    }
    for (int i = h - 1; i >= 1; --i) {
        gSessionRoot->settings->freqBeg = l->points[i];
        if (const int rc = induct.solve(low, 0)) return rc;
        if (const int rc = outlineRlOfSlantedTrapezoids(low, l->points[i])) return rc;
        storeLadderResistance(l, i, low);
    }
    return 0;
}

int solveHighSfem(RlgcResult* low, RlgcResult* high, int k, ModelSettings* r,
                  GcFrequencyLadder* ladder) {
    const FamilyOps& sfem = familyOps(kFamilySfem);
    if (const int rc = sfem.solve(high, k)) return rc;
    if (r->MOMFORHIGHFREQRES != 0) {
        if (gWriters.qstFill == nullptr) return -1075;
        // On a process stack the surface R follows the outlines the bars of R and L take.
        const ProcessOutlines process(gSessionRoot);
        if (ladder != nullptr) {
            const double saved = r->freqBeg;
            const int h = gcFirstHighFrequency(ladder->count, ladder->points);
            for (int i = std::max(h, 0); i <= ladder->count - 2; ++i) {
                r->freqBeg = r->freqEnd = ladder->points[i];
                if (const int rc = gWriters.qstFill(high)) return rc;
                storeLadderResistance(ladder, i, high);
            }
            r->freqBeg = r->freqEnd = saved;
        }
        if (const int rc = gWriters.qstFill(high)) return rc;
        if (ladder != nullptr) storeLadderResistance(ladder, ladder->count - 1, high);
    } else {
        if (const int rc = familyOps(kFamilyInduct).solve(high, 0)) return rc;
        if (const int rc = outlineRlOfSlantedTrapezoids(high, r->freqEnd)) return rc;
    }
    return inductanceFromCapacitance(low, high, k);
}

int writeModels(FILE* out, int kind, double top, RlgcResult* low, RlgcResult* high,
                const ModelSettings* r, GcFrequencyLadder* ladder) {
    const bool gc = r->GCTLMODELA == 1;
    switch (kind) {
        case 2:
            return gWriters.rlgc != nullptr ? gWriters.rlgc(out, top, low, high) : -1066;
        case 3:
            if (gc)
                return gWriters.gcTline != nullptr
                           ? gWriters.gcTline(out, 1.0, low, top, high, ladder)
                           : -1066;
            return gWriters.tline != nullptr ? gWriters.tline(out, 1.0, low, top, high) : -1066;
        case 6:
            if (gc)
                return gWriters.gcTabular != nullptr
                           ? gWriters.gcTabular(out, 1.0, low, top, high, ladder)
                           : -1066;
            return gWriters.tabular != nullptr ? gWriters.tabular(out, 1.0, low, top, high) : -1066;
        case 4:
            return writeSpLineModel(out, 1.0, low, top, high);
        default:
            return -1066;
    }
}

bool anyPolygon() {
    for (const ConductorNode* n = gSessionRoot->conductors; n != nullptr && n->conductor != nullptr;
         n = n->next)
        if (std::strncmp(n->conductor->shape, "POLY", 4) == 0) return true;
    return false;
}

bool anySlantedTrapezoid() {
    for (const ConductorNode* n = gSessionRoot->conductors; n != nullptr && n->conductor != nullptr;
         n = n->next)
        if (isSlantedTrapezoid(n->conductor)) return true;
    return false;
}

}  // namespace

void setLineModelWriters(const LineModelWriters& writers) {
    gWriters = writers;
}

LineModelWriters currentLineModelWriters() {
    return gWriters;
}

void resetLineModelWriters() {
    gWriters = kDefaultWriters;
}

int outlineRlOfSlantedTrapezoids(RlgcResult* h, double frequency, double scale) {
    if (gSessionRoot == nullptr || gSessionRoot->settings == nullptr) return 0;
    if (!anySlantedTrapezoid()) return 0;
    if (gWriters.qstVolume == nullptr) return -1075;
    HolderPtr own = newHolder(0);
    {
        const ProcessOutlines process(gSessionRoot);
        if (const int rc = gWriters.qstVolume(own.get(), frequency)) return rc;
    }
    // Floating groups come last and carry no net current: their rows are dropped.
    const int n = h->count;
    if (own->count < n || h->R == nullptr || h->L == nullptr) return -1075;
    // The outlines' R and L take the place of the bars' of the boxes of mean width as the lean
    // grows past the hair, in full from kFullSlant on: the two differ by up to the tolerance
    // of either (the filaments' R of a 20 mm strip lay 1.2 % above the bars'), and the line
    // must not step where the slant starts to count.
    const double w = slantWeight(gSessionRoot->conductors);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            h->R[i][j] += (own->R[i][j] * scale - h->R[i][j]) * w;
            h->L[i][j] += (own->L[i][j] * scale - h->L[i][j]) * w;
        }
    return 0;
}

// The GC line models' inputs are refused before any solve.
static int checkGcInputs(int kind) {
    if (kind != kOutputLcf && kind != kOutputTab) return 0;
    return gcModelCheck(rootLineModelRun());
}

int writeQstModel(FILE* out, int kind) {
    ModelSettings* r = gSessionRoot->settings;
    if (const int rc = checkGcInputs(kind)) return rc;
    // Every road of this flow inverts through the math library: its work buffer is mapped
    // before any solve, or the run ends at once with its size.
    if (const int rc = mathLibraryReady()) return rc;
    noteAskedSweep(r);
    r->freqBeg = 1.0;
    if (r->freqEnd < 1e9) r->freqEnd = 1e9;
    const double top = r->freqEnd;
    int n = 0;
    if (conductorCountCheck(gSessionRoot->conductors, &n) != 0) n = 0;
    HolderPtr low = newHolder(n), high = newHolder(n);
    if (gSolverFamily != kFamilySfem || gWriters.qstPartialImpedance == nullptr) return -1075;
    const bool surfaceR = r->MOMFORHIGHFREQRES != 0 && gWriters.qstFill != nullptr;
    // Under the surface road the filaments' top-frequency R would only be replaced.
    if (const int rc = gWriters.qstPartialImpedance(low.get(), high.get(), top, !surfaceR))
        return rc;
    // The outlines are sound once the filament flow has taken them.
    if (surfaceR && gWriters.qstFits != nullptr)
        if (const int rc = gWriters.qstFits(top)) return rc;
    // The top frequency's R comes from the surface formulation, as on the road of boxes with
    // the same setting: one outline gives one R whether it is written as a box or a polygon.
    // The external L of the capacitance step stays.
    if (surfaceR) {
        const int count = high->count;
        std::vector<double> external;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) external.push_back(high->L[i][j]);
        r->freqBeg = r->freqEnd = top;
        const int rc = gWriters.qstFill(high.get());
        r->freqBeg = 1.0;
        if (rc != 0) return rc;
        if (high->count != count) return -1075;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j)
                high->L[i][j] = external[static_cast<size_t>(i * count + j)];
    }
    // The flow solves every group; floats leave C and G by elimination, R and L by dropping
    // their rows (no net charge, no net current), as a MODE 0 sweep point does.
    if (reduceFloatsOfSolvedHolder(low.get()) != 0 || reduceFloatsOfSolvedHolder(high.get()) != 0)
        return -1075;
    return writeModels(out, kind, top, low.get(), high.get(), r, nullptr);
}

int postProcessResults(FILE* out, int kind) {
    if (gSessionRoot == nullptr || gSessionRoot->settings == nullptr) return -1075;
    ModelSettings* r = gSessionRoot->settings;
    if (std::strncmp(r->solver, "POLYIND", 7) == 0) return writeQstModel(out, kind);
    if (r->firstFloat >= 1) {
        std::fprintf(stderr, "\nWarning: Floats are covered by POLYIND:* solver only.\n");
        return writeQstModel(out, kind);
    }
    if (anyPolygon()) {
        std::fprintf(stderr, "\nWarning: Solver should be POLYIND:* instead of INDUCT:*\n");
        // No POLYIND name is taken by this build: say which setting does solve them.
        std::fprintf(stderr,
                     "ORLA note: polygon conductors are solved by SOLVER INDUCT:SFEM with MODE 1 "
                     "(POLYIND solver names are refused)\n");
        return writeQstModel(out, kind);
    }
    if (const int rc = checkGcInputs(kind)) return rc;
    // The SFEM road inverts the air capacitance, the GC models their inductance, through the
    // math library: its work buffer is mapped before any solve, or the run ends at once.
    if (gSolverFamily == kFamilySfem || r->GCTLMODELA == 1)
        if (const int rc = mathLibraryReady()) return rc;
    int n = 0;
    if (const int rc = conductorCountCheck(gSessionRoot->conductors, &n)) return rc;
    // The top frequency's surface system is the largest of the flow: refused before any solve
    // when it cannot fit.
    const double top = std::max(r->freqEnd, 1e9);
    if (gSolverFamily == kFamilySfem && r->MOMFORHIGHFREQRES != 0 && gWriters.qstFits != nullptr)
        if (const int rc = gWriters.qstFits(top)) return rc;
    HolderPtr low = newHolder(n), high = newHolder(n);
    noteAskedSweep(r);
    r->freqBeg = 1.0;
    // The TAB and SP models come from the LCF solves.
    const int k = kind == 6 || kind == 4 ? 3 : kind;
    LadderPtr ladder;
    if (gSolverFamily == kFamilySfem) {
        if (const int rc = solveLowSfem(low.get(), k, r, &ladder)) return rc;
    } else {
        if (r->GCFREQDIV != 0) {
            // The library does not end the process: the message, then the run's failure.
            std::fprintf(stderr,
                         "ORLA Error: GCFREQDIV requires induct:sfem as the solver pair.\n");
            return -1075;
        }
        if (familySolve(low.get(), k) != 0) return -1075;
        if (const int rc = outlineRlOfSlantedTrapezoids(low.get(), 1.0)) return rc;
    }
    r->freqBeg = r->freqEnd = top;
    if (gSolverFamily == kFamilySfem) {
        if (const int rc = solveHighSfem(low.get(), high.get(), k, r, ladder.get())) return rc;
    } else {
        if (familySolve(high.get(), k) != 0) return -1075;
        high->count = low->count;
        clearCG(high.get());
        if (const int rc = outlineRlOfSlantedTrapezoids(high.get(), top)) return rc;
    }
    for (int i = 0; i < low->count; ++i)
        for (int j = 0; j < low->count; ++j) {
            high->C[i][j] = low->C[i][j];
            high->G[i][j] = low->G[i][j];
        }
    for (const RlgcResult* solved : {low.get(), high.get()}) {
        std::string message;
        if (const int rc = checkPhysicalRL(solved, solved == low.get() ? 1.0 : top, &message)) {
            runMessage(message.c_str());
            return rc;
        }
    }
    if (r->ZERONEGATIVERES > 0) {
        warnLargeOffDiagonalR(low.get());
        warnLargeOffDiagonalR(high.get());
        raiseOffDiagonalR(low.get(), high.get());
    }
    return writeModels(out, kind, top, low.get(), high.get(), r, ladder.get());
}
