#pragma once

// The box list: two-dimensional cross-sections read from Raphael-format (".rlgrp") text files,
// as CUBE and INDUCT take them. Lengths in the file's unit.

#include <cstdio>

namespace raphael {

struct BoxNode {
    char name[32];
    double x1, y1, x2, y2;  // left, bottom, right, top
    // 1 or more: dielectric and its relative permittivity; 0 or less: conductor at -value volts
    // (after a CAPACITANCE statement: minus its position in the list).
    double value;
    BoxNode* next;
};

struct BoxList {
    BoxNode* first;  // the WINDOW node, always present
    int conductorCount;
    double regridTol;
    int maxRegrid;
};

BoxList* boxListNew();
void boxListFree(BoxList* list);

// 0 when the key's number was found (into out), 1 when absent. Case-insensitive; on a line with a
// NAME setting the search starts after the name's ";".
int boxKeywordValue(const char* line, const char* key, double* out);
// The text value of a key, case-sensitive; 0 or 1 as above. out holds size characters.
int boxNameValue(const char* line, const char* key, char* out, size_t size);
// Fills one node from a BOX line. A name of 32 characters or more is refused with -1 (the
// message goes to standard error); the node is then unchanged.
int parseBoxLine(BoxNode* node, const char* line);
// Reads a whole open file; returns 0, or -1 for a box name that is too long.
int readRaphaelBoxFile(BoxList* list, FILE* file);
// Moves the window's y-range to the ground planes and clips every box to it.
void boxListFitWindow(BoxList* list);

}  // namespace raphael
