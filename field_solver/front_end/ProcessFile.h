#pragma once

// Reader of a manual process file: one line per layer from the top down (keyword, plain
// keyword or, after a PROCESS line, positional form), then optional air-gap and
// added-dielectric sections. Lengths in micrometres.

#include "RunRecords.h"

#include <string>

// Fills the layer-name table, the dielectric table, the metal table and, with inclScatt, the
// scattering-coefficient table. 0, or -1080 for a file that cannot be read or a bad section
// line.
int readProcessFile(DielectricTable* table, DlrDlcTable* metals, const char* fileName,
                    int inclScatt);
// Ends the word at its last 'U' ("H=0.5UM" becomes "H=0.5"); unchanged without one.
std::string cutAtLastU(const std::string& word);
