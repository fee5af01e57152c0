/*
 * Turns text files of BOX lines into a list of boxes held by their edges, with the dielectric
 * layers at the head of the list sorted from bottom to top. Both public stack readers run the same
 * loop, which parses line by line and sorts once at the end; they differ only in whether a box of
 * another width ends the reading. A box's value carries its kind in its sign: a dielectric keeps
 * its permittivity, a conductor its negated voltage. The sorting step relies on this to tell
 * layers from conductors.
 */
#include "BoxList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

constexpr char kDelimiters[] = " \t;";

std::string upperCased(std::string text) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The first token after the first '=' behind `from` (leading delimiters passed over).
bool tokenAfterEquals(const std::string& line, size_t from, std::string* token) {
    const size_t eq = line.find('=', from);
    if (eq == std::string::npos) return false;
    const size_t begin = line.find_first_not_of(kDelimiters, eq + 1);
    if (begin == std::string::npos) return false;
    const size_t end = line.find_first_of(kDelimiters, begin);
    *token = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return true;
}

std::string firstToken(const std::string& line) {
    const size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    const size_t end = line.find_first_of(" \t", begin);
    return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

double centre(const BoxNode& b) {
    return (b.y1 + b.y2) / 2;
}

// The leading run of dielectric boxes as wide as the first is put in ascending order of their
// centres; a box moved in front of another that starts at the same bottom and ends lower
// raises that other box's bottom to its top, so the two layers do not overlap.
void orderLeadingLayers(std::vector<BoxNode>& boxes) {
    if (boxes.empty()) return;
    const double width = boxes[0].x2 - boxes[0].x1;
    size_t run = 0;
    // Conductors hold zero or a negated voltage, so a value of at least 1 picks out dielectrics.
    // The widths are compared exactly, and the first box that fails either test ends the run; it
    // and all boxes behind it stay where they are.
    while (run < boxes.size() && boxes[run].value >= 1 && boxes[run].x2 - boxes[run].x1 == width)
        ++run;
    for (size_t i = 0; i < run; ++i) {
        for (size_t j = i + 1; j < run; ++j) {
            if (!(centre(boxes[j]) < centre(boxes[i]))) continue;
            BoxNode& other = boxes[i];
            // This has to happen before the rotation, because the reference names slot i, which
            // afterwards holds the moved box. With a box from 0 to 2 ahead of one from 0 to 1, the
            // second moves forward and the first becomes 1 to 2.
            if (std::fabs(boxes[j].y1 - other.y1) < 1e-6 && boxes[j].y2 < other.y2)
                other.y1 = boxes[j].y2;
            // Rotating instead of swapping shifts the boxes between i and j up by one and keeps
            // their order among themselves.
            std::rotate(boxes.begin() + static_cast<long>(i), boxes.begin() + static_cast<long>(j),
                        boxes.begin() + static_cast<long>(j) + 1);
        }
    }
}

// Returns the number of boxes, which may be 0, or -1 if the file does not open or a box line is
// refused. In the latter case the boxes read so far stay in the list, unsorted.
int readLayerBoxes(BoxList* list, const std::string& path, bool stopAtOtherWidth) {
    list->boxes.clear();
    std::ifstream in(path);
    if (!in) return -1;
    for (std::string line; std::getline(in, line);) {
        if (line.find("volt=0") != std::string::npos) break;
        if (firstToken(line).find("BOX") == std::string::npos) continue;
        BoxNode node;
        if (parseBoxLine(&node, line) != 0) return -1;
        // The first box sets the width. The box that differs is not stored, and nothing after it
        // is read.
        if (stopAtOtherWidth && !list->boxes.empty() &&
            node.x2 - node.x1 != list->boxes[0].x2 - list->boxes[0].x1)
            break;
        list->boxes.push_back(node);
    }
    orderLeadingLayers(list->boxes);
    return static_cast<int>(list->boxes.size());
}

}  // namespace

// Returns 0 when the key has a value and 1 when it has not, leaving *out untouched, so callers can
// preset a default. Case is ignored for both line and key. Text that is not a number still counts
// as found and gives 0.
int boxKeywordValue(const std::string& line, const char* key, double* out) {
    const std::string upper = upperCased(line);
    const std::string k = upperCased(key);
    size_t from = 0;
    const size_t name = upper.find("NAME");
    // The search starts behind the semicolon that closes the name, otherwise a short key such as w
    // or h could match a letter inside the box's name.
    if (name != std::string::npos) {
        const size_t semicolon = upper.find(';', name);
        if (semicolon == std::string::npos) return 1;
        from = semicolon + 1;
    }
    const size_t at = upper.find(k, from);
    std::string token;
    if (at == std::string::npos || !tokenAfterEquals(upper, at + k.size(), &token)) return 1;
    *out = std::strtod(token.c_str(), nullptr);
    return 0;
}

// Unlike the numeric lookup this one is case-sensitive and works on the line as given, so the name
// keeps its spelling.
int boxNameValue(const std::string& line, const char* key, std::string* out) {
    const size_t at = line.find(key);
    std::string token;
    if (at == std::string::npos || !tokenAfterEquals(line, at, &token)) return 1;
    *out = token;
    return 0;
}

int parseBoxLine(BoxNode* node, std::string line) {
    // Quotes become blanks, which are delimiters, so name="gnd" yields the bare token gnd. A name
    // containing a blank ends at that blank.
    std::replace(line.begin(), line.end(), '"', ' ');
    std::string name;
    if (boxNameValue(line, "name", &name) == 0) {
        if (name.size() >= kBoxNameSize) {
            std::fprintf(stderr, "Too long box name encountered in Cube solver: \"%s\"\n",
                         name.c_str());
            return -1;
        }
        node->name = name;
    }
    // Keys that are absent count as 0, since a failed lookup leaves these presets alone.
    double cx = 0, cy = 0, w = 0, h = 0, value = 0;
    boxKeywordValue(line, "CX", &cx);
    boxKeywordValue(line, "CY", &cy);
    boxKeywordValue(line, "w", &w);
    boxKeywordValue(line, "h", &h);
    // A diel entry wins over volt. diel=2.2 is stored as 2.2 and volt=1 as -1; with neither, the
    // node keeps the value it came with.
    if (boxKeywordValue(line, "diel", &value) == 0)
        node->value = value;
    else if (boxKeywordValue(line, "volt", &value) == 0)
        node->value = -value;
    // Centre and size become edges: CY=-0.05 with h=0.1 gives y1 = -0.1 and y2 = 0.
    node->x1 = cx - w / 2;
    node->x2 = cx + w / 2;
    node->y1 = cy - h / 2;
    node->y2 = cy + h / 2;
    return 0;
}

int readStackRlgrp(BoxList* list, const std::string& path) {
    return readLayerBoxes(list, path, false);
}

int readStackTmpRlgrp(BoxList* list, const std::string& path) {
    return readLayerBoxes(list, path, true);
}
