#pragma once

// Boxes of a Raphael-format geometry file, as the stack flow reads its layer boxes back.
// Values: 1 or more a dielectric's permittivity, 0 or less minus a conductor's potential.

#include <string>
#include <vector>

constexpr size_t kBoxNameSize = 32;  // names of at most 31 characters

struct BoxNode {
    std::string name;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // left, bottom, right, top
    double value = 0;
};

struct BoxList {
    std::vector<BoxNode> boxes;
};

// The number of the setting `key` on the line (case-insensitive; after a NAME setting the
// search starts behind its ';'); 0 found, 1 absent (out untouched).
int boxKeywordValue(const std::string& line, const char* key, double* out);
// The text of the setting `key` (case-sensitive); 0 found, 1 absent.
int boxNameValue(const std::string& line, const char* key, std::string* out);
// One BOX line into node; -1 (after a message on standard error) for a name of 32 characters
// or more.
int parseBoxLine(BoxNode* node, std::string line);
// The layer boxes of the stack script's final geometry, up to its first conductor ("volt=0"),
// the leading run of equally wide dielectric boxes put bottom-up. The number of boxes, or -1.
int readStackRlgrp(BoxList* list, const std::string& path);
// As readStackRlgrp, also stopping at the first box whose width differs from the first one's.
int readStackTmpRlgrp(BoxList* list, const std::string& path);
