#include "OutputDispatch.h"

#include "FamilyOps.h"
#include "LcfWriter.h"
#include "ModalFiles.h"
#include "ModelFiles.h"
#include "PendingFile.h"
#include "PostProcess.h"
#include "ProcessTables.h"
#include "RunTemporaryFiles.h"
#include "Session.h"
#include "SessionOps.h"
#include "SpFile.h"
#include "StackFlow.h"
#include "TwoFrequencyFlow.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

SweepProgress gProgress = nullptr;
RunMessage gRunMessage = nullptr;
OutputWriters gWriters{postProcessResults, writeTabFile};

struct HolderFree {
    void operator()(RlgcResult* r) const { freeRlgcResult(r); }
};
using HolderPtr = std::unique_ptr<RlgcResult, HolderFree>;

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void upperCase(char* text) {
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

bool isRcCircuit(const char* type) {
    return std::strcmp(type, "RC") == 0 || std::strcmp(type, "RLC") == 0;
}

// A family whose mode-4 solve leaves matrices out (SFEM gives C and G only) cannot make the
// SP output.
bool hasRlgc(const RlgcResult* h) {
    return h->R != nullptr && h->L != nullptr && h->G != nullptr && h->C != nullptr;
}

// The line's length; INDUCT keeps it in micrometres.
double lineLengthCm() {
    return gSessionRoot->stack != nullptr ? gSessionRoot->stack->lineLength * 1e-4 : 0.0;
}

// The solve of one frequency point; `first` for the sweep's first.
int solvePoint(RlgcResult* h, int kind, bool first) {
    // The SFEM family solves an SP point as an LCF point (its own C and G, INDUCT's R and L,
    // per centimetre); the INDUCT family has a solve of its own for equivalent circuits.
    if (kind == kOutputSp && gSolverFamily != kFamilySfem) {
        if (const int rc = familySolve(h, 4)) return rc;
        if (!hasRlgc(h)) return -1067;
        // A lumped circuit's holder carries totals over the line.
        const ModelSettings* r = gSessionRoot->settings;
        return outlineRlOfSlantedTrapezoids(h, r->freqBeg,
                                            isRcCircuit(r->CIRCUITTYPE) ? lineLengthCm() : 1.0);
    }
    if (gSolverFamily == kFamilySfem) {
        const FamilyOps& sfem = familyOps(kFamilySfem);
        const FamilyOps& induct = familyOps(kFamilyInduct);
        if (sfem.solve == nullptr || induct.solve == nullptr) return kUnsupportedSolver;
        // R and L grow with frequency: a sweep whose top point cannot fit ends before the
        // capacitance is solved.
        if (first)
            if (const int rc = induct.solve(h, 5)) return rc;
        if (const int rc = sfem.solve(h, 3)) return rc;
        if (const int rc = induct.solve(h, 0)) return rc;
        if (const int rc = outlineRlOfSlantedTrapezoids(h, gSessionRoot->settings->freqBeg))
            return rc;
        // Every conductor has a positive self-capacitance: a zero or non-finite one is no
        // model to write, so the run ends with the extraction error instead.
        for (int i = 0; i < h->count; ++i) {
            const double c = h->C != nullptr ? h->C[i][i] : 0.0;
            if (!(c > 0.0) || !std::isfinite(c)) {
                std::fprintf(stderr, "-E- SFEM gave no capacitance for conductor %d\n", i + 1);
                return -1060;
            }
        }
        return 0;
    }
    if (const int rc = familySolve(h, 3)) return rc;
    return outlineRlOfSlantedTrapezoids(h, gSessionRoot->settings->freqBeg);
}

// Solves every sweep point into h and hands it to perPoint; the root's freqBeg holds the point.
template <typename PerPoint>
int sweep(ModelSettings* r, RlgcResult* h, int kind, PerPoint perPoint) {
    std::vector<double> points;
    if (const int rc = sweepFrequencies(r->numFreq, r->freqBeg, r->freqEnd, r->freqScale, &points))
        return rc;
    if (!startsWith(r->freqScale, "LIN") && !startsWith(r->freqScale, "LOG"))
        std::strcpy(r->freqScale, "LOG");
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        r->freqBeg = points[static_cast<size_t>(i)];
        if (gProgress != nullptr) gProgress(i, n, r->freqBeg);
        if (const int rc = solvePoint(h, kind, i == 0)) return rc;
        if (r->ZERONEGATIVERES > 0) warnLargeOffDiagonalR(h);
        // A lumped circuit's holder carries totals, not a line's values per length.
        if (!isRcCircuit(r->CIRCUITTYPE)) {
            std::string message;
            if (const int rc = checkPhysicalRL(h, r->freqBeg, &message)) {
                runMessage(message.c_str());
                return rc;
            }
        }
        if (const int rc = runModalFiles().addPoint(*h, r->freqBeg, gSolverFamily != kFamilyFdev))
            return rc;
        if (const int rc = perPoint(i, r->freqBeg)) return rc;
    }
    return 0;
}

