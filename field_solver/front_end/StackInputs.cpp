// Inputs the stack flow writes (the script's ".tmp" input, the raw geometry of a manual process
// file, the ".stack" summary) and the dielectric table built from the boxes read back.
#include "StackFlow.h"

#include "ConductorNodes.h"
#include "OrlaHelpers.h"
#include "OutputDispatch.h"
#include "ProcessTables.h"
#include "outputs/OutputTarget.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Closes the file when a writer returns early with an error. On the normal path finish() takes the
// handle out first, so that the result of fclose can be checked.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

ModelSettings& settings() {
    return *gSessionRoot->settings;
}

bool isFdev(const char* solver) {
    return std::strcmp(solver, "FDEV") == 0 || std::strcmp(solver, "FDEV3D") == 0;
}

// The loops and lookups here take indices 1 to size - 2 as metals; the first and last names are
// left out of them.
const std::vector<std::string>& layerNames() {
    return layerNameTable().names;
}

// Keeps the order of the session's list and skips nodes without a record. The order matters:
// writeStackScriptInput pairs it index by index with its layer names, and writeAddedDielectric
// takes the first entry. The pointers are borrowed from the session.
std::vector<const ConductorRecord*> conductors() {
    std::vector<const ConductorRecord*> out;
    for (const ConductorNode* n = gSessionRoot->conductors; n != nullptr; n = n->next)
        if (n->conductor != nullptr) out.push_back(n->conductor);
    return out;
}

// The table name of a conductor's layer, empty when it is not a layer of the process.
std::string layerOf(const ConductorRecord* c) {
    // Index 0 counts as no layer, just as a negative result does, so callers need only test for an
    // empty string.
    const int i = stackLayerIndex(c->layer);
    return i >= 1 ? layerNames()[static_cast<size_t>(i)] : std::string();
}

// x range (um, scaled) and the largest group number of the conductors (-1 without any).
void conductorRange(double shrink, int* maxGroup, double* xMin, double* xMax) {
    *maxGroup = -1;
    // The first conductor sets both limits instead of being compared with them, so callers may
    // pass xMin and xMax uninitialised.
    bool any = false;
    for (const ConductorRecord* c : conductors()) {
        // Conductor records are in metres. With a shrink of 0.9, an origin of 2e-6 m becomes 1.8
        // um.
        const double left = c->originX * 1e6 * shrink;
        const double right = (c->originX + c->width) * 1e6 * shrink;
        *xMin = any ? std::min(*xMin, left) : left;
        *xMax = any ? std::max(*xMax, right) : right;
        *maxGroup = std::max(*maxGroup, static_cast<int>(c->groupID));
        any = true;
    }
    // Without conductors the range collapses to 0..0 and the largest group stays -1.
    if (!any) *xMin = *xMax = 0;
}

// Width correction (m) of a conductor on `layer` for the file variant: the DLR (name holding
// "_dlr") or DLC ("_dlc") of the layer's "_diel" entry.
double widthCorrection(const std::string& name, const std::string& layer) {
    const ModelSettings& r = settings();
    const DielectricTable* table = gSessionRoot->dielectricTable;
    // Either setting being nonzero opens the way for both variants; the file name alone then
    // decides which column is read. The FDEV solvers get no correction, nor does a run without a
    // dielectric table.
    if ((r.APPLYDLR == 0 && r.APPLYDLC == 0) || isFdev(r.solver) || table == nullptr) return 0;
    const int e = findNameIndex(table, (layer + "_diel").c_str());
    if (e < 0) return 0;
    // The table holds micrometres while conductor widths are in metres, hence the factor: an entry
    // of 0.02 gives 2e-8 m. A name with neither marker, such as the "tmp" variant, falls through
    // to zero.
    if (name.find("_dlr") != std::string::npos) return table->dlr[e] * 1e-6;
    if (name.find("_dlc") != std::string::npos) return table->dlc[e] * 1e-6;
    return 0;
}

