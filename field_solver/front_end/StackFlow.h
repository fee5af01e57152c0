#pragma once

// The stack of a run whose STACK line names a process file: a manual ".stack" file read here,
// or a UPF technology file from which the outside stack script draws the layers. The set-up
// (kind 0) builds the tables and the ".stack" summary once; the per-run step (kind 1) writes the
// cross-section in the Raphael format ("ses.rlgrp" and the "_dlr"/"_dlc" variants) and rebuilds
// the dielectric table from it. The script's files live in the run's folder of temporary files.

#include "BoxList.h"
#include "RunRecords.h"

#include <cstdio>
#include <string>
#include <vector>

// Where the stack script is and what its environment gets on top of this process's.
struct StackScript {
    std::string dir;
    std::vector<std::string> environment;
};

// 0 or an error code: -1071 the process file cannot be read, -1016 the script failed (or none
// is configured, or the skew is not a plain name), -1082, -1083, -1041, -1081, -1084.
int buildStack(int kind);
// Produces the final geometry of the variant ("tmp", "_dlr", "_dlc" or ""): 0, -1082, -1016,
// -1041 or -1083.
int runVostrelScript(const StackScript& script, const std::string& variant, bool setUp);
// The script inputs ("<name>.tmp"): 0, -1052 when the file cannot be written, 1 (header) when
// the layer names are too few or not plain names, -1080 (input) for an unlisted layer.
int writeStackScriptHeader(const std::string& name);
int writeStackScriptInput(const std::string& name, int* maxGroup, double* xMin, double* xMax);
// The raw geometry of a manual process file ("<name>_.rlgrp"): 0, -1052 or -1080.
int writeStackRaphaelInput(const std::string& name, int* maxGroup, double* xMin, double* xMax,
                           DielectricTable* table);
void nameDielectricLayers(const BoxList& list, const DlrDlcTable* metals, DielectricTable* table);
// The ".stack" summary of a dielectric table, the top layer first.
void writeStackFile(const DielectricTable* table, FILE* out);
// 1 when two conductors (before the first HORIZ or POLY shape) overlap with some area; 0 when
// none do. Touching edges do not overlap.
int checkConductorOverlap(const ConductorNode* list);
// A file of the stack flow in the run's folder of temporary files; empty when there is none.
std::string stackFlowPath(const std::string& fileName);
// Texts the script reads as its own source (skew, layer names): letters, digits, '_', '.',
// '+' and '-', not starting with '-'.
bool isScriptWord(const std::string& text);
// The installed stack's layers drawn from the process stack's dielectric table (bottom-up,
// micrometres; a gap between entries is air), for an engine that draws layers rather than
// reading the box file. -1080 with a message for what such an engine cannot draw.
int installProcessLayers();
