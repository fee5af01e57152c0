#include "InductFamily.h"
#include "PostProcess.h"

#include "ConductorNodes.h"
#include "ModelNameConductors.h"
#include "ProcessTables.h"
#include "SessionRun.h"
#include "StackFlow.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Conductors inserted since the root last asked for a fresh list (bit 0 of its flags).
int gConductorCounter = 0;
// Entries of the root's conductorInputIds.
int gInputIdCapacity = 0;
// Mode 4 computes the capacitance at its first point only; the terminal set-up clears it.
bool gEquivalentCapacitanceDone = false;
// Mode 4 with a process file redraws the stack once more before its first R and L solve.
bool gEquivalentStackDone = false;

constexpr double kMicron = 1e6;  // metres to micrometres

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void copyText(char* to, const char* from) {
    if (std::strlen(from) > 1) std::snprintf(to, kOrlaTextSize, "%s", from);
}

void upperCase(char* text) {
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

orlaSession* session() {
    return gSessionRoot != nullptr ? gSessionRoot->session : nullptr;
}

bool outsideCapacitanceSolver(const char* solver) {
    return std::strcmp(solver, "INDUCT:RAPHAEL") == 0 || std::strcmp(solver, "INDUCT:KEBO") == 0 ||
           std::strcmp(solver, "POLYIND:DRANVEX") == 0 ||
           std::strcmp(solver, "INDUCT:DRANVEX") == 0;
}

// Sets a parameter from the root's value after taking the given one when it is positive.
template <typename T>
bool setPositive(orlaSession* s, T given, T& root, int code) {
    if (given > 0) root = given;
    return sessionSetParameter(s, static_cast<double>(root), code) == 0;
}

int setProcessParameters(orlaSession* s, const ModelSettings* m, ModelSettings* r) {
    copyText(r->processFile, m->processFile);
    if (r->processFile[0] == '\0') return sessionSetParameter(s, 0, 14) == 0 ? 0 : -1012;
    if (sessionSetParameter(s, 1, 14) != 0) return -1012;
    if (m->TEMP > 0) r->TEMP = m->TEMP;
    if (m->SHRINKFACTOR > 0) r->SHRINKFACTOR = m->SHRINKFACTOR;
    if (m->RESIZEFLAG == 1) r->RESIZEFLAG = 1;
    if (m->INCLSCATT == 1) r->INCLSCATT = 1;
    if (m->NEWSCATMODEL == 1) r->NEWSCATMODEL = 1;
    if (m->APPLYDLC == 1) r->APPLYDLC = 1;
    if (m->APPLYDLR == 1) r->APPLYDLR = 1;
    if (m->DEGRESISTFLAG == 1) r->DEGRESISTFLAG = 1;
    copyText(r->SKEW, m->SKEW);
    return 0;
}

int setSolverNameParameters(orlaSession* s, const ModelSettings* m, ModelSettings* r) {
    if (std::strlen(m->solver) > 1) {
        copyText(r->solver, m->solver);
        upperCase(r->solver);
    }
    const char* name = r->solver;
    if (std::strcmp(name, "INDUCT:CUBE") == 0) {
        const bool ok = setPositive(s, m->CUBEMAXREGRID, r->CUBEMAXREGRID, 30) &&
                        setPositive(s, m->CUBEREGRIDFAC, r->CUBEREGRIDFAC, 29) &&
                        setPositive(s, m->CUBEREGRIDTHRESH, r->CUBEREGRIDTHRESH, 28) &&
                        setPositive(s, m->CUBERESIDERROR, r->CUBERESIDERROR, 27) &&
                        setPositive(s, m->CUBEGRIDRESOL, r->CUBEGRIDRESOL, 31);
        return ok ? 0 : -1040;
    }
    if (std::strcmp(name, "INDUCT:RAPHAEL") == 0) {
        const bool ok = setPositive(s, m->RAPHAELINITGRID, r->RAPHAELINITGRID, 26) &&
                        setPositive(s, m->RAPHAELITERCHGTOL, r->RAPHAELITERCHGTOL, 23) &&
                        setPositive(s, m->RAPHAELMAXREGRID, r->RAPHAELMAXREGRID, 25) &&
                        setPositive(s, m->RAPHAELREGRIDRATIO, r->RAPHAELREGRIDRATIO, 24);
        return ok ? 0 : -1042;
    }
    static const char* const quiet[] = {"INDUCT:KEBO", "POLYIND:DRANVEX", "INDUCT:DRANVEX",
                                        "INDUCT:SFEM", "POLYIND:SFEM"};
    for (const char* q : quiet)
        if (std::strcmp(name, q) == 0) return 0;
    return -1048;
}

// Thickness in micrometres of a plane copied into the root stack, 0 when absent.
double installPlane(const PlaneRecord* from, PlaneRecord*& to, SessionPlane& plane) {
    std::free(to);
    to = nullptr;
    plane.present = 0;
    // The entry hands over zeroed records for the planes its input does not name.
    if (from == nullptr || !(from->thickness >= 1e-20)) return 0;
    to = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
    *to = *from;
    to->thickness = from->thickness * kMicron;
    plane.present = 1;
    plane.conductivity = from->conductivity;
    plane.thickness = to->thickness;
    return to->thickness;
}

// x range of a conductor box (um); false for a shape the family does not place.
bool conductorXRange(const ConductorRecord* c, int mode, double* x0, double* x1) {
    const double x = c->originX * kMicron;
    if (startsWith(c->shape, "RECT") || startsWith(c->shape, "LONG") ||
        startsWith(c->shape, "HORI")) {
        *x0 = x;
        *x1 = x + c->width * kMicron;
        return true;
    }
    if (startsWith(c->shape, "TRAPEZ")) {
        *x0 = x + c->topOffset * kMicron / 2;
        *x1 = x + (c->width + c->topOffset + c->topWidth) * kMicron / 2;
        return true;
    }
    if (startsWith(c->shape, "POLY") && mode == 1) {
        *x0 = *x1 = 0;
        return true;
    }
    return false;
}

// z range (um) and conductivity of a conductor placed in its process layer's "_diel" entry;
// -1080 when its layer is not a metal of the process.
int processLayerBox(const ConductorRecord* c, bool ownConductivity, SessionBox* box) {
    const DielectricTable* table = gSessionRoot->dielectricTable;
    const int e = processMetalEntry(table, c->layer);
    if (e < 0) return -1080;
    box->z0 = table->bottom[e];
    box->z1 = table->top[e];
    box->conductivity = ownConductivity ? c->conductivity : table->conductivity[e];
    return 0;
}

ConductorNode* findConductor(int index) {
    for (ConductorNode* n = gSessionRoot->conductors; n != nullptr; n = n->next)
        if (n->conductor != nullptr && n->conductor->index == index) return n;
    return nullptr;
}

// conductorInputIds holds one id per conductor index; the index comes from the input, so the
// array grows to cover it instead of being written past its end.
void recordInputId(int index, int id) {
    if (gSessionRoot->conductorInputIds == nullptr) gInputIdCapacity = 0;
    if (index >= gInputIdCapacity) {
        const int grown = index + 1;
        gSessionRoot->conductorInputIds = static_cast<int32_t*>(checkedRealloc(
            gSessionRoot->conductorInputIds, static_cast<size_t>(grown) * sizeof(int32_t)));
        for (int k = gInputIdCapacity; k < grown; ++k) gSessionRoot->conductorInputIds[k] = 0;
        gInputIdCapacity = grown;
    }
    gSessionRoot->conductorInputIds[index] = id;
}

// 0 for a conductor that never got a session input.
int inputIdOf(int index) {
    const int32_t* ids = gSessionRoot->conductorInputIds;
    return ids != nullptr && index >= 0 && index < gInputIdCapacity ? ids[index] : 0;
}

// Every index 0..n-1 exactly once.
bool conductorIndicesInSequence(int n) {
    std::vector<char> seen(static_cast<size_t>(n), 0);
    for (ConductorNode* node = gSessionRoot->conductors;
         node != nullptr && node->conductor != nullptr; node = node->next) {
        const int index = node->conductor->index;
        if (index < 0 || index >= n || seen[static_cast<size_t>(index)]) return false;
        seen[static_cast<size_t>(index)] = 1;
    }
    return true;
}

bool isTrapezoidLike(const char* shape) {
    return startsWith(shape, "TRAPEZ") || startsWith(shape, "LONG");
}

// A point mid-conductor and a terminal with its group for every conductor of the root's list.
// The stack flow draws a process run's x shrunk by SHRINKFACTOR; without a process file 1.
double processShrink(const orlaSession* s) {
    return s->rlgrpGeometry ? processShrinkFactor(gSessionRoot->settings) : 1.0;
}

void addConductorTerminals(orlaSession* s) {
    const double shrink = processShrink(s);
    for (ConductorNode* node = gSessionRoot->conductors;
         node != nullptr && node->conductor != nullptr; node = node->next) {
        const ConductorRecord* c = node->conductor;
        SessionPoint p{c->originX * kMicron + c->width * kMicron / 2, 0,
                       (c->originZ + c->height / 2) * kMicron};
        double x0 = 0, x1 = 0;
        if (isTrapezoidLike(c->shape) && conductorXRange(c, 0, &x0, &x1)) p.x = (x0 + x1) / 2;
        p.x *= shrink;
        sessionAddPoint(s, &p, c->index + 1);
        sessionAddTerminal(s, c->index + 1, 0, c->groupID);
    }
}

int setUpTerminals(orlaSession* s, int mode) {
    int n = 0;
    // An empty list (a GEOMFILE road gives INDUCT no conductors) says so with its own code.
    if (const int rc = conductorCountCheck(gSessionRoot->conductors, &n)) return rc;
    if (!conductorIndicesInSequence(n)) return -1058;
    bool returnConductor = false;
    for (ConductorNode* node = gSessionRoot->conductors;
         node != nullptr && node->conductor != nullptr; node = node->next)
        if (node->conductor->groupID == 0) returnConductor = true;
    const bool plane = s->backPlane.present || s->substrate.present || s->topPlane.present;
    if (!returnConductor && mode != 0 && !plane) return -1040;
    addConductorTerminals(s);
    StackRecord* stack = gSessionRoot->stack;
    if (stack != nullptr && stack->lineLength < 1e-20) {
        stack->lineLength = 1e6;
        sessionSetParameter(s, stack->lineLength, 4);
    }
    resetRecoverCounter();
    gEquivalentCapacitanceDone = false;
    gEquivalentStackDone = false;
    gSessionRoot->flags &= ~0x2;
    return 0;
}

// The engine's own lines say why a solve failed; the code alone would not.
int engineFailure(orlaSession* s) {
    if (s->message[0] != '\0') std::fprintf(stderr, "%s\n", s->message);
    return -1060;
}

int solveRl(orlaSession* s, RlgcResult* h, double freqHz) {
    s->solverCode = 1;
    s->frequency = freqHz * 1e-6;
    if (runSessionSolver(s) != 0) return engineFailure(s);
    const int n = sessionResultSize(s);
    const int keep = groupsKeptAfterFloats(h, n);
    ensureResultHolder(h, keep);
    // The engine gives R and L of the whole line (scale micrometres long); per centimetre, as
    // the CUBE road gives them, they are divided by that length in metres (1 m by default).
    const double sc = s->scale * s->unit;
    const double factor = sc > 0.0 ? 0.01 / sc : 0.01;
    const bool ok = sessionTakeResult(s, 1, h->L, n, factor, keep) &&
                    sessionTakeResult(s, 0, h->R, n, factor, keep);
    sessionFreeResult(s);
    return ok ? 0 : -1060;
}

int solveC(orlaSession* s, RlgcResult* h, const char* solver, double factor = 1.0) {
    s->gMode = 0;
    if (std::strcmp(solver, "INDUCT:CUBE") == 0) s->solverCode = 0;
    if (outsideCapacitanceSolver(solver)) s->solverCode = 4;
    if (runSessionSolver(s) != 0) return engineFailure(s);
    const int n = sessionResultSize(s);
    ensureResultHolder(h, n);
    const bool ok = sessionTakeResult(s, 2, h->C, n, factor, n);
    sessionFreeResult(s);
    return ok ? 0 : -1060;
}

int solvePoint(orlaSession* s, RlgcResult* h, const ModelSettings* r) {
    int cg = 6;
    if (std::strcmp(r->solver, "INDUCT:CUBE") == 0)
        cg = 6;
    else if (outsideCapacitanceSolver(r->solver))
        cg = 4;
    else if (r->mode != 1)
        return -1048;
    s->message[0] = '\0';
    const int rc = recoverResults(s, 1, cg, r->freqBeg, h);
    // Floating conductors carry no net charge or current: the model keeps the other groups.
    if (rc == 0 && s->message[0] == '\0') return reduceFloatsOfSolvedHolder(h) == 0 ? 0 : -1060;
    // The engine's own lines say why; the code alone would not.
    std::fprintf(stderr, "%s", s->message);
    return -1060;
}

bool isLumpedCircuit(const char* type) {
    return std::strcmp(type, "RC") == 0 || std::strcmp(type, "RLC") == 0;
}

// The stack flow's per-run step with one of the two width corrections left out for the call:
// the capacitance is drawn without the DLR variant, R and L without the DLC one.
int redrawStack(orlaSession* s, int16_t ModelSettings::*cleared) {
    ModelSettings* r = gSessionRoot->settings;
    const int16_t kept = r->*cleared;
    r->*cleared = 0;
    const int rc = buildStack(1);
    r->*cleared = kept;
    s->dielectricTable = gSessionRoot->dielectricTable;
    return rc;
}

// Removes the wide conductors (indices above firstIndex) from the session inputs and from the
// root's conductor list. A process-driven session holds no inputs of its own once an engine has
// run (the engines draw from the stack flow's files, which the next redraw makes without the
// wide conductors), so there only the list loses them.
int removeModelNameConductors(orlaSession* s, int firstIndex) {
    SessionRoot* root = gSessionRoot;
    for (ConductorNode* node = root->conductors; node != nullptr;) {
        ConductorNode* next = node->next;
        ConductorRecord* c = node->conductor;
        if (c != nullptr && c->index > firstIndex) {
            const int id = inputIdOf(c->index);
            if (id > 0 && !s->rlgrpGeometry && sessionDeleteInput(s, id) != 0) return -1037;
            if (removeConductorNode(&root->conductors, c) != 0) return -1037;
            if (id > 0) root->conductorInputIds[c->index] = 0;
            std::free(c->polyX);
            std::free(c->polyZ);
            std::free(c);
        }
        node = next;
    }
    return 0;
}

// First point of mode 4: the capacitance with the model name's wide returns and planes, which
// are then taken away again for R and L.
int solveModelNameCapacitance(orlaSession* s, RlgcResult* h, const ModelSettings* r,
                              double perLength) {
    const bool modelName = std::strcmp(r->INDUCTPOR, "OFF") != 0;
    int count = 0;
    conductorCountCheck(gSessionRoot->conductors, &count);
    const int firstIndex = count - 1;
    const int processFile = s->rlgrpGeometry;
    if (modelName && addModelNameConductors(s, processFile, firstIndex) != 0) return -1035;
    if (processFile)
        if (const int rc = redrawStack(s, &ModelSettings::APPLYDLR)) return rc;
    // pF: F x 1e12, per centimetre unless the circuit is lumped.
    if (solveC(s, h, r->solver, perLength * 1e12) != 0) return engineFailure(s);
    if (!modelName) return 0;

    StackRecord* rs = gSessionRoot->stack;
    if (rs != nullptr && rs->substrate != nullptr && modelNameAddsSubstrate(processFile)) {
        sessionSetParameter(s, 0, 11);
        std::free(rs->substrate);
        rs->substrate = nullptr;
    }
    if (rs != nullptr && rs->topPlane != nullptr && modelNameAddsTopPlane(processFile)) {
        sessionSetParameter(s, 0, 12);
        std::free(rs->topPlane);
        rs->topPlane = nullptr;
    }
    if (const int rc = removeModelNameConductors(s, firstIndex)) return rc;
    sessionClearTerminals(s);
    addConductorTerminals(s);
    if (processFile) sessionGroupTerminals(s);
    return 0;
}

// Mode 4, every point: R and L, after the capacitance of the first point. A lumped circuit
// (RC, RLC) keeps totals over the line (ohm, nH, pF), line blocks take per-centimetre values.
int solveEquivalentCircuit(orlaSession* s, RlgcResult* h, const ModelSettings* r) {
    const StackRecord* stack = gSessionRoot->stack;
    const double lengthMicrons = stack != nullptr ? stack->lineLength : s->scale;
    if (!(lengthMicrons > 0)) return -1060;
    const double perLength = isLumpedCircuit(r->CIRCUITTYPE) ? 1.0 : 0.01 / (lengthMicrons * 1e-6);
    if (!gEquivalentCapacitanceDone) {
        if (const int rc = solveModelNameCapacitance(s, h, r, perLength)) return rc;
        gEquivalentCapacitanceDone = true;
    }
    if (s->rlgrpGeometry && !gEquivalentStackDone) {
        if (const int rc = redrawStack(s, &ModelSettings::APPLYDLC)) return rc;
        gEquivalentStackDone = true;
    }
    s->solverCode = 1;
    s->frequency = r->freqBeg * 1e-6;
    if (runSessionSolver(s) != 0) return engineFailure(s);
    const int n = s->resultSize;
    if (n != h->count) {
        // The returns of C and of R and L differ (e.g. no return left once the wide conductors
        // are gone): matrices of two sizes make no model.
        char text[160];
        std::snprintf(text, sizeof text,
                      "R and L matrices of size %d do not match the capacitance matrix of size %d",
                      n, h->count);
        sessionMessage(s, -1, text);
        s->lastCode = -1;
        sessionFreeResult(s);
        return engineFailure(s);
    }
    const bool ok = sessionTakeResult(s, 1, h->L, n, perLength, n) &&
                    sessionTakeResult(s, 0, h->R, n, perLength, n);
    sessionFreeResult(s);
    return ok ? 0 : -1060;
}

int createFamilySession(void** handle, const char* name) {
    orlaSession* s = nullptr;
    const int rc = inductSessionCreate(&s, name);
    *handle = s;
    return rc;
}

int releaseFamilySession(void* handle) {
    return inductSessionRelease(static_cast<orlaSession*>(handle));
}

}  // namespace