FilePtr openScriptInput(const std::string& name) {
    // An empty path means there is no folder for temporary files. It yields a null handle, which
    // the callers report as -1052 just like a failed open.
    const std::string path = stackFlowPath(name + ".tmp");
    return FilePtr(path.empty() ? nullptr : outputs::OpenFileInPlace(path));
}

// Buffered text may fail to reach the disk only when the file is closed, so both the stream's
// error flag and the result of fclose count. The flag must be read first, because the stream is
// gone after closing, and release() keeps the deleter from closing it a second time.
int finish(FilePtr& file, int failure) {
    const bool bad = std::ferror(file.get()) != 0;
    return std::fclose(file.release()) != 0 || bad ? failure : 0;
}

// The skew and the layer name are pasted unquoted into script source, so callers must pass both
// through isScriptWord before coming here. The "$" and "@" words belong to the script and mean
// nothing to fprintf.
void writeScriptHead(FILE* f, const std::string& name, const std::string& layer) {
    std::fprintf(f, "$name=\"%s_\";\n$skew=\"%s\";\n", name.c_str(), settings().SKEW);
    std::fprintf(f, "$orla=\"yes\";\n@bias=('$v=0,$v{\"%s\",$mid}=1');\n", layer.c_str());
    std::fprintf(f, "model( \"ctot\", Q(%s, $mid) )\n", layer.c_str());
}

const char kBox[] = "\tBOX name=\"%s\"; CX=%.8g; CY=%.8g; w=%.8g; h=%.8g; diel=%.8g;\n";

// Matches the names that writeAirGaps and writeAddedDielectric give their boxes. If such a box
// came in through a table read back from an earlier geometry, the layer loop would write it again
// across the full width.
bool derivedBox(const char* name) {
    // Boxes the writer makes around the conductors are not layers of the stack.
    const std::string n = name;
    // The length test asks for at least one character before the suffix, so "m3_sin" is a derived
    // box but a bare "_sin" is not.
    return n.find("_airgap_") != std::string::npos ||
           (n.size() > 4 && n.compare(n.size() - 4, 4, "_sin") == 0);
}