// The model file goes in place only once it is complete.
using ModelFilePtr = std::unique_ptr<PendingFile>;

// A road that ends while its model file is still open says which write failed and why (a full
// disk, a file-size limit), beside the code of the writer that met it.
struct WriteFailureNote {
    explicit WriteFailureNote(const PendingFile* file) : file_(file) {}
    explicit WriteFailureNote(const ModelFilePtr& file) : owned_(&file) {}
    ~WriteFailureNote() {
        const PendingFile* file = owned_ != nullptr ? owned_->get() : file_;
        if (file == nullptr || !file->isValid()) return;
        const std::string reason = file->writeFailure();
        if (!reason.empty())
            runMessage(("ORLA output error: the model file " + file->path() +
                        " could not be written (" + reason + ")\n")
                           .c_str());
    }
    WriteFailureNote(const WriteFailureNote&) = delete;
    WriteFailureNote& operator=(const WriteFailureNote&) = delete;

private:
    const PendingFile* file_ = nullptr;
    const ModelFilePtr* owned_ = nullptr;
};

int openModelFile(const ModelSettings* r, const RlgcResult* caller, ModelFilePtr* out) {
    if (r->rlgcfile[0] == '\0' || caller != nullptr) return 0;
    out->reset(new PendingFile(r->rlgcfile));
    if ((*out)->isValid()) return 0;
    runMessage(("ORLA output error: the model file " + (*out)->path() + " cannot be written (" +
                (*out)->failure() + ")\n")
                   .c_str());
    out->reset();
    return -1052;
}

int commitModelFile(ModelFilePtr* out, int failure) {
    if (!*out) return 0;
    const bool done = (*out)->commit();
    if (!done)
        runMessage(("ORLA output error: the model file " + (*out)->path() +
                    " could not be written (" + (*out)->failure() + ")\n")
                       .c_str());
    out->reset();
    return done ? 0 : failure;
}

// The Zc, Gamma and network files of FDFILEOUTPUT. In MODE 1 the two-frequency writers open
// them for their own points, so they are not opened here a second time.
int openModalFiles(const ModelSettings* r) {
    if (r->mode == 1) return 0;
    return runModalFiles().open(*r);
}

// Unfinished modal files are dropped when a road ends early.
struct ModalFilesGuard {
    ~ModalFilesGuard() { runModalFiles().abandon(); }
};

int cleanup() {
    const ModelSettings* r = gSessionRoot != nullptr ? gSessionRoot->settings : nullptr;
    if (gSessionRoot != nullptr && gSessionRoot->scatteringReady && r != nullptr && r->INCLSCATT)
        layerCoeffTableFree();
    removeTemporaryFiles();
    return 0;
}

int runLcf(RlgcResult* caller, ModelSettings* r) {
    if (gSolverFamily == kFamilyEfem) return -1067;
    if (isRcCircuit(r->CIRCUITTYPE)) {
        removeTemporaryFiles();
        return -1033;
    }
    if (std::strcmp(r->CIRCUITTYPE, "NONE") == 0) std::strcpy(r->CIRCUITTYPE, "TLINE");
    if (std::strchr(r->INDUCTPOR, '{') != nullptr) return runModelAndWrite(caller, kOutputSp);
    ModelFilePtr out;
    if (const int rc = openModelFile(r, caller, &out)) return rc;
    const WriteFailureNote writeNote(out);
    ModalFilesGuard modalGuard;
    if (const int rc = openModalFiles(r)) return rc;
    if (!out) return -1052;
    if (r->mode == 1) {
        if (gWriters.postProcess == nullptr) return -1066;
        if (const int rc = gWriters.postProcess(out->file(), kOutputLcf)) return rc;
        std::fprintf(out->file(), "end\n");
        if (const int rc = commitModelFile(&out, -1077)) return rc;
        removeTemporaryFiles();
        return 0;
    }
    if (r->FDEVFASTFRQSWEEP == 1 &&
        (std::strcmp(r->solver, "FDEV") == 0 || std::strcmp(r->solver, "FDEV3D") == 0))
        return familySolve(caller, 3);
    HolderPtr h(static_cast<RlgcResult*>(checkedCalloc(1, sizeof(RlgcResult))));
    const int rc = sweep(r, h.get(), kOutputLcf, [&](int i, double f) {
        return writeLcfFile(h.get(), r, out->file(), f, i) != 0 ? -1077 : 0;
    });
    if (rc != 0) return rc;
    if (const int finished = runModalFiles().finish()) return finished;
    std::fprintf(out->file(), "end\n");
    if (const int committed = commitModelFile(&out, -1077)) return committed;
    return cleanup();
}