double processStackTop(const DielectricTable* table) {
    if (table == nullptr || table->count <= 0) return 0;
    const int e = gStackFileFlag ? table->count - 1 : findNameIndex(table, "plymd_diel");
    return e >= 0 ? table->top[e] : 0;
}

int inductSetParameters(ModelSettings* m) {
    orlaSession* s = session();
    if (s == nullptr || gSessionRoot->settings == nullptr) return -1012;
    ModelSettings* r = gSessionRoot->settings;
    if (const int rc = setProcessParameters(s, m, r)) return rc;

    copyText(r->INDUCTPOR, m->INDUCTPOR);
    copyText(r->CIRCUITTYPE, m->CIRCUITTYPE);
    if (m->EQVTCKTNSEG > 0) r->EQVTCKTNSEG = m->EQVTCKTNSEG;
    if (std::strlen(m->INDUCTPRECOND) > 1) {
        copyText(r->INDUCTPRECOND, m->INDUCTPRECOND);
        upperCase(r->INDUCTPRECOND);
    }
    static const char* const preconditioners[] = {"NO", "DIAGONAL", "SPARSE"};
    int precond = -1;
    for (int k = 0; k < 3; ++k)
        if (std::strcmp(r->INDUCTPRECOND, preconditioners[k]) == 0) precond = k;
    if (precond < 0) return -1044;
    sessionSetParameter(s, precond, 22);

    const bool induct = setPositive(s, m->INDUCTMAXREGRID, r->INDUCTMAXREGRID, 21) &&
                        setPositive(s, m->INDUCTRESIDERROR, r->INDUCTRESIDERROR, 18) &&
                        setPositive(s, m->INDUCTREGRIDTHRESH, r->INDUCTREGRIDTHRESH, 19) &&
                        setPositive(s, m->INDUCTREGRIDFAC, r->INDUCTREGRIDFAC, 20);
    if (!induct) return -1038;

    if (const int rc = setSolverNameParameters(s, m, r)) return rc;

    if (m->mode == 0 || m->mode == 1) r->mode = m->mode;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(m->solvMode)));
    m->solvMode = letter;
    if (letter == 'P' || letter == 'L') r->solvMode = letter;
    int loop = 0;
    if (r->solvMode == 'L')
        loop = 1;
    else if (r->solvMode != 'P')
        return -1046;
    if (sessionSetParameter(s, loop, 10) != 0) return -1050;

    copyText(r->model, m->model);
    copyText(r->rlgcfile, m->rlgcfile);
    copyText(r->freqScale, m->freqScale);
    if (m->numFreq > 0) r->numFreq = m->numFreq;
    if (m->freqBeg > 0) r->freqBeg = m->freqBeg;
    if (m->freqEnd > 0) r->freqEnd = m->freqEnd;
    std::snprintf(s->modelName, sizeof s->modelName, "%s", r->model);
    std::snprintf(s->modelFile, sizeof s->modelFile, "%s", r->rlgcfile);
    s->numFreq = r->numFreq;
    s->freqBeg = r->freqBeg;
    s->freqEnd = r->freqEnd;
    return 0;
}