// Fills the narrow spaces between neighbouring conductors of one layer with boxes of that layer's
// air-gap permittivity. Having no air-gap data is not an error; a layer with two or more
// conductors but no "_diel" entry is, with -1080.
int writeAirGaps(FILE* f, const std::string& name, double shrink, const DielectricTable* table) {
    const DlrDlcTable* metals = gSessionRoot->dlrDlcTable;
    if (metals == nullptr || metals->airGapCount == 0) return 0;
    const bool debug = std::getenv("ORLA_DEBUG_AIRGAP_LAYERS") != nullptr;
    const std::vector<std::string>& names = layerNames();
    // The air-gap arrays share the index of the layer name table, so the loop stops at whichever
    // of the two ends first.
    for (size_t i = 1; i + 1 < names.size() && i < static_cast<size_t>(metals->airGapCount); ++i) {
        const double limit = metals->airGapSpacing[i];
        // Written as a negation so that a NaN permittivity is skipped along with zero and negative
        // ones.
        if (!(metals->airGapEpsilon[i] > 0)) continue;
        std::vector<const ConductorRecord*> on;
        for (const ConductorRecord* c : conductors())
            if (stackLayerIndex(c->layer) == static_cast<int>(i)) on.push_back(c);
        if (debug)
            std::fprintf(stderr, "AIRGAP_DEBUG: Detected %d conductor(s) of layer #%d\n",
                         static_cast<int>(on.size()), static_cast<int>(i));
        if (on.size() < 2) continue;
        if (debug)
            std::fprintf(stderr, "AIRGAP_DEBUG: Sorting conductor(s) of layer #%d\n",
                         static_cast<int>(i));
        // The conductors arrive in list order. Sorting by left edge makes entries k and k + 1
        // neighbours, which the gap calculation relies on.
        std::stable_sort(on.begin(), on.end(),
                         [](const ConductorRecord* a, const ConductorRecord* b) {
                             return a->originX < b->originX;
                         });
        const int e = findNameIndex(table, (names[i] + "_diel").c_str());
        if (e < 0) return -1080;
        // writeConductorBoxes widens each conductor by this amount about its centre, half on
        // either side, so the space between two of them shrinks by the whole amount. The
        // comparison with the limit still uses the uncorrected gap.
        const double d = widthCorrection(name, names[i]);
        for (size_t k = 0; k + 1 < on.size(); ++k) {
            // For a conductor from 0 to 1e-6 m and the next starting at 1.5e-6 m the gap is 0.5e-6
            // m, and with no shrink the box is centred at 1.25 um.
            const double gap = on[k + 1]->originX - on[k]->originX - on[k]->width;  // m
            if (debug)
                std::fprintf(
                    stderr, "AIRGAP_DEBUG: Conductors #%d-%d of layer #%d differ by %.8g\n",
                    static_cast<int>(k), static_cast<int>(k + 1), static_cast<int>(i), gap);
            // The limit is in metres too, and a gap exactly equal to it gets no box.
            if (!(gap < limit)) continue;
            const double centre = (on[k]->originX + on[k]->width + gap / 2) * 1e6 * shrink;
            if (debug)
                std::fprintf(stderr, "AIRGAP_DEBUG: %.8g < %.8g: Got \"air\" box centered @%.8g\n",
                             gap, limit, centre);
            // The number is the position of the gap in the sorted row, not a count of boxes: if
            // the first gap is too wide, the second still gets number 2.
            const std::string box = names[i] + "_airgap_" + std::to_string(k + 1) + "_dep";
            std::fprintf(f, kBox, box.c_str(), centre, (table->bottom[e] + table->top[e]) / 2,
                         (gap - d) * 1e6 * shrink, table->top[e] - table->bottom[e],
                         metals->airGapEpsilon[i]);
        }
    }
    return 0;
}

// Adds one full-width layer, for the layer of the first conductor in the list only. Missing data
// or a missing table entry just means no box, so nothing is returned.
void writeAddedDielectric(FILE* f, double cx, double width, const DielectricTable* table) {
    const DlrDlcTable* metals = gSessionRoot->dlrDlcTable;
    const std::vector<const ConductorRecord*> list = conductors();
    if (metals == nullptr || metals->addedCount == 0 || list.empty()) return;
    const int i = stackLayerIndex(list.front()->layer);
    if (i < 1 || i >= metals->addedCount || !(metals->addedEpsilon[i] > 0)) return;
    const std::string layer = layerNames()[static_cast<size_t>(i)];
    const int e = findNameIndex(table, (layer + "_diel").c_str());
    if (e < 0) return;
    const double thickness = metals->addedThickness[i];
    // The offset is measured down from the top of the layer's entry to the top of the box. With a
    // top of 2.0, an offset of 0.1 and a thickness of 0.2 the centre is at 1.8, and the box runs
    // from 1.7 to 1.9.
    std::fprintf(f, kBox, (layer + "_sin").c_str(), cx,
                 table->top[e] - metals->addedOffset[i] - thickness / 2, width, thickness,
                 metals->addedEpsilon[i]);
}