// An SFEM point holds values per centimetre; the sub-circuit writer takes totals over the line.
void perCentimetreToTotals(RlgcResult* h) {
    const double lengthCm = lineLengthCm();
    for (double** m : {h->R, h->L, h->C, h->G})
        for (int i = 0; m != nullptr && i < h->count; ++i)
            for (int j = 0; j < h->count; ++j) m[i][j] *= lengthCm;
}

// The SP kind: line blocks per point (TLINE), or one sub-circuit from the first point (RC, RLC),
// written under a temporary name and renamed into place once complete.
int runSp(ModelSettings* r) {
    if (gSolverFamily == kFamilyEfem) return -1067;
    if (std::strcmp(r->CIRCUITTYPE, "TLINE") == 0 && std::strcmp(r->INDUCTPOR, "OFF") == 0) {
        if (const int rc = runLcf(nullptr, r)) return rc;
        return cleanup();
    }
    if (std::strcmp(r->CIRCUITTYPE, "NONE") == 0) std::strcpy(r->CIRCUITTYPE, "RC");
    if (r->rlgcfile[0] == '\0') return -1052;
    PendingFile pending(r->rlgcfile);
    if (!pending.isValid()) {
        runMessage(("ORLA output error: the model file " + pending.path() + " cannot be written (" +
                    pending.failure() + ")\n")
                       .c_str());
        return -1052;
    }
    FILE* out = pending.file();
    const WriteFailureNote writeNote(&pending);
    const bool lumped = isRcCircuit(r->CIRCUITTYPE);
    ModalFilesGuard modalGuard;
    if (!lumped)
        if (const int rc = openModalFiles(r)) return rc;
    HolderPtr h(static_cast<RlgcResult*>(checkedCalloc(1, sizeof(RlgcResult))));
    // Returned by the per-point step once the sub-circuit is written: the sweep ends there.
    constexpr int kSubCircuitWritten = 1;
    int rc = 0;
    const bool sfem = gSolverFamily == kFamilySfem;
    if (lumped && sfem && r->mode == 1) {
        // MODE 1 takes R and L from its two-frequency flow: the sub-circuit is that line at the
        // first point of the sweep.
        if (gWriters.postProcess == nullptr) return -1066;
        rc = gWriters.postProcess(out, kOutputSp);
    } else if (lumped) {
        rc = sweep(r, h.get(), kOutputSp, [&](int, double) {
            if (sfem) perCentimetreToTotals(h.get());
            if (writeSpFile(h.get(), r, out, r->EQVTCKTNSEG) == 0) return kSubCircuitWritten;
            const orlaSession* s = gSessionRoot->session;
            if (s != nullptr && s->message[0] != '\0') std::fprintf(stderr, "%s\n", s->message);
            return -1087;
        });
        if (rc == kSubCircuitWritten) rc = 0;
    } else {
        rc = sweep(r, h.get(), kOutputSp, [&](int i, double f) {
            return writeLcfFile(h.get(), r, out, f, i) != 0 ? -1077 : 0;
        });
    }
    if (rc != 0) return rc;
    if (!lumped)
        if (const int finished = runModalFiles().finish()) return finished;
    if (std::strcmp(r->CIRCUITTYPE, "TLINE") == 0) std::fprintf(out, "end\n");
    if (!pending.commit()) {
        runMessage(("ORLA output error: the model file " + pending.path() +
                    " could not be written (" + pending.failure() + ")\n")
                       .c_str());
        return -1077;
    }
    return cleanup();
}

int runTab(ModelSettings* r) {
    ModelFilePtr out;
    if (const int rc = openModelFile(r, nullptr, &out)) return rc;
    if (!out) return -1052;
    const WriteFailureNote writeNote(out);
    ModalFilesGuard modalGuard;
    if (const int rc = openModalFiles(r)) return rc;
    if (r->mode == 1) {
        if (gWriters.postProcess == nullptr) return -1066;
        if (const int rc = gWriters.postProcess(out->file(), kOutputTab)) return rc;
        if (const int rc = commitModelFile(&out, -1077)) return rc;
        removeTemporaryFiles();
        return 0;
    }
    if (gWriters.writeTab == nullptr) return -1066;
    std::vector<HolderPtr> copies;
    std::vector<double> frequencies;
    HolderPtr h(static_cast<RlgcResult*>(checkedCalloc(1, sizeof(RlgcResult))));
    const int rc = sweep(r, h.get(), kOutputTab, [&](int, double f) {
        RlgcResult* copy = nullptr;
        allocRlgcResult(h->count, &copy);
        for (int i = 0; i < h->count; ++i)
            for (int j = 0; j < h->count; ++j) {
                copy->R[i][j] = h->R[i][j];
                copy->L[i][j] = h->L[i][j];
                copy->G[i][j] = h->G[i][j];
                copy->C[i][j] = h->C[i][j];
            }
        copies.emplace_back(copy);
        frequencies.push_back(f);
        return 0;
    });
    if (rc != 0) return rc;
    if (const int finished = runModalFiles().finish()) return finished;
    std::vector<RlgcResult*> points;
    for (const HolderPtr& c : copies) points.push_back(c.get());
    if (gWriters.writeTab(static_cast<int>(points.size()), points.data(), frequencies.data(), r,
                          out->file()) != 0)
        return -1077;
    if (const int committed = commitModelFile(&out, -1077)) return committed;
    return cleanup();
}

