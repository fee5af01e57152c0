/*
 * Writes a text dump of the model held by the session root and builds the version text, both
 * chosen by a code given to writeModelDataLog. For code 0 the stack, conductors and settings go in
 * that order into a pending file, which takes its final name only on commit. The returned message
 * lives in the text buffer shared with other code, so it holds only until the next write there.
 * The failure flag and the full failure text are kept beside it and can be queried after the call.
 */
#include "ModelDataLog.h"

#include "CommandLine.h"
#include "ErrorText.h"
#include "PendingFile.h"
#include "RunRecords.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Cleared at the start of each writeModelDataLog call and set only through failWith.
bool gLogFailed = false;

void writePlane(FILE* f, const char* title, const PlaneRecord* plane) {
    std::fprintf(f, "%s", title);
    if (plane == nullptr) {
        std::fprintf(f, "\t\tNULL\n");
        return;
    }
    std::fprintf(f, "\t\tthickness    ==>  %f\n", plane->thickness);
    std::fprintf(f, "\t\tconductivity ==>  %f\n", plane->conductivity);
}

// Expects a non-null stack, which writeLog checks first. Planes, blocks and tables that are absent
// are printed as NULL, so a reader can tell an empty section from a truncated log.
void writeStack(FILE* f, const StackRecord* s) {
    writePlane(f, "\tTop-Plane:\n", s->topPlane);
    writePlane(f, "\tSubstrate:\n", s->substrate);
    writePlane(f, "\tBack-Plane:\n", s->backPlane);
    std::fprintf(f, "\tILD-Layers (in bottom-up order):\n");
    if (s->layerCount == 0 && s->layers == nullptr) std::fprintf(f, "\t\tNULL\n");
    for (int k = 0; k < s->layerCount && s->layers != nullptr; ++k) {
        const LayerRecord& l = s->layers[k];
        std::fprintf(f, "\t\t\tlayer #%d\n", k + 1);
        std::fprintf(f, "\t\t\t\tthickness    ==> %e\n", l.thickness);
        std::fprintf(f, "\t\t\t\tconductivity ==> %f\n", l.conductivity);
        std::fprintf(f, "\t\t\t\tepsilon      ==> %f\n", l.epsilon);
        std::fprintf(f, "\t\t\t\tlossTan      ==> %f\n", l.lossTan);
    }
    std::fprintf(f, "\tDIELECTRIC BLOCKS:\n");
    // Count and pointer are both tested here and in the loop, so a positive count with a null
    // array prints NULL and reads nothing.
    if (s->blockCount <= 0 || s->blocks == nullptr) std::fprintf(f, "\t\tNULL\n");
    for (int k = 0; k < s->blockCount && s->blocks != nullptr; ++k) {
        const DielectricBlock& b = s->blocks[k];
        std::fprintf(f, "\t\tBlock #%d\n", k + 1);
        // Epsilon and lossTan belong to the whole block and are repeated on each corner line; the
        // value labelled Y is the z coordinate.
        for (int p = 0; p < b.pointCount; ++p)
            std::fprintf(f, "\t\t\tX ==> %e\tY ==> %e\teps ==> %f\tlossTan ==> %f\n", b.x[p],
                         b.z[p], b.epsilon, b.lossTan);
    }
    std::fprintf(f, "\tDIELECTRIC TABLE:\n");
    if (s->tableCount <= 0 || s->tables == nullptr) std::fprintf(f, "\t\tNULL\n");
    for (int k = 0; k < s->tableCount && s->tables != nullptr; ++k) {
        const DielectricFreqTable& t = s->tables[k];
        std::fprintf(f, "\t\tTable #%d\n", k + 1);
        // The four columns are parallel arrays, each read up to rowCount.
        for (int r = 0; r < t.rowCount; ++r)
            std::fprintf(f, "\t\t\tFreq ==> %e\t %e\teps ==> %f\tlossTan ==> %f\n", t.freq[r],
                         t.second[r], t.epsilon[r], t.lossTan[r]);
    }
}

void writeConductors(FILE* f, const ConductorNode* list) {
    std::fprintf(f, "\n\n--- CONDUCTORS: ---\n\n");
    if (list == nullptr || list->conductor == nullptr) {
        std::fprintf(f, "\tNo conductors are found in the model\n");
        return;
    }
    int k = 1;
    // The walk stops at the first node without a conductor, even if more nodes follow. The printed
    // number k is the place in the list, counted from 1, and can differ from the record's own
    // index printed below it.
    for (const ConductorNode* n = list; n != nullptr && n->conductor != nullptr; n = n->next, ++k) {
        const ConductorRecord& c = *n->conductor;
        std::fprintf(f, "\tConductor #%d\n", k);
        std::fprintf(f, "\t\tindex        ==> %d\n", c.index);
        std::fprintf(f, "\t\tgroupID      ==> %d\n", c.groupID);
        std::fprintf(f, "\t\tconductivity ==> %f\n", c.conductivity);
        std::fprintf(f, "\t\torigin(x,z)  ==> (%e, %e)\n", c.originX, c.originZ);
        std::fprintf(f, "\t\twidth        ==> %e\n", c.width);
        std::fprintf(f, "\t\theight       ==> %e\n", c.height);
        std::fprintf(f, "\t\tmetal layer  ==> %s\n", c.layer);
    }
}

