#include "InductSession.h"

#include "InductSolver.h"

#include <cmath>

namespace {

constexpr double kTwoPiMega = 6283185.30718;

int fail(orlaSession* s, const char* text) {
    sessionMessage(s, -1, text);
    return -1;
}

const SessionPoint* findPoint(const orlaSession* s, int id) {
    for (const SessionInputNode* n = s->points; n != nullptr; n = n->next)
        if (n->id == id) return static_cast<const SessionPoint*>(n->data);
    return nullptr;
}

double orDefault(double value, double fallback) {
    return value > 0 ? value : fallback;
}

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

}  // namespace

int runInductSolver(orlaSession* s) {
    if (s->rlgrpGeometry)
        return fail(s, "Induct geometry from a process file is not available in this build");
    for (const SessionInputNode* n = s->inputs; n != nullptr; n = n->next)
        if (n->value == 0 && n->type != 0) return fail(s, "Unsupported Geometry Type");

    InductProblem p;
    const double b = s->unit * 1e6;
    p.frequency = s->frequency;
    p.lineLength = s->scale * b;
    p.loopMode = s->loopMode != 0;
    p.substrate = plane(s->substrate, b, false);
    if (!(p.substrate.conductivity > 0)) p.substrate.conductivity = 10000.0;
    p.topPlane = plane(s->topPlane, b, true);
    p.backPlane = plane(s->backPlane, b, false);
    p.settings.residError = orDefault(s->inductResidError, 0.001);
    p.settings.regridThresh = orDefault(s->inductRegridThresh, 0.008);
    p.settings.regridFac = orDefault(s->inductRegridFac, 0.12);
    p.settings.maxRegrid = s->inductMaxRegrid > 0 ? s->inductMaxRegrid : 7;
    p.settings.preconditioner =
        s->inductPrecond >= 0 && s->inductPrecond <= 2 ? s->inductPrecond : kPrecondSparse;

    if (!p.loopMode) {
        if (p.substrate.present) return fail(s, "Substrate and Partial Mode not Compatible");
        if (p.backPlane.present) return fail(s, "Backplane and Partial Mode not Compatible");
        if (p.topPlane.present) return fail(s, "Topplane and Partial Mode not Compatible");
    }
    if (s->groupCount == 0 && s->terminals != nullptr) sessionGroupTerminals(s);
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

    const InductStatus st = inductAdaptiveSolve(p, &runCache());
    if (!st.ok) return fail(s, st.message.c_str());

    const int d = static_cast<int>(p.R.size());
    if (sessionAllocResult(s, 4) != 0 || s->resultSize != d)
        return fail(s, "Induct result does not match the session's groups");
    // The session recovers L as X / (2 pi 1000 f); at DC it takes the cell as L itself.
    const double toReactance = s->frequency > 0 ? kTwoPiMega * s->frequency * 0.001 : 1.0;
    for (int j = 0; j < d; ++j)
        for (int k = 0; k < d; ++k) {
            s->result[2 * (j * d + k)] = p.R[j][k];
            s->result[2 * (j * d + k) + 1] = p.L[j][k] * toReactance;
        }
    s->resultsValid = 1;
    return 0;
}