int inductSetStack(StackRecord* st) {
    orlaSession* s = session();
    if (s == nullptr || st == nullptr || gSessionRoot->settings == nullptr) return -1012;
    SessionRoot* root = gSessionRoot;
    if (root->stack == nullptr) {
        root->stack = static_cast<StackRecord*>(checkedCalloc(1, sizeof(StackRecord)));
        root->layerInputIds = static_cast<int32_t*>(checkedCalloc(
            static_cast<size_t>(st->layerCount > 0 ? st->layerCount : 1), sizeof(int32_t)));
    }
    StackRecord* rs = root->stack;
    if (rs->layerCount != st->layerCount || (rs->layers == nullptr && st->layerCount > 0)) {
        const size_t count = static_cast<size_t>(st->layerCount > 0 ? st->layerCount : 1);
        std::free(rs->layers);
        rs->layers = static_cast<LayerRecord*>(checkedCalloc(count, sizeof(LayerRecord)));
        std::free(root->layerInputIds);
        root->layerInputIds = static_cast<int32_t*>(checkedCalloc(count, sizeof(int32_t)));
    }
    rs->layerCount = st->layerCount;
    rs->lineLength = st->lineLength * kMicron;
    if (sessionSetParameter(s, rs->lineLength, 4) != 0) return -1012;
    copyStackToRoot(st);

    // Back plane, substrate, top plane: in this order, each with its own failure code.
    struct PlaneStep {
        const PlaneRecord* from;
        PlaneRecord*& to;
        SessionPlane& plane;
        int code;
        int failure;
    };
    PlaneStep steps[] = {{st->backPlane, rs->backPlane, s->backPlane, 13, -1030},
                         {st->substrate, rs->substrate, s->substrate, 11, -1020},
                         {st->topPlane, rs->topPlane, s->topPlane, 12, -1024}};
    double height = 0;
    double topThickness = 0;
    for (PlaneStep& p : steps) {
        const double t = installPlane(p.from, p.to, p.plane);
        if (sessionSetParameter(s, p.plane.present, p.code) != 0) return p.failure;
        if (p.plane.present && root->settings->solvMode != 'L') return -1056;
        if (p.code == 12)
            topThickness = t;
        else
            height += t;
    }

    if (st->layerCount > 0) {
        double total = height + topThickness;
        for (int k = 0; k < st->layerCount; ++k) total += st->layers[k].thickness * kMicron;
        const double w = (s->substrate.present ? 5.0 : 50.0) * total;
        for (int k = 0; k < st->layerCount; ++k) {
            LayerRecord layer = st->layers[k];
            layer.thickness *= kMicron;
            rs->layers[k] = layer;
            const SessionBox box{-w,
                                 w,
                                 height,
                                 height + layer.thickness,
                                 layer.epsilon,
                                 layer.lossTan * layer.epsilon * 2 * M_PI * 1000};
            int id = 0;
            if (sessionAddInput(s, &box, 0, 1, &id) != 0) return -1032;
            root->layerInputIds[k] = id;
            height += layer.thickness;
        }
    } else {
        s->noLayers = 1;
        s->dielectricTable = root->dielectricTable;
        height += processStackTop(root->dielectricTable);
    }
    s->topPlane.zTop = height;
    return 0;
}

