/*
 * Holds the tables of a process-driven stack and turns a conductor's layer name into the right row
 * of them. The dielectric and metal tables belong to the caller and are allocated and freed here,
 * while the layer names and scattering coefficients are two globals shared by the whole process. A
 * layer name goes through stackLayerIndex to a metal index, which leads either to the "_diel"
 * entry that gives an outline its z range or to the coefficient row that gives a bar its
 * conductivity. The names must be appended before such a lookup can succeed.
 */
#include "ProcessTables.h"

#include "LayerConductivity.h"
#include "OrlaHelpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

LayerNameTable gLayerNames;
std::unique_ptr<LayerCoeffTable> gLayerCoefficients;

double* zeroed(int count) {
    // A count of zero still gets one element, so an empty table has real arrays behind it.
    return static_cast<double*>(
        checkedCalloc(static_cast<size_t>(std::max(count, 1)), sizeof(double)));
}

// Takes the pointer by reference and nulls it, so releasing the same array twice does no harm.
void release(double*& array) {
    std::free(array);
    array = nullptr;
}

}  // namespace

// Frees before allocating, so the table must be zeroed or already allocated; uninitialised
// pointers would be passed to free.
void dielectricTableAllocate(DielectricTable* t, int layerCount) {
    std::free(t->names);
    for (double** a : {&t->bottom, &t->top, &t->left, &t->right, &t->conductivity, &t->epsilon,
                       &t->dlr, &t->dlc})
        release(*a);
    t->count = std::max(layerCount, 0);
    t->names = static_cast<char(*)[kOrlaTextSize]>(
        checkedCalloc(static_cast<size_t>(std::max(layerCount, 1)), kOrlaTextSize));
    for (double** a : {&t->bottom, &t->top, &t->left, &t->right, &t->conductivity, &t->epsilon,
                       &t->dlr, &t->dlc})
        *a = zeroed(layerCount);
}

void dielectricTableFree(DielectricTable* t) {
    if (t == nullptr) return;
    std::free(t->names);
    for (double** a : {&t->bottom, &t->top, &t->left, &t->right, &t->conductivity, &t->epsilon,
                       &t->dlr, &t->dlc})
        release(*a);
    std::free(t);
}

void dlrDlcTableAllocate(DlrDlcTable* t, int metalCount) {
    for (double** a : {&t->bottom, &t->top, &t->conductivity, &t->dlr, &t->dlc}) release(*a);
    t->count = std::max(metalCount, 0);
    // Three metals give 7 entries, and no metals still give 1.
    t->entryCount = 2 * t->count + 1;
    for (double** a : {&t->bottom, &t->top, &t->conductivity, &t->dlr, &t->dlc})
        *a = zeroed(t->entryCount);
}

// Once made, the arrays keep their first size and `entries` is ignored until dlrDlcClearSections
// resets the count.
void dlrDlcEnsureAirGap(DlrDlcTable* t, int entries) {
    if (t->airGapCount > 0) return;
    t->airGapCount = std::max(entries, 1);
    t->airGapSpacing = zeroed(t->airGapCount);
    t->airGapEpsilon = zeroed(t->airGapCount);
}

void dlrDlcEnsureAdded(DlrDlcTable* t, int entries) {
    if (t->addedCount > 0) return;
    t->addedCount = std::max(entries, 1);
    t->addedThickness = zeroed(t->addedCount);
    t->addedEpsilon = zeroed(t->addedCount);
    t->addedOffset = zeroed(t->addedCount);
}

void dlrDlcClearSections(DlrDlcTable* t) {
    for (double** a : {&t->airGapSpacing, &t->airGapEpsilon, &t->addedThickness, &t->addedEpsilon,
                       &t->addedOffset})
        release(*a);
    // The zero counts are what let the two Ensure functions allocate again.
    t->airGapCount = 0;
    t->addedCount = 0;
}

void dlrDlcTableFree(DlrDlcTable* t) {
    if (t == nullptr) return;
    for (double** a : {&t->bottom, &t->top, &t->conductivity, &t->dlr, &t->dlc}) release(*a);
    dlrDlcClearSections(t);
    std::free(t);
}

LayerNameTable& layerNameTable() {
    return gLayerNames;
}

int layerNamesAppend(const char* name) {
    // A null name is stored as empty text, so it still takes an index and the names after it keep
    // their places.
    gLayerNames.names.emplace_back(name != nullptr ? name : "");
    return 0;
}

void layerNamesFree() {
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<std::string>().swap(gLayerNames.names);
}

