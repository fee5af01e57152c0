#include "SessionRun.h"

#include "MemoryBudget.h"
#include "OutputDispatch.h"
#include "PostProcess.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

SessionEngines gEngines{};
int gRecoverCounter = 0;

}  // namespace

void setSessionEngines(const SessionEngines& engines) {
    gEngines = engines;
    if (engines.sfemFamily != nullptr) engines.sfemFamily();
}

int runSessionSolver(orlaSession* s) {
    if (s->rlgrpGeometry == 0 || s->solverCode == 4) sessionGroupTerminals(s);
    int (*engine)(orlaSession*) = nullptr;
    switch (s->solverCode) {
        case 0:
        case 6:
            if (s->rlgrpGeometry) sessionEmptyGeometry(s);
            engine = gEngines.cube;
            break;
        case 1:
            if (s->rlgrpGeometry && gSessionRoot != nullptr && gSessionRoot->settings != nullptr &&
                gSessionRoot->settings->APPLYDLR)
                sessionEmptyGeometry(s);
            engine = gEngines.induct;
            break;
        case 4:
            engine = gEngines.outside;
            break;
        default:
            sessionMessage(s, -1, "Unknown Solver");
            return -1;
    }
    if (engine == nullptr) {
        sessionMessage(s, -1, "Solver engine not available");
        return -1;
    }
    if (engine(s) == -1) return -1;
    // A warning of a solve that succeeded is the user's to see, on standard error and in the
    // .log, on a line of its own after the progress text; the next solve's lines take the
    // buffer.
    if (std::strncmp(s->message, "-W- ", 4) == 0) {
        runMessage(("\n" + std::string(s->message) + "\n").c_str());
        s->message[0] = '\0';
        s->lastCode = 0;
    }
    return 0;
}

void resetRecoverCounter() {
    gRecoverCounter = 0;
}

int measureInductBudget(orlaSession* s, double frequencyHz) {
    s->solverCode = 1;
    s->frequency = frequencyHz / 1e6;
    s->budgetOnly = 1;
    const int rc = runSessionSolver(s);
    s->budgetOnly = 0;
    return rc;
}

int recoverResults(orlaSession* s, int rlSolver, int cgSolver, double frequencyHz,
                   RlgcResult* holder) {
    if (s == nullptr) {
        std::fprintf(stderr, "***** Error...\n");
        std::fprintf(stderr, "***** orlaSession not allocated!!!\n");
        return -1;
    }
    if (holder == nullptr) {
        sessionMessage(s, -1, "Memory: orlaLTLineParam not allocated.");
        return -1;
    }
    const double sc = s->scale * s->unit;
    const ModelSettings* settings = gSessionRoot != nullptr ? gSessionRoot->settings : nullptr;
    const StackRecord* stack = gSessionRoot != nullptr ? gSessionRoot->stack : nullptr;
    if (gRecoverCounter == 0 && s->rlgrpGeometry == 0) {
        // R and L grow with frequency, C does not: the INDUCT pass of the top frequency is
        // measured against the memory before the capacitance solve that comes first, so a run
        // that cannot fit ends before any solve. CUBE's parallel loops start the thread team,
        // whose stacks then stay: started first, they are counted (a 50-strip bus under 150 MB
        // was refused only once CUBE had solved).
        if (cgSolver == 0 || cgSolver == 6) orlaStartThreadTeam();
        if (measureInductBudget(s, frequencyHz) != 0) return -1;
    }
    if (gRecoverCounter == 0) {
        s->gMode = 0;
        s->solverCode = cgSolver;
        if (runSessionSolver(s) != 0) return -1;
        const int n = sessionResultSize(s);
        ensureResultHolder(holder, n);
        // Missing results end with a code here; the library never ends the process.
        if (!sessionTakeResult(s, 2, holder->C, n, 0.01 * 1e12 / sc, n,
                               "Cannot recover capacitance results"))
            return -1;
        bool wantG = false;
        for (int k = 0; stack != nullptr && k < stack->layerCount; ++k)
            if (stack->layers[k].lossTan > 0) wantG = true;
        for (int k = 0; stack != nullptr && k < stack->blockCount; ++k)
            if (stack->blocks[k].lossTan > 0) wantG = true;
        const bool processFile = settings != nullptr && std::strlen(settings->processFile) >= 5;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) holder->G[r][c] = 0;
        if (wantG && !processFile && cgSolver != 4) {
            sessionFreeResult(s);
            s->gMode = 1;
            if (runSessionSolver(s) != 0) return -1;
            if (!sessionResultMatches(s, n)) return -1;
            double** rows = sessionGetResult(s, 3);
            if (rows == nullptr) {
                std::printf("Cannot recover conductance results");
                return -1;
            }
            // The engine gives the loss-weighted capacitance (F per length unit): G per hertz is
            // 2 pi times it, per centimetre.
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) holder->G[r][c] = 2 * M_PI * rows[r][c] * 0.01 / sc;
            sessionFreeResultArray(s, rows, 3);
        }
        sessionFreeResult(s);
        const bool planeBelow = s->backPlane.present || s->substrate.present;
        if (s->rlgrpGeometry && (cgSolver == 0 || cgSolver == 6) && planeBelow &&
            sessionDeleteInput(s, s->nextId - 1) != 0)
            return -1;
    }
    s->solverCode = rlSolver;
    s->frequency = frequencyHz / 1e6;
    if (runSessionSolver(s) != 0) return -1;
    const int n = sessionResultSize(s);
    // Later points keep the first point's C, reduced when the run has floating conductors.
    const int keep = groupsKeptAfterFloats(holder, n);
    ensureResultHolder(holder, keep);
    if (!sessionTakeResult(s, 0, holder->R, n, 0.01 / sc, keep,
                           "Cannot recover resistance results"))
        return -1;
    if (!sessionTakeResult(s, 1, holder->L, n, 0.01 / sc, keep,
                           "Cannot recover inductance results"))
        return -1;
    sessionFreeResult(s);
    holder->count = keep;
    ++gRecoverCounter;
    const int numFreq = settings != nullptr ? settings->numFreq : 0;
    if (gRecoverCounter >= numFreq ||
        (settings != nullptr && settings->mode == 1 && gRecoverCounter >= 2))
        gRecoverCounter = 0;
    return 0;
}