int inductInsertConductor(ConductorRecord* c) {
    orlaSession* s = session();
    if (s == nullptr || c == nullptr || gSessionRoot->settings == nullptr) return -1074;
    SessionRoot* root = gSessionRoot;
    if (root->flags & 0x1) {
        root->flags &= ~0x1;
        gConductorCounter = 0;
    }
    if (c->index < 0) return -1058;
    ConductorNode* same = findConductor(c->index);
    if (same != nullptr) {
        const int oldId =
            root->conductorInputIds != nullptr ? root->conductorInputIds[c->index] : 0;
        std::free(same->conductor->polyX);
        std::free(same->conductor->polyZ);
        conductorCopy(c, same->conductor);
        if (sessionDeleteInput(s, oldId) != 0) return -1072;
    } else {
        // A new index below the count of inserted conductors breaks the 0..k sequence.
        if (c->index < gConductorCounter) return -1058;
        ++gConductorCounter;
        ConductorNode* node = nullptr;
        if (root->conductors == nullptr) {
            root->conductors = static_cast<ConductorNode*>(checkedCalloc(1, sizeof(ConductorNode)));
            node = root->conductors;
        } else if (appendConductorNode(root->conductors, &node) != 0) {
            return -1074;
        }
        node->conductor = static_cast<ConductorRecord*>(checkedCalloc(1, sizeof(ConductorRecord)));
        conductorCopy(c, node->conductor);
    }

    SessionBox box{};
    if (!conductorXRange(c, root->settings->mode, &box.x0, &box.x1)) return -1076;
    box.epsilon = 1.0;
    if (s->rlgrpGeometry) {
        // Only boxes sit in process layers; the layer gives z and, without the scattering
        // model, the conductivity. The root's copy takes them.
        if (startsWith(c->shape, "POLY")) return -1076;
        if (const int rc = processLayerBox(c, root->settings->INCLSCATT != 0, &box)) return rc;
        // Drawn as the box file draws it; CUBE replaces the boxes by the file's own.
        box.x0 *= processShrink(s);
        box.x1 *= processShrink(s);
        ConductorRecord* kept = findConductor(c->index)->conductor;
        kept->originZ = box.z0 / kMicron;
        kept->height = (box.z1 - box.z0) / kMicron;
        kept->conductivity = box.conductivity;
    } else {
        box.z0 = c->originZ * kMicron;
        box.z1 = (c->originZ + c->height) * kMicron;
        box.conductivity = c->conductivity;
    }
    int id = 0;
    if (sessionAddInput(s, &box, 0, 0, &id) != 0) return -1074;
    recordInputId(c->index, id);
    return 0;
}

int inductSolve(RlgcResult* result, int mode) {
    if (mode > 5 || mode < 0) return -1066;
    orlaSession* s = session();
    if (s == nullptr || gSessionRoot->settings == nullptr) return -1060;
    if (result == nullptr) return -1062;
    const ModelSettings* r = gSessionRoot->settings;
    if (gSessionRoot->flags & 0x2)
        if (const int rc = setUpTerminals(s, mode)) return rc;
    switch (mode) {
        case 0:
            return solveRl(s, result, r->freqBeg);
        case 1:
            return solveC(s, result, r->solver);
        case 2:
        case 3:
            return solvePoint(s, result, r);
        case 5:
            return measureInductBudget(s, r->freqBeg) != 0 ? engineFailure(s) : 0;
        default:
            return solveEquivalentCircuit(s, result, r);
    }
}

FamilyOps inductFamilyOps() {
    FamilyOps ops{};
    ops.create = createFamilySession;
    ops.release = releaseFamilySession;
    ops.setParameters = inductSetParameters;
    ops.setStack = inductSetStack;
    ops.insertConductor = inductInsertConductor;
    ops.solve = inductSolve;
    return ops;
}