int writeConductorBoxes(FILE* f, const std::string& name, double shrink,
                        const DielectricTable* table) {
    for (const ConductorRecord* c : conductors()) {
        const std::string layer = layerOf(c);
        const int e = layer.empty() ? -1 : findNameIndex(table, (layer + "_diel").c_str());
        if (e < 0) return -1080;
        // Placed in its layer's entry: the conductor's own z is not used.
        const double cx = (c->originX + c->width / 2) * shrink * 1e6;
        // The correction changes the width but not the centre, so the conductor grows evenly on
        // both sides.
        const double w = (c->width + widthCorrection(name, layer)) * shrink * 1e6;
        const double cy = (table->bottom[e] + table->top[e]) / 2;
        const double h = table->top[e] - table->bottom[e];
        // Group 0 is the return conductor; other groups carry their number in the box name.
        if (c->groupID != 0)
            std::fprintf(
                f, "\tBOX name=\"%s_1_signal%d\"; CX=%.8g; CY=%.8g; w=%.8g; h=%.8g; volt=1;\n",
                layer.c_str(), c->groupID, cx, cy, w, h);
        else
            std::fprintf(f,
                         "\tBOX name=\"%s_1_return\"; CX=%.8g; CY=%.8g; w=%.8g; h=%.8g; volt=1;\n",
                         layer.c_str(), cx, cy, w, h);
    }
    return 0;
}

bool hasAnyOf(const char* name, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (std::strstr(name, p) != nullptr) return true;
    return false;
}

}  // namespace

std::string stackFlowPath(const std::string& fileName) {
    return runTemporaryPath(fileName.c_str());
}

// Empty text passes, which is why writeStackScriptInput tests for an empty layer name separately.
bool isScriptWord(const std::string& text) {
    if (!text.empty() && text[0] == '-') return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("_.+-", c) == nullptr)
            return false;
    return true;
}

int writeStackScriptHeader(const std::string& name) {
    const std::vector<std::string>& names = layerNames();
    // The highest metal is the last name but one, so three names are the least that contain a
    // metal. These checks come before the file is opened, so refused names never reach a script.
    if (names.size() < 3) return 1;
    const std::string& top = names[names.size() - 2];  // the highest metal
    if (!isScriptWord(top) || !isScriptWord(settings().SKEW)) return 1;
    FilePtr f = openScriptInput(name);
    if (!f) return -1052;
    writeScriptHead(f.get(), name, top);
    // Two probe conductors on the highest metal, from which the script draws the whole stack.
    std::fprintf(f.get(), "ew $layer=\"%s\"; $startx=50; $nl=1; $w=2.0; $g=1;\n", top.c_str());
    // writeStackScriptInput passes a conductor's centre as $startx. Read that way, the probes
    // cover 46 to 48 and 49 to 51 and do not touch. They differ in group, 1 and 0, so the model
    // has a signal and a return.
    std::fprintf(f.get(), "ew $layer=\"%s\"; $startx=47; $nl=1; $w=2.0; $g=0;\n", top.c_str());
    return finish(f, -1052);
}

int writeStackScriptInput(const std::string& name, int* maxGroup, double* xMin, double* xMax) {
    const ModelSettings& r = settings();
    double s = r.SHRINKFACTOR;
    static const char* const unscaled[] = {"INDUCT:CUBE", "INDUCT:RAPHAEL", "INDUCT:KEBO",
                                           "INDUCT:DRANVEX", "POLYIND:DRANVEX"};
    bool listed = false;
    for (const char* u : unscaled) listed = listed || std::strcmp(r.solver, u) == 0;
    // With INCLSCATT on, only the solvers in the list above keep SHRINKFACTOR; for the others the
    // coordinates are written at drawn size. With it off, the factor applies whatever the solver.
    if (r.INCLSCATT != 0 && !listed) s = 1;

    const std::vector<const ConductorRecord*> list = conductors();
    std::vector<std::string> layers;
    // All layer names are checked before the file is opened and the range outputs are set, so an
    // error here leaves both untouched. Entry k of layers belongs to entry k of list.
    for (const ConductorRecord* c : list) {
        layers.push_back(layerOf(c));
        if (layers.back().empty()) return -1080;
        if (!isScriptWord(layers.back())) return -1080;
    }
    if (!isScriptWord(r.SKEW)) return -1082;
    FilePtr f = openScriptInput(name);
    if (!f) return -1052;
    writeScriptHead(f.get(), name, layers.empty() ? std::string() : layers.front());
    conductorRange(s, maxGroup, xMin, xMax);
    for (size_t k = 0; k < list.size(); ++k) {
        const ConductorRecord* c = list[k];
        const double d = widthCorrection(name, layers[k]);
        std::fprintf(f.get(), "ew $layer=\"%s\"; $startx=%.8g; $nl=1; $w=%.8g; $g=%d;\n",
                     layers[k].c_str(), (c->originX + c->width / 2) * s * 1e6,
                     (c->width + d) * s * 1e6, c->groupID);
    }
    return finish(f, -1052);
}

