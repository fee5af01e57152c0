#pragma once

// Tables of a process-driven stack: the per-run dielectric and metal tables held by the session
// root, and the process-wide metal layer names and scattering coefficients.

#include "RunRecords.h"

#include <string>
#include <vector>

// Allocation of the per-layer arrays of a table (zeroed; a table's old arrays are freed).
void dielectricTableAllocate(DielectricTable* table, int layerCount);
void dielectricTableFree(DielectricTable* table);
// The five metal arrays: 2 x metals + 1 entries.
void dlrDlcTableAllocate(DlrDlcTable* table, int metalCount);
// The air-gap (two) and added-dielectric (three) arrays, made once with `entries` zeroed values.
void dlrDlcEnsureAirGap(DlrDlcTable* table, int entries);
void dlrDlcEnsureAdded(DlrDlcTable* table, int entries);
void dlrDlcClearSections(DlrDlcTable* table);
void dlrDlcTableFree(DlrDlcTable* table);

// Layer names of the process: "p", the metals from the lowest up, then the top layer ("c4").
struct LayerNameTable {
    std::vector<std::string> names;
};
LayerNameTable& layerNameTable();
int layerNamesAppend(const char* name);
void layerNamesFree();
// Index 1 .. count-1 of a layer name, -1 when absent. The name is lower-cased; with a '_' or,
// failing that, a '}' at position k >= 1 only the first max(k, table name length) characters
// are compared, so m1_diel and m1} find m1 and m10_x does not.
int stackLayerIndex(const char* name);
bool isStackLayer(const char* name);

// Scattering coefficients of one metal (micrometres; rho the resistivity).
struct LayerCoeffRow {
    double tc, dlr, dlc, cbs, mfp, rhob, rt, a0, a1, p, tb, te, sld, rho;
};
struct LayerCoeffTable {
    std::vector<LayerCoeffRow> rows;  // metal index - 1
};
// None until a process file or UPF built one.
LayerCoeffTable* layerCoeffTable();
LayerCoeffTable& layerCoeffTableCreate(int count);
void layerCoeffTableFree();

// The dielectric-table entry ("<metal>_diel") of a conductor's metal layer; -1 when the layer
// is not a metal of the process or the table lacks its entry.
int processMetalEntry(const DielectricTable* table, const char* layer);

// A conductor as the stack flow draws it in a box file: x shrunk by `shrink`, bottom and top
// widened by `widthCorrection` (m), each edge moved out by half of it; a rectangle as the
// trapezoid of its width. The z range stays the record's.
ConductorRecord stackFlowOutline(const ConductorRecord& c, double widthCorrection, double shrink);

// The conductor as the capacitance box file of a process run draws it (the "_dlc" file under
// APPLYDLC): in its metal's z range, x by SHRINKFACTOR and the metal's DLC. -1080 when its
// layer is not a metal of the process.
int processCapacitanceOutline(const ConductorRecord& c, ConductorRecord* out);

// SHRINKFACTOR as the stack flow applies it: 1 when it is not positive.
double processShrinkFactor(const ModelSettings* r);

// Conductivity (S/m) of a bar of metal `metal` (1 = lowest) from x0 to x1 (um) by the scattering
// model of the process-wide coefficient table, at the settings' TEMP; NaN when the table has no
// row for that metal. Not finite or not positive when the coefficients give none.
double barScatteringConductivity(const ModelSettings* r, int metal, double x0, double x1);
