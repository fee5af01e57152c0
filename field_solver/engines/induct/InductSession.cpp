/*
 * Brings the solver session and the INDUCT engine together: conductors, planes and settings go in
 * as an InductProblem, and R and L come back as the session's result matrix. A process-file run
 * first fills the session, either from a box file or from its own conductor records, and then
 * takes the same path as other runs. Each terminal group becomes one slot, found by going from
 * member number to point to box. A memory check for the highest frequency comes before the solve,
 * and a failure leaves a message in the session and returns -1.
 */
#include "InductSession.h"

#include "BoxListSession.h"
#include "InductSolver.h"
#include "ProcessTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr double kTwoPiMega = 6283185.30718;

// Lets a caller record its message and leave in one statement, `return fail(s, ...)`.
int fail(orlaSession* s, const char* text) {
    sessionMessage(s, -1, text);
    return -1;
}

const SessionPoint* findPoint(const orlaSession* s, int id) {
    for (const SessionInputNode* n = s->points; n != nullptr; n = n->next)
        if (n->id == id) return static_cast<const SessionPoint*>(n->data);
    return nullptr;
}

// Zero, a negative value and NaN all fail the comparison and give the fallback.
double orDefault(double value, double fallback) {
    return value > 0 ? value : fallback;
}

// Lengths are scaled by b, the conductivity is not. Only the top plane carries a lower face; the
// others lie at the bottom of the stack, and the solver places them from their thicknesses.
InductPlane plane(const SessionPlane& p, double b, bool lowerFace) {
    InductPlane out;
    out.present = p.present != 0;
    out.conductivity = p.conductivity;
    out.thickness = p.thickness * b;
    out.lowerFace = lowerFace ? p.zTop * b : 0;
    return out;
}

// Kernel values of the run: a memo of a pure function of the bar shapes and the line length,
// so one per process serves every session and frequency point (orlaRun solves on one thread).
InductKernelCache& runCache() {
    static InductKernelCache cache;
    return cache;
}

// The conductors of a process-file run come from the box file the stack flow wrote, or, with
// the scattering model, from the run's own conductor records.
int processGeometry(orlaSession* s) {
    const ModelSettings* r = gSessionRoot != nullptr ? gSessionRoot->settings : nullptr;
    if (r == nullptr) return 0;
    if (r->APPLYDLR && !r->INCLSCATT) {
        const std::string name = std::string(s->name) + "_dlr.rlgrp";
        return readBoxFileGeometry(s, name, false);
    }
    if (!r->INCLSCATT) return 0;
    // Without APPLYDLR the capacitance step has left the file's conductors in the session; the
    // run's own take their place, or each would be counted twice.
    for (const SessionInputNode* n = s->inputs; n != nullptr;) {
        // Read before the deletion, after which n must not be used.
        const SessionInputNode* next = n->next;
        if (n->type == 0 && n->value == 0) sessionDeleteInput(s, n->id);
        n = next;
    }
    sessionClearTerminals(s);
    // Numbers count the records that hold a conductor: the increment stands behind the null test,
    // so an empty record leaves no gap.
    int number = 0;
    for (const ConductorNode* c = gSessionRoot->conductors; c != nullptr; c = c->next)
        if (c->conductor != nullptr && inductAddSessionConductor(s, c->conductor, ++number) != 0)
            return -1;
    return sessionGroupTerminals(s) == 0 ? 0 : -1;
}

}  // namespace

int inductAddSessionConductor(orlaSession* s, const ConductorRecord* c, int number) {
    const ModelSettings* r = gSessionRoot != nullptr ? gSessionRoot->settings : nullptr;
    const DielectricTable* table =
        s->dielectricTable != nullptr
            ? s->dielectricTable
            : (gSessionRoot != nullptr ? gSessionRoot->dielectricTable : nullptr);
    // Metals count from 1, so a layer number equal to the row count is still in the table.
    const int metal = stackLayerIndex(c->layer);
    if (r == nullptr || table == nullptr || metal < 1)
        return fail(s, "Conductor layer is not a metal of the process");
    const int e = processMetalEntry(table, c->layer);
    if (e < 0) return fail(s, "Conductor layer is not a metal of the process");
    const LayerCoeffTable* coefficients = layerCoeffTable();
    if (coefficients == nullptr || static_cast<size_t>(metal) > coefficients->rows.size())
        return fail(s, "No scattering coefficients for the conductor's layer");

    const double shrink = processShrinkFactor(r);
    // Half the bias goes to each side. With a shrink of 1, an origin of 1e-6 m, a width of 0.5e-6
    // m and a dlr of 0.1, the box runs from 0.95 to 1.55.
    const double bias = r->APPLYDLR ? table->dlr[e] / 1e6 : 0.0;  // metres
    SessionBox box{};
    box.x0 = (c->originX - bias / 2) * shrink * 1e6;
    box.x1 = (c->originX + c->width + bias / 2) * shrink * 1e6;
    box.z0 = table->bottom[e];
    box.z1 = table->top[e];
    box.epsilon = 1.0;
    // Needs x0 and x1 as set above: the conductivity is that of the widened and shrunk bar.
    box.conductivity = barScatteringConductivity(r, metal, box.x0, box.x1);
    // Missing coefficients (a zero mean free path, tc equal to tb) give no usable conductivity.
    if (!std::isfinite(box.conductivity) || !(box.conductivity > 0))
        return fail(s, "Scattering coefficients give no conductivity");
    if (sessionAddInput(s, &box, 0, 0, nullptr) != 0) return -1;
    // The point is how runInductSolver finds this box again from the terminal's number, so it has
    // to lie inside the box.
    const SessionPoint centre{0.5 * (box.x0 + box.x1), 0.0, 0.5 * (box.z0 + box.z1)};
    if (sessionAddPoint(s, &centre, number) != 0 ||
        sessionAddTerminal(s, number, -1, c->groupID) != 0)
        return -1;
    return 0;
}

