#pragma once

// The LCF model file: a header once, then one block of L, C, R and G (G times the frequency)
// per frequency point; the caller writes the closing "end".

#include "OrlaHelpers.h"
#include "RunRecords.h"

#include <cstdio>
#include <string>

// continuation 0 writes the header first. Symmetrises L, C and R of the holder in place.
// Returns 0, or -1 when the file could not be written (callers report -1077).
int writeLcfFile(RlgcResult* result, const ModelSettings* settings, FILE* out, double f,
                 int continuation);
// Larger side (um) of the bounding box of the root's conductors; 0 without conductors.
double crossSectionExtent(const ConductorNode* conductors);
// A warning of the run that its model files carry as a comment line after their title ("*
// WARNING: " and the text); empty for none.
void setModelFileWarning(const std::string& text);
void writeModelFileWarning(FILE* out);
