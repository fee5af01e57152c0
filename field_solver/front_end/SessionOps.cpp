/*
 * Keeps the one solver session of the process, gSessionRoot, and passes each step of a run to the
 * engine family in gSolverFamily through its table of operations. A session is created, takes its
 * settings, then the stack and the conductors, is solved and is released. The settings choose the
 * family, so they must come before the stack and conductors. Records are normalised on the way in,
 * in the caller's own memory: names go to upper case and box-like polygons become boxes. A missing
 * operation gives an error code instead of a call through null.
 */
#include "SessionOps.h"

#include "CommandLine.h"
#include "FamilyOps.h"
#include "ProcessCoefficients.h"
#include "ProcessTables.h"
#include "StackFlow.h"
#include "Upf.h"
#include "UsageReport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Changes the text in place. The cast to unsigned char is needed because toupper is undefined for
// negative values other than EOF, which a plain char can hold.
void upperCase(char* text) {
    for (; *text != '\0'; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Whether a closed outline is its bounding box run counter-clockwise: every point on the box's
// sides, its four corners among them and the signed area the box's.
bool isCounterClockwiseBox(const double* x, const double* z, int n, double* x0, double* z0,
                           double* x1, double* z1) {
    // Fewer than four points cannot hold four corners. The bounds are written out before the later
    // tests, so a caller may use them only when the result is true.
    if (n < 4 || x == nullptr || z == nullptr) return false;
    *x0 = *x1 = x[0];
    *z0 = *z1 = z[0];
    for (int k = 1; k < n; ++k) {
        *x0 = std::min(*x0, x[k]);
        *x1 = std::max(*x1, x[k]);
        *z0 = std::min(*z0, z[k]);
        *z1 = std::max(*z1, z[k]);
    }
    const double w = *x1 - *x0, h = *z1 - *z0;
    if (!(w > 0 && h > 0)) return false;
    // The tolerance follows the largest coordinate as well as the size, because rounding in a
    // small box far from the origin grows with its coordinates.
    const double tol =
        1e-12 * std::max({w, h, std::fabs(*x0), std::fabs(*x1), std::fabs(*z0), std::fabs(*z1)});
    auto near = [tol](double a, double b) { return std::fabs(a - b) <= tol; };
    int corners = 0;
    double area = 0;
    for (int k = 0; k < n; ++k) {
        const bool onX = near(x[k], *x0) || near(x[k], *x1);
        const bool onZ = near(z[k], *z0) || near(z[k], *z1);
        if (!onX && !onZ) return false;
        // A point on both a vertical and a horizontal side is a corner. Points part way along a
        // side are allowed and do not count.
        corners += onX && onZ;
        const int next = (k + 1) % n;
        // Shoelace sum, twice the signed area. For (0,0), (4,0), (4,2), (0,2) it is 0 + 8 + 8 + 0
        // = 16, so the area is 8, equal to w * h.
        area += x[k] * z[next] - x[next] * z[k];
    }
    if (corners < 4) return false;
    // The count alone is not enough: a corner given twice could make up for one that is absent, so
    // each of the four is looked for.
    for (const double cx : {*x0, *x1})
        for (const double cz : {*z0, *z1}) {
            bool found = false;
            for (int k = 0; k < n && !found; ++k) found = near(x[k], cx) && near(z[k], cz);
            if (!found) return false;
        }
    // The sign matters here. The same 4 by 2 box run clockwise has area -8, which differs from 8
    // by 16 and is refused.
    return std::fabs(area / 2 - w * h) <= 1e-9 * w * h;
}

// Whether four points run counter-clockwise along a trapezoid with a level bottom and top:
// the bottom's left end first (any start point given), its bottom and top widths positive.
bool isCounterClockwiseTrapezoid(const double* x, const double* z, int n, double* x0, double* z0,
                                 double* width, double* height, double* topOffset,
                                 double* topWidth) {
    // Unlike the box test, this takes exactly four points and writes its outputs only on success.
    if (n != 4 || x == nullptr || z == nullptr) return false;
    double lo = z[0], hi = z[0], scale = 0;
    for (int k = 0; k < 4; ++k) {
        lo = std::min(lo, z[k]);
        hi = std::max(hi, z[k]);
        scale = std::max({scale, std::fabs(x[k]), std::fabs(z[k])});
    }
    if (!(hi > lo)) return false;
    const double tol = 1e-12 * std::max(scale, hi - lo);
    // Tries each point as the bottom's left end. For (3,2), (1,2), (0,0), (4,0) the start s = 2
    // fits: width 4, height 2, topOffset 1 and topWidth 2.
    for (int s = 0; s < 4; ++s) {
        const int a = s, b = (s + 1) % 4, c = (s + 2) % 4, d = (s + 3) % 4;
        if (std::fabs(z[a] - lo) > tol || std::fabs(z[b] - lo) > tol ||
            std::fabs(z[c] - hi) > tol || std::fabs(z[d] - hi) > tol)
            continue;
        // The levels fit at this start, so the x order decides: a clockwise outline, a crossed one
        // or one with a side of no width fails here.
        if (!(x[b] > x[a]) || !(x[c] > x[d])) return false;
        *x0 = x[a];
        *z0 = lo;
        *width = x[b] - x[a];
        *height = hi - lo;
        *topOffset = x[d] - x[a];
        *topWidth = x[c] - x[d];
        return true;
    }
    return false;
}

}  // namespace

// A POLYGON conductor whose outline is a box becomes that RECTANGLE, one that is a trapezoid
// with a level bottom and top that TRAPEZOIDAL, as the keys write them; its points stay with
// it. Tags by side stay with the polygon, whose digits count its points.
void takePolygonBoxAsBox(const ModelSettings& settings, ConductorRecord* c) {
    // The comparison is case-sensitive, so the shape must already be in upper case, as
    // insertConductor makes it.
    if (!startsWith(c->shape, "POLY") || (settings.LOCATIONAWARESR >= 1 && c->SR >= 1)) return;
    double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    double width = 0, height = 0, offset = 0, top = 0;
    const char* shape = "RECTANGLE";
    // The box is tried first because a four-point box would pass the trapezoid test too. The
    // record is untouched until one of them succeeds.
    if (isCounterClockwiseBox(c->polyX, c->polyZ, c->pointCount, &x0, &z0, &x1, &z1)) {
        width = top = x1 - x0;
        height = z1 - z0;
    } else if (isCounterClockwiseTrapezoid(c->polyX, c->polyZ, c->pointCount, &x0, &z0, &width,
                                           &height, &offset, &top)) {
        shape = "TRAPEZOIDAL";
    } else {
        return;
    }
    std::snprintf(c->shape, sizeof c->shape, "%s", shape);
    c->originX = x0;
    c->originZ = z0;
    c->width = width;
    c->height = height;
    c->topOffset = offset;
    c->topWidth = top;
}

namespace {

// Goes by the start of the upper-case solver name, so "FDEV3D" falls under FDEV. A name that
// matches nothing, such as "INDUCT:CUBE", goes to INDUCT.
int16_t familyForSettings(const char* solver) {
    if (startsWith(solver, "EFEM")) return kFamilyEfem;
    if (startsWith(solver, "FDEV")) return kFamilyFdev;
    if (startsWith(solver, "INDUCT:DRANVEX") || startsWith(solver, "INDUCT:KEBO") ||
        startsWith(solver, "POLYIND:DRANVEX"))
        return kFamilyInduct;
    if (startsWith(solver, "INDUCT:SFEM") || startsWith(solver, "POLYIND:SFEM")) return kFamilySfem;
    return kFamilyInduct;
}

void freeConductorList(ConductorNode* node) {
    while (node != nullptr) {
        // The next node is read before this one is freed. The list owns its nodes, their conductor
        // records and both point arrays, which are null for shapes without points.
        ConductorNode* next = node->next;
        if (node->conductor != nullptr) {
            std::free(node->conductor->polyX);
            std::free(node->conductor->polyZ);
            std::free(node->conductor);
        }
        std::free(node);
        node = next;
    }
}

void freeDielectricTables(SessionRoot* root) {
    dielectricTableFree(root->dielectricTable);
    root->dielectricTable = nullptr;
    dlrDlcTableFree(root->dlrDlcTable);
    root->dlrDlcTable = nullptr;
}

// The text after the last '.' of the file's own name; none when it has no dot.
const char* extensionOf(const char* path) {
    // The search starts at the last slash, so a dot in a folder name does not count:
    // "/lib.v2/proc" has no extension, while "/lib.v2/a.stack" gives "stack".
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(slash != nullptr ? slash : path, '.');
    return dot != nullptr ? dot + 1 : nullptr;
}

// The scattering coefficients of a UPF process file (not a ".stack" one).
int readScatteringCoefficients(const ModelSettings* r) {
    // The file handle is needed until the coefficients are read at the end; a failure to open
    // returns its own code.
    UpfPtr upf;
    if (const int rc = upfCreate(r->processFile, r->SKEW, &upf)) return rc;
    double rho = 0;
    // The "u" layer is used only when DEGRESISTFLAG is on and the file gives it a resistivity of
    // at least 1e-20. The same choice goes to readLayerCoefficients, so both reads use one
    // variant.
    const bool useU =
        r->DEGRESISTFLAG != 0 &&
        upfGetParam(upf.get(), "interconnect", "rrpfc4u", nullptr, "rho", 0, &rho) == 0 &&
        rho >= 1e-20;
    // Starts at zero so that a parameter which is not found ends as -1065; the return value of the
    // read is not looked at.
    double mfp = 0;
    upfGetParam(upf.get(), "interconnect", useU ? "rrm1fu" : "rrm1f", nullptr, "mfp", 0, &mfp);
    if (mfp == 0) return -1065;
    gSessionRoot->scatteringReady = 1;
    readLayerCoefficients(&layerCoeffTableCreate(0), upf.get(), useU);
    return 0;
}

// The family is an argument because SFEM runs hand the stack to INDUCT as well as to their own
// family.
int callStack(int family, StackRecord* stack) {
    const FamilyOps& ops = familyOps(family);
    return ops.setStack != nullptr ? ops.setStack(stack) : kUnsupportedSolver;
}

int createSession() {
    // An existing root is kept, and so are its settings: defaults are filled in only when a
    // settings record is newly made.
    if (gSessionRoot == nullptr)
        gSessionRoot = static_cast<SessionRoot*>(checkedCalloc(1, sizeof(SessionRoot)));
    SessionRoot* root = gSessionRoot;
    root->flags |= 0x3;
    root->scatteringReady = 0;
    usageReport("ORLA", kOrlaVersion);
    if (root->settings == nullptr) {
        root->settings = static_cast<ModelSettings*>(checkedCalloc(1, sizeof(ModelSettings)));
        setRootDefaults(root->settings);
        gStackFileFlag = false;
    }
    root->gcItems = nullptr;
    root->gcContainer = nullptr;
    root->stack = nullptr;
    root->conductors = nullptr;
    root->conductorInputIds = nullptr;
    root->layerInputIds = nullptr;
    root->dielectricTable = nullptr;
    root->dlrDlcTable = nullptr;
    // gSolverFamily may still hold the family of an earlier run. For SFEM the handle is made here,
    // and setSolutionSettings then finds the session present and makes no second one.
    if (gSolverFamily == kFamilySfem) {
        gFemEngine = 0;
        const FamilyOps& ops = familyOps(kFamilySfem);
        if (ops.create == nullptr) return kUnsupportedSolver;
        void* handle = nullptr;
        if (ops.create(&handle, "ses") != 0) return -1018;
        root->session = static_cast<orlaSession*>(handle);
    } else if (gSolverFamily == kFamilyEfem) {
        gFemEngine = 3;
    }
    return 0;
}

int releaseSession() {
    SessionRoot* root = gSessionRoot;
    if (root == nullptr) return 0;
    // Clears the low six bits, among them the two that createSession sets.
    root->flags &= ~0x3f;
    layerNamesFree();
    layerCoeffTableFree();
    // The mode is copied out before the settings are freed, since it decides below which handle is
    // released. Without settings it counts as 0.
    int mode = 0;
    if (root->settings != nullptr) {
        mode = root->settings->mode;
        if (gSolverFamily != kFamilyEfem) {
            std::free(root->settings->portConductor);
            std::free(root->settings->portNearEnd);
            std::free(root->settings->portFarEnd);
        }
        std::free(root->settings);
        root->settings = nullptr;
    }
    // The id arrays exist also when conductors came without a stack.
    std::free(root->layerInputIds);
    std::free(root->conductorInputIds);
    root->layerInputIds = nullptr;
    root->conductorInputIds = nullptr;
    if (root->stack != nullptr) {
        freeStackRecord(root->stack);
        root->stack = nullptr;
    }
    freeDielectricTables(root);
    freeConductorList(root->conductors);
    root->conductors = nullptr;

    int result = 0;
    // The operations are those of the current family, so it must still be the one that made the
    // handle.
    const FamilyOps& ops = familyOps(gSolverFamily);
    void* handle = nullptr;
    if (mode == 0 || mode == 1) {
        const bool inductLike = gSolverFamily == kFamilyInduct;
        const bool fdev = mode == 0 && gSolverFamily == kFamilyFdev;
        handle = fdev ? static_cast<void*>(root->fdevHolder) : static_cast<void*>(root->session);
        // The FEM engines own no handle here; their free operation has nothing to release.
        if ((inductLike || fdev) && handle != nullptr && ops.release != nullptr) result = ops.release(handle);
        if (gSolverFamily == kFamilySfem && ops.release != nullptr) result = ops.release(nullptr);
    }
    // The root goes last, as the handle is read from it. Clearing the global lets a later create
    // start afresh and makes a second release return 0.
    std::free(root);
    gSessionRoot = nullptr;
    return result == -1 ? -1019 : 0;
}

}  // namespace

// Operation 0 creates and 1 releases; any other value does nothing and reports success.
int sessionCreateRelease(int operation) {
    if (operation == 0) return createSession();
    if (operation == 1) return releaseSession();
    return 0;
}

int setSolutionSettings(ModelSettings* settings) {
    if (settings == nullptr) {
        // Only the root is made; without settings there is nothing for a family to take.
        if (gSessionRoot == nullptr) createSession();
        return kUnsupportedSolver;
    }
    if (gSessionRoot == nullptr || gSessionRoot->settings == nullptr) return -1018;
    SessionRoot* root = gSessionRoot;
    ModelSettings* r = root->settings;
    // These names are changed in the caller's record, because the prefix tests that choose the
    // family are case-sensitive.
    upperCase(settings->INDUCTPOR);
    upperCase(settings->CIRCUITTYPE);
    upperCase(settings->solver);
    r->FDFILEOUTPUT = settings->FDFILEOUTPUT;
    // Zero or a negative value means not given, and the value already in the session's settings
    // stays.
    if (settings->FDFILEREFIMP > 0) r->FDFILEREFIMP = settings->FDFILEREFIMP;
    if (settings->FDFILETLLENGTH > 0) r->FDFILETLLENGTH = settings->FDFILETLLENGTH;
    r->XFXLIKERLC = settings->XFXLIKERLC;
    r->ENABLEMIMLAYERS = settings->ENABLEMIMLAYERS;
    r->ZERONEGATIVERES = settings->ZERONEGATIVERES;
    r->LEGACYRINTERP = settings->LEGACYRINTERP;
    r->SFEMSECONDORDER = settings->SFEMSECONDORDER;
    r->GCFREQDIV = settings->GCFREQDIV;
    // The factor is kept at 1 or more: 0 becomes 1, while 4 stays 4.
    r->HILBERTOVERSAMPLE = settings->HILBERTOVERSAMPLE > 0 ? settings->HILBERTOVERSAMPLE : 1;
    r->MOMFORHIGHFREQRES = settings->MOMFORHIGHFREQRES;
    r->MOMMESHFACTOR = settings->MOMMESHFACTOR;
    r->LOCATIONAWARESR = settings->LOCATIONAWARESR;
    r->GCTLMODELA = settings->GCTLMODELA;
    r->hasEnclosure = settings->hasEnclosure;
    r->firstFloat = settings->firstFloat;
    // Modes from 20 up run as mode 1, with the number asked for kept in extendedMode. Mode 21
    // leaves 21 there and 1 in both settings records, which also lets it past the refusal below.
    if (settings->mode >= 20) {
        r->mode = 1;
        root->extendedMode = settings->mode;
        settings->mode = 1;
    }
    // Modes 2 to 19 would run without a family session: refused as an unsupported setting.
    if (settings->mode >= 2) return -1044;

    if (startsWith(settings->solver, "EFEM")) {
        gSolverFamily = kFamilyEfem;
        copySettings(settings, r);
        return kUnsupportedSolver;  // no FEM geometry and mesh operations for EFEM
    }
    gSolverFamily = familyForSettings(settings->solver);
    const int mode = settings->mode;
    // Mode 1 with an FDEV name would switch families between stack and conductors: refused.
    if (mode == 1 && gSolverFamily == kFamilyFdev) return kUnsupportedSolver;
    const FamilyOps& ops = familyOps(gSolverFamily);
    // The handle is made once per session; later calls with other settings reuse it. FDEV in mode
    // 0 has a holder of its own, and releaseSession makes the same distinction.
    if (root->session == nullptr && root->fdevHolder == nullptr) {
        if (ops.create == nullptr) return kUnsupportedSolver;
        void* handle = nullptr;
        if (ops.create(&handle, "ses") == -1) return -1018;
        if (mode == 0 && gSolverFamily == kFamilyFdev)
            root->fdevHolder = static_cast<FdevHolder*>(handle);
        else
            root->session = static_cast<orlaSession*>(handle);
    }
    usageReportFeature("ORLA", kOrlaVersion, settings->solver);
    if (ops.setParameters == nullptr) return kUnsupportedSolver;
    return ops.setParameters(settings);
}

int setStack(StackRecord* stack) {
    SessionRoot* root = gSessionRoot;
    if (root == nullptr || root->settings == nullptr) return -1012;
    const ModelSettings* r = root->settings;
    // A name shorter than six characters counts as no process file. insertConductor uses the same
    // limit, so both take the same runs as process runs.
    if (std::strlen(r->processFile) >= 6) {
        const char* extension = extensionOf(r->processFile);
        if (extension == nullptr) return 0;
        // Upper and lower case are equal here, so ".STACK" and ".stack" both set the flag. It must
        // be set before the scattering test below, which reads it.
        gStackFileFlag = strcasecmp(extension, "STACK") == 0;
        if (const int rc = buildStack(0)) return rc;
        if (r->INCLSCATT && !gStackFileFlag)
            if (const int rc = readScatteringCoefficients(r)) return rc;
    }
    const int mode = root->settings->mode;
    if (mode != 0 && mode != 1) return 0;
    if (mode == 1 && gSolverFamily == kFamilyFdev) gSolverFamily = kFamilySfem;
    if (gSolverFamily == kFamilySfem) {
        // An SFEM run gives the stack to INDUCT first; a failure there ends the call before SFEM
        // sees the stack.
        if (const int rc = callStack(kFamilyInduct, stack)) return rc;
        // INDUCT reads the process stack's box files; SFEM draws its layers.
        if (std::strlen(r->processFile) >= 6)
            if (const int rc = installProcessLayers()) return rc;
    }
    return callStack(gSolverFamily, stack);
}

int insertConductor(ConductorRecord* c) {
    if (c == nullptr) return -1076;
    SessionRoot* root = gSessionRoot;
    if (root == nullptr || root->settings == nullptr) return -1074;
    // Must come before the prefix tests on the shape here and in takePolygonBoxAsBox.
    upperCase(c->shape);
    upperCase(c->layer);
    ModelSettings* r = root->settings;
    // An outline is one line however it is written: every engine then solves a box written as a
    // polygon as the box, with the box's own filaments and mesh.
    takePolygonBoxAsBox(*r, c);
    // FDEV3D takes only the HORI and LONG shapes; any other is replaced by comparing the sides.
    // Length 10 and width 2 give LONG, while equal sides give HORI.
    if (std::strcmp(r->solver, "FDEV3D") == 0) {
        if (!startsWith(c->shape, "HORI") && !startsWith(c->shape, "LONG"))
            std::strcpy(c->shape, c->length > c->width ? "LONG" : "HORI");
    } else if (c->shape[0] == '\0') {
        std::strcpy(c->shape, "RECTANGLE");
    }
    if (std::strlen(r->processFile) > 5) {
        const bool fdev = std::strcmp(r->solver, "FDEV") == 0 || std::strcmp(r->solver, "FDEV3D") == 0;
        // With scattering on, the conductivity comes from the scattering model and the DLR and DLC
        // tables are not applied, so the two corrections never add up.
        if (r->INCLSCATT) {
            if (scatteringEffectiveConductivity(c, r->SHRINKFACTOR) != 0) return -1065;
        } else if (!fdev) {
            // The two corrections work only as a pair: both on applies the table, one alone is
            // refused with -1063, and neither leaves the conductor as drawn.
            if (r->APPLYDLR && r->APPLYDLC) {
                if (applyDlrDlc(c, root->dlrDlcTable, r->SHRINKFACTOR) != 0) return -1061;
            } else if (r->APPLYDLR || r->APPLYDLC) {
                return -1063;
            }
        }
    }
    if (r->mode == 1 && gSolverFamily == kFamilyFdev) {
        gSolverFamily = kFamilyInduct;
        std::strcpy(r->solver, "INDUCT:CUBE");
    }
    if (r->mode != 0 && r->mode != 1) return 0;
    const FamilyOps& ops = familyOps(gSolverFamily);
    return ops.insertConductor != nullptr ? ops.insertConductor(c) : kUnsupportedSolver;
}

// The record arrives without a type, so kind must match it: 0 for a StackRecord, 1 for a
// ConductorRecord. Null is refused with a code for each kind.
int setStackOrConductor(void* record, int kind) {
    if (kind == 0) return record == nullptr ? -1068 : setStack(static_cast<StackRecord*>(record));
    if (kind == 1) return record == nullptr ? -1070 : insertConductor(static_cast<ConductorRecord*>(record));
    return -1064;
}

int familyDeleteConductor(void* handle, int conductorIndex) {
    const FamilyOps& ops = familyOps(gSolverFamily);
    if (ops.deleteConductor == nullptr) return -1072;
    // Only -1 from the family counts as a failure; any other return value is reported as 0.
    return ops.deleteConductor(handle, conductorIndex) == -1 ? -1072 : 0;
}

int familySolve(RlgcResult* result, int mode) {
    const FamilyOps& ops = familyOps(gSolverFamily);
    return ops.solve != nullptr ? ops.solve(result, mode) : kUnsupportedSolver;
}