int writeStackRaphaelInput(const std::string& name, int* maxGroup, double* xMin, double* xMax,
                           DielectricTable* table) {
    // Selector 0 gives the start of the conductor span and selector 1 its length, so the end is
    // their sum. The span replaces the x limits of every table row and also sets the WINDOW.
    const double spanStart = conductorSpanMicrons(gSessionRoot->conductors, 0);
    const double spanEnd = spanStart + conductorSpanMicrons(gSessionRoot->conductors, 1);
    for (int k = 0; k < table->count; ++k) {
        table->left[k] = spanStart;
        table->right[k] = spanEnd;
    }
    const double s = settings().SHRINKFACTOR;
    conductorRange(s, maxGroup, xMin, xMax);

    const std::string path = stackFlowPath(name + "_.rlgrp");
    FilePtr f(path.empty() ? nullptr : outputs::OpenFileInPlace(path));
    if (!f) return -1052;
    std::fprintf(f.get(), "$ begin raphael input file struct=%s_ skew=%s\n", name.c_str(),
                 settings().SKEW);
    std::fprintf(f.get(), "$ title Structure %s_\n\n", name.c_str());
    const double cx = (*xMin + *xMax) / 2;
    // The layers reach well past the conductors: three times their span or the stack height,
    // whichever is larger. Conductors spanning 10 um in a 4 um stack get layers 30 um wide.
    const double width = 3 * std::max(*xMax - *xMin, table->stackHeight);
    for (int k = 0; k < table->count; ++k) {
        if (derivedBox(table->names[k])) continue;
        std::fprintf(f.get(), kBox, table->names[k], cx, (table->bottom[k] + table->top[k]) / 2,
                     width, table->top[k] - table->bottom[k], table->epsilon[k]);
    }
    // The boxes overlap, so their order in the file should be kept: layers first, then air gaps,
    // the added dielectric and the conductors. An early return leaves closing the file to the
    // FilePtr.
    if (const int rc = writeAirGaps(f.get(), name, s, table)) return rc;
    writeAddedDielectric(f.get(), cx, width, table);
    if (const int rc = writeConductorBoxes(f.get(), name, s, table)) return rc;
    std::fprintf(f.get(), "   WINDOW X1=%.8g; Y1=0.0; X2=%.8g; Y2=%.8g; DIEL=1.0;\n", spanStart,
                 spanEnd, table->stackHeight);
    std::fprintf(f.get(),
                 "   OPTIONS SET_GRID=6000; FAC_REGRID=1.2; REGRID_TOL=0.1; MAX_REGRID=10; "
                 "MAX_ITER=200;\n\n");
    std::fprintf(f.get(), "   POTENTIAL\n\n\n");
    std::fprintf(f.get(), "$ end raphael input file");
    return finish(f, -1052);
}