void writeSettings(FILE* f, const ModelSettings* m) {
    std::fprintf(f, "\n\n--- SOLUTION SETTING: ---\n\n");
    if (m == nullptr) {
        std::fprintf(f, "\tSolution setting not fetched\n");
        return;
    }
    std::fprintf(f, "\t\tmodel    ==> %s\n", m->model);
    std::fprintf(f, "\t\trlgcfile ==> %s\n", m->rlgcfile);
    std::fprintf(f, "\t\tsolvMode ==> %c\n", m->solvMode);
    std::fprintf(f, "\t\tsolver   ==> %s\n", m->solver);
    std::fprintf(f, "\t\tmode     ==> %d\n", m->mode);
    std::fprintf(f, "\t\tnumFreq  ==> %d\n", m->numFreq);
    std::fprintf(f, "\t\tfreqBeg  ==> %f\n", m->freqBeg);
    std::fprintf(f, "\t\tfreqEnd  ==> %f\n", m->freqEnd);
    std::fprintf(f, "\t\tfreqScale ==> %s\n", m->freqScale);
}

// Holds the message uncut. A later success does not clear it, so it is meaningful only while
// modelDataLogFailed returns true.
std::string gFailure;

// The shared buffer takes at most 255 characters and the terminator, while gFailure keeps
// everything. The message must not point into the shared buffer, because snprintf may not copy
// between overlapping places.
void failWith(const char* message) {
    std::snprintf(orlaSharedTextBuffer(), 256, "%s", message);
    gFailure = message;
    gLogFailed = true;
}

// Validated before anything is written: the log goes to a pending file, renamed into place
// when complete.
bool writeLog() {
    const SessionRoot* root = gSessionRoot;
    if (root == nullptr || root->stack == nullptr) {
        std::printf("%s", "No stack is found in the model");
        failWith("No stack is found in the model");
        return false;
    }
    // A model named "line" gives "line_modelData.log"; with null settings the name is just
    // "_modelData.log".
    const std::string name =
        std::string(root->settings != nullptr ? root->settings->model : "") + "_modelData.log";
    PendingFile log(name);
    // The same words as for every file the run writes: the name and the system's reason.
    const auto cannotWrite = [&name](const std::string& reason) {
        failWith(("Can't open file " + name + " to write (" + reason + ")\n").c_str());
    };
    if (!log.isValid()) {
        cannotWrite(log.failure());
        return false;
    }
    FILE* f = log.file();
    std::fprintf(f, "ORLA-API version %s\n\n\n", kOrlaVersion);
    std::fprintf(f, "======= MODEL DATA TABLE =======\n\n");
    std::fprintf(f, "--- STACK: ---\n\n");
    writeStack(f, root->stack);
    writeConductors(f, root->conductors);
    writeSettings(f, root->settings);
    // Commit comes after the last section, so an early return leaves no partial log under the
    // final name.
    if (!log.commit()) {
        cannotWrite(log.failure());
        return false;
    }
    return true;
}

// Overwrites whatever the shared buffer held, so a failure message there must be returned before
// this runs.
void buildVersionText() {
    char* b = orlaSharedTextBuffer();
    std::snprintf(b, 256,
                  "ORLA:v%s...\n\tINDUCT: v%s\n\tCUBE:   v%s\n\tSFEM:   v%s\n\tFDEV:   v%s\n"
                  "\tEFEM:   v%s\n",
                  kOrlaVersion, "1.3.0", "1.0.0", "2.0.0", "1.1.0", "1.0.0");
}

}  // namespace

bool modelDataLogFailed() {
    return gLogFailed;
}

const std::string& modelDataLogFailure() {
    return gFailure;
}

const char* writeModelDataLog(int code) {
    // The reset comes before the code is looked at, so code 1 or an unknown code reports no log
    // failure even after an earlier one.
    gLogFailed = false;
    if (code == 0) {
        // Returning here keeps the text from failWith in the buffer instead of the version text.
        if (!writeLog()) return orlaSharedTextBuffer();
        buildVersionText();
    } else if (code == 1) {
        buildVersionText();
    } else {
        // The failure flag stays false for an unknown code; the returned text alone tells the
        // caller.
        std::snprintf(orlaSharedTextBuffer(), 256, "%s", "Unknown model data code");
    }
    return orlaSharedTextBuffer();
}