int stackLayerIndex(const char* name) {
    if (name == nullptr || name[0] == '\0') return -1;
    // Only the searched name is lower-cased; the table's names are compared as stored.
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t k = lower.find('_');
    if (k == std::string::npos || k == 0) k = lower.find('}');
    const bool prefix = k != std::string::npos && k >= 1;
    const std::vector<std::string>& names = gLayerNames.names;
    // Index 0 is skipped, so a hit is 1 or more and isStackLayer can test for > 0.
    for (size_t i = 1; i < names.size(); ++i) {
        // Both lengths matter. With k alone, m1_diel (k = 2) would match m10; with the table
        // name's length alone, m10_x would match m1.
        const bool same = prefix ? std::strncmp(lower.c_str(), names[i].c_str(),
                                                std::max(k, names[i].size())) == 0
                                 : lower == names[i];
        if (same) return static_cast<int>(i);
    }
    return -1;
}

bool isStackLayer(const char* name) {
    return stackLayerIndex(name) > 0;
}

LayerCoeffTable* layerCoeffTable() {
    return gLayerCoefficients.get();
}

LayerCoeffTable& layerCoeffTableCreate(int count) {
    // Replaces the former table, so references and pointers to it are no longer valid.
    gLayerCoefficients = std::make_unique<LayerCoeffTable>();
    gLayerCoefficients->rows.assign(static_cast<size_t>(std::max(count, 0)), LayerCoeffRow{});
    return *gLayerCoefficients;
}

void layerCoeffTableFree() {
    gLayerCoefficients.reset();
}

int processMetalEntry(const DielectricTable* table, const char* layer) {
    const int metal = stackLayerIndex(layer);
    if (table == nullptr || metal < 1) return -1;
    // Built from the table's own name, not the caller's text, so m1} also leads to m1_diel.
    const std::string entry = gLayerNames.names[static_cast<size_t>(metal)] + "_diel";
    return findNameIndex(table, entry.c_str());
}

ConductorRecord stackFlowOutline(const ConductorRecord& c, double d, double shrink) {
    ConductorRecord out = c;
    if (std::strncmp(c.shape, "RECT", 4) == 0) {
        out.topOffset = 0;
        out.topWidth = c.width;
    }
    // With originX 10, width 4, d 0.2 and shrink 0.9 the left edge lands at 8.91 and the width at
    // 3.78, so the right edge is 12.69 = 14.1 x 0.9.
    out.originX = (c.originX - d / 2) * shrink;
    out.width = (c.width + d) * shrink;
    // Not widened: the bottom and top left edges both move out by d / 2, so their distance only
    // shrinks.
    out.topOffset = out.topOffset * shrink;
    out.topWidth = (out.topWidth + d) * shrink;
    return out;
}

int processCapacitanceOutline(const ConductorRecord& c, ConductorRecord* out) {
    const SessionRoot* root = gSessionRoot;
    if (root == nullptr || root->settings == nullptr) return -1080;
    const ModelSettings* r = root->settings;
    const DielectricTable* table = root->dielectricTable;
    const int e = processMetalEntry(table, c.layer);
    if (e < 0) return -1080;
    *out = stackFlowOutline(c, r->APPLYDLC ? table->dlc[e] * 1e-6 : 0.0, processShrinkFactor(r));
    out->originZ = table->bottom[e] * 1e-6;
    out->height = (table->top[e] - table->bottom[e]) * 1e-6;
    return 0;
}

double processShrinkFactor(const ModelSettings* r) {
    return r->SHRINKFACTOR > 0 ? r->SHRINKFACTOR : 1.0;
}

double barScatteringConductivity(const ModelSettings* r, int metal, double x0, double x1) {
    const LayerCoeffTable* table = layerCoeffTable();
    if (table == nullptr || metal < 1 || static_cast<size_t>(metal) > table->rows.size())
        return std::nan("");
    // Metals count from 1 and rows from 0.
    const LayerCoeffRow& k = table->rows[static_cast<size_t>(metal - 1)];
    const LayerCoefficients layer{k.tc, k.dlr, k.dlc, k.cbs, k.mfp, k.rhob, k.rt,
                                  k.a0, k.a1,  k.p,   k.tb,  k.te,  k.sld};
    const bool fdev = std::strcmp(r->solver, "FDEV") == 0 || std::strcmp(r->solver, "FDEV3D") == 0;
    return layerEffectiveConductivity(layer, processShrinkFactor(r), x0, x1, r->TEMP, fdev);
}