void nameDielectricLayers(const BoxList& list, const DlrDlcTable* metals, DielectricTable* table) {
    dielectricTableAllocate(table, static_cast<int>(list.boxes.size()));
    table->stackHeight = metals != nullptr ? metals->totalHeight : 0;
    table->metalCount = metals != nullptr ? metals->count : 0;
    int q = 0;  // metals taken so far, from the lowest
    for (size_t j = 0; j < list.boxes.size(); ++j) {
        const BoxNode& b = list.boxes[j];
        // A box without a positive value is passed over, but j still advances, so table row j
        // stays matched to box j and skipped rows keep what the allocation put there.
        if (!(b.value > 0)) continue;
        std::snprintf(table->names[j], kOrlaTextSize, "%s", b.name.c_str());
        table->left[j] = b.x1;
        table->bottom[j] = b.y1;
        table->right[j] = b.x2;
        table->top[j] = b.y2;
        table->epsilon[j] = b.value;
        const size_t diel = b.name.find("_diel");
        // Only a box named after a known layer, followed by "_diel", counts as a metal. Etch
        // stops, passivation and nitride keep their geometry but must not use up a metal entry.
        if (diel == std::string::npos || !isStackLayer(b.name.substr(0, diel).c_str()) ||
            hasAnyOf(b.name.c_str(), {"etchstop", "pass", "nitride"}))
            continue;
        // Metals sit at the odd entries: the first box taken reads entry 1, the second 3, the
        // third 5. The boxes must therefore come lowest metal first, and a stray match would shift
        // the values of all metals above it.
        const int e = 2 * q + 1;
        ++q;
        if (metals == nullptr || e >= metals->entryCount) continue;
        table->conductivity[j] = metals->conductivity[e];
        table->dlr[j] = metals->dlr[e];
        table->dlc[j] = metals->dlc[e];
    }
}

void writeStackFile(const DielectricTable* table, FILE* out) {
    const ModelSettings& r = settings();
    std::fprintf(out, "Process File = %s\n", r.processFile);
    std::fprintf(out, "Process Skew = %s\n", r.SKEW);
    std::fprintf(out, "Process temperature = %f\n", r.TEMP);
    std::fprintf(out, "\n\n");
    const std::vector<std::string>& names = layerNames();
    for (int k = table->count - 1; k >= 0; --k) {
        // Metals other than the first and last names are written as the ILD of that metal.
        const std::string name = table->names[k];
        std::string shown = name;
        for (size_t i = 1; i + 1 < names.size(); ++i) {
            // For a layer "m3" the row "m3_diel" is shown as "ILDM3". A name that matches no metal
            // is written unchanged.
            if (name != names[i] + "_diel") continue;
            shown = "ILD" + names[i];
            for (char& c : shown)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        }
        std::fprintf(out, "%s    ", shown.c_str());
        std::fprintf(out, "%f    %f    %f    ", table->bottom[k], table->top[k], table->epsilon[k]);
        std::fprintf(out, "%e    %f    %f    \n", table->conductivity[k], table->dlr[k],
                     table->dlc[k]);
    }
}

int checkConductorOverlap(const ConductorNode* list) {
    std::vector<const ConductorRecord*> boxes;
    for (const ConductorNode* n = list; n != nullptr; n = n->next) {
        const ConductorRecord* c = n->conductor;
        if (c == nullptr) continue;
        // This ends the walk instead of skipping one entry, so conductors listed after the first
        // such shape are not compared either.
        if (std::strncmp(c->shape, "HORI", 4) == 0 || std::strncmp(c->shape, "POLY", 4) == 0) break;
        boxes.push_back(c);
    }
    // Open intervals: conductors that only touch do not overlap; one inside another does.
    for (size_t a = 0; a < boxes.size(); ++a) {
        for (size_t b = a + 1; b < boxes.size(); ++b) {
            const ConductorRecord& p = *boxes[a];
            const ConductorRecord& q = *boxes[b];
            // Each interval must start before the other ends. For 0 to 2 and 2 to 3, 0 < 3 holds
            // but 2 < 2 does not, so there is no overlap in x; both directions must overlap for a
            // hit.
            const bool x = p.originX < q.originX + q.width && q.originX < p.originX + p.width;
            const bool z = p.originZ < q.originZ + q.height && q.originZ < p.originZ + p.height;
            if (x && z) return 1;
        }
    }
    return 0;
}