int runRlc(RlgcResult* caller, ModelSettings* r) {
    ModelFilePtr out;
    if (const int rc = openModelFile(r, caller, &out)) return rc;
    const WriteFailureNote writeNote(out);
    if (r->mode >= 1) {
        if (gWriters.postProcess == nullptr) return -1066;
        if (const int rc = gWriters.postProcess(out ? out->file() : nullptr, kOutputRlc))
            return rc;
        if (const int rc = commitModelFile(&out, -1077)) return rc;
        return cleanup();
    }
    if (caller == nullptr) return -1073;
    if (const int rc = familySolve(caller, 2)) return rc;
    if (gSolverFamily == kFamilyInduct)
        if (const int rc = outlineRlOfSlantedTrapezoids(caller, r->freqBeg)) return rc;
    return cleanup();
}

// Mesh display: the FEM engine writes its mesh files instead of a model file.
int runMeshDisplay() {
    if (gSolverFamily != kFamilySfem && gSolverFamily != kFamilyEfem) return -1067;
    if (const int rc = femWriteMesh()) return rc < 0 ? rc : -1075;
    return cleanup();
}

}  // namespace

void setRunMessage(RunMessage sink) {
    gRunMessage = sink;
}

void runMessage(const char* text) {
    if (gRunMessage != nullptr)
        gRunMessage(text);
    else
        std::fputs(text, stderr);
}

int sweepFrequencies(int n, double b, double e, const char* scale, std::vector<double>* points) {
    points->clear();
    if (n < 0 || !std::isfinite(b) || !std::isfinite(e) || b < 0 || e < 0 || (n > 1 && e <= 0))
        return -1079;
    if (startsWith(scale, "LIN")) {
        const double step = n > 1 ? (e - b) / (n - 1) : e - b;
        for (int i = 0; i < n; ++i) points->push_back(b + i * step);
        return 0;
    }
    if (b <= 0) b = 1.0;
    // b x ratio^i with ratio = (e/b)^(1/(n-1)), taken through decades so that whole decades
    // (1e6, 1e7, ...) come out exact.
    const double decades = n > 1 ? std::log10(e / b) / (n - 1) : 0.0;
    for (int i = 0; i < n; ++i) points->push_back(b * std::pow(10.0, i * decades));
    return 0;
}

void setSweepProgress(SweepProgress progress) {
    gProgress = progress;
}

void setOutputWriters(const OutputWriters& writers) {
    gWriters = writers;
}

int runModelAndWrite(RlgcResult* caller, int kind) {
    if (gSessionRoot == nullptr || gSessionRoot->settings == nullptr) return -1018;
    ModelSettings* r = gSessionRoot->settings;
    upperCase(r->freqScale);
    const size_t processFile = std::strlen(r->processFile);
    if (processFile > 5 && gSolverFamily != kFamilyEfem &&
        (kind != kOutputSp || gSolverFamily == kFamilySfem))
        if (const int rc = buildStack(1)) return rc;
    if (processFile < 5 && gSolverFamily != kFamilyEfem &&
        std::getenv("ORLA_CHECK_OVERLAP") != nullptr &&
        checkConductorOverlap(gSessionRoot->conductors))
        return -1084;
    switch (kind) {
        case kOutputCallerRl:
        case kOutputCallerC:
            if (caller == nullptr) return -1002;
            if (const int rc = familySolve(caller, kind)) return rc;
            if (kind == kOutputCallerRl && gSolverFamily == kFamilyInduct)
                if (const int rc = outlineRlOfSlantedTrapezoids(caller, r->freqBeg)) return rc;
            return cleanup();
        case kOutputRlc:
            return runRlc(caller, r);
        case kOutputLcf:
            return runLcf(caller, r);
        case kOutputTab:
            return runTab(r);
        case kOutputSp:
            return runSp(r);
        case kOutputMeshDisplay:
            return runMeshDisplay();
        case kOutputCiti:
            // The CITI road belongs to the FDEV and EFEM families, neither of which solves.
            return -1067;
        default:
            return -1066;
    }
}