int runInductSolver(orlaSession* s) {
    if (s->rlgrpGeometry && processGeometry(s) != 0) return -1;
    for (const SessionInputNode* n = s->inputs; n != nullptr; n = n->next)
        if (n->value == 0 && n->type != 0) return fail(s, "Unsupported Geometry Type");

    InductProblem p;
    // Turns session lengths into the solver's micrometres: a unit of 1e-6 gives 1, a unit of 1e-3
    // gives 1000.
    const double b = s->unit * 1e6;
    p.frequency = s->frequency;
    p.lineLength = s->scale * b;
    p.loopMode = s->loopMode != 0;
    p.substrate = plane(s->substrate, b, false);
    if (!(p.substrate.conductivity > 0)) p.substrate.conductivity = 10000.0;
    p.topPlane = plane(s->topPlane, b, true);
    p.backPlane = plane(s->backPlane, b, false);
    p.settings.regridThresh = orDefault(s->inductRegridThresh, 0.008);
    p.settings.regridFac = orDefault(s->inductRegridFac, 0.12);
    p.settings.maxRegrid = s->inductMaxRegrid > 0 ? s->inductMaxRegrid : 7;

    // The solver refuses planes in partial mode as well; testing here names the plane at fault.
    if (!p.loopMode) {
        if (p.substrate.present) return fail(s, "Substrate and Partial Mode not Compatible");
        if (p.backPlane.present) return fail(s, "Backplane and Partial Mode not Compatible");
        if (p.topPlane.present) return fail(s, "Topplane and Partial Mode not Compatible");
    }
    if (s->groupCount == 0 && s->terminals != nullptr) sessionGroupTerminals(s);
    // Only the first group can be the return, and only under label 0.
    const bool returnGroup = s->groupCount > 0 && s->groupLabels[0] == 0;
    for (int g = 0; g < s->groupCount; ++g) {
        std::vector<InductBox> boxes;
        for (int m = 0; m < s->groupSizes[g]; ++m) {
            const SessionPoint* point = findPoint(s, s->groupMembers[g][m]);
            if (point == nullptr) return fail(s, "Invalid Induct geometry");
            const SessionInputNode* node = sessionFindBoxAt(s, point);
            if (node == nullptr) return fail(s, "Wrong Node Position");
            const auto* box = static_cast<const SessionBox*>(node->data);
            boxes.push_back(
                {box->x0 * b, box->z0 * b, box->x1 * b, box->z1 * b, box->conductivity});
        }
        (g == 0 && returnGroup ? p.returnSlots : p.signalSlots).push_back(boxes);
    }
    if (p.loopMode && p.returnSlots.empty() && !p.substrate.present && !p.topPlane.present &&
        !p.backPlane.present)
        return fail(s, "Loop Mode needs a return conductor or a plane");

    const double top = std::max(p.frequency, s->freqEnd * 1e-6);  // Hz in the settings, MHz here
    // A point at the sweep's top frequency skips the check unless only the budget was asked for;
    // lower points make it, so a sweep that cannot finish stops early.
    if ((s->budgetOnly != 0 || top > p.frequency) && std::isfinite(top)) {
        const InductStatus fit = inductTopFrequencyFits(p, top);
        if (!fit.ok) return fail(s, fit.message.c_str());
    }
    if (s->budgetOnly != 0) return 0;
    const InductStatus st = inductAdaptiveSolve(p, &runCache());
    if (!st.ok) return fail(s, st.message.c_str());
    if (!p.warning.empty()) {
        // A warning is not a failure: the code is noted, and the results are still stored and 0
        // returned.
        s->lastCode = -2;
        sessionMessage(s, -2, p.warning.c_str());
    }

    const int d = static_cast<int>(p.R.size());
    // The size test guards the loops below, which write d by d cells.
    if (sessionAllocResult(s, 4) != 0 || s->resultSize != d)
        return fail(s, "Induct result does not match the session's groups");
    // The session recovers L as X / (2 pi 1000 f); at DC it takes the cell as L itself.
    const double toReactance = s->frequency > 0 ? kTwoPiMega * s->frequency * 0.001 : 1.0;
    for (int j = 0; j < d; ++j)
        for (int k = 0; k < d; ++k) {
            // Rows follow one another with R and X interleaved: for d = 2, cell (1, 0) is at 4 and
            // 5.
            s->result[2 * (j * d + k)] = p.R[j][k];
            s->result[2 * (j * d + k) + 1] = p.L[j][k] * toReactance;
        }
    s->resultsValid = 1;
    return 0;
}
