/*
 * Reads a Raphael-format cross-section into a linked list whose head is the window and whose other
 * nodes are the boxes in file order. readRaphaelBoxFile picks an action by each line's first word
 * and fills the nodes through the two key lookups, which share tokenAfterEquals. The sign of a
 * node's value separates dielectrics from conductors, and the counting, numbering and window
 * fitting all rest on it. POTENTIAL and CAPACITANCE act on the boxes read so far, so they must
 * follow them in the file. boxListFitWindow is a separate step for after the reading.
 */
#include "RaphaelBoxFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace raphael {

namespace {

constexpr size_t kLineSize = 1024;

std::string upper(const char* text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The first token after the first '=' that follows pos; delimiters blank, tab and ';'.
bool tokenAfterEquals(const std::string& line, size_t pos, std::string* token) {
    // Blanks around the '=' are allowed: after the key in "CX = 1.5; CY=2" the token is "1.5".
    const size_t eq = line.find('=', pos);
    if (eq == std::string::npos) return false;
    const size_t begin = line.find_first_not_of(" \t;", eq + 1);
    if (begin == std::string::npos) return false;
    const size_t end = line.find_first_of(" \t;", begin);
    *token = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // Newlines belong to the line, not the value.
    while (!token->empty() && (token->back() == '\n' || token->back() == '\r')) token->pop_back();
    return !token->empty();
}

// A newline is not a delimiter here and may stay on the word, so callers look for a substring or a
// prefix instead of testing equality.
std::string firstToken(const char* line) {
    const std::string s(line);
    const size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const size_t end = s.find_first_of(" \t", begin);
    return s.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

BoxNode* nextNode(BoxNode* node) {
    // The new node is zeroed, so a BOX line with neither diel nor volt leaves a conductor at 0
    // volts.
    if (node->next == nullptr) node->next = static_cast<BoxNode*>(std::calloc(1, sizeof(BoxNode)));
    return node->next;
}

// Conductors counted from the head up to the first box at exactly -1 volt.
int countGroundedBoxes(const BoxList* list) {
    int count = 0;
    // The value is the negated voltage, so the walk ends at the box written as volt=1, which is
    // not counted. The walk starts at the window node, which is left out only when its DIEL is
    // positive.
    for (const BoxNode* n = list->first; n != nullptr && n->value != -1.0; n = n->next)
        if (n->value <= 0) ++count;
    return count;
}

void applyCapacitanceList(BoxList* list, const std::string& text) {
    // The list replaces any count an earlier POTENTIAL statement left.
    list->conductorCount = -1;
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (true) {
        const size_t begin = text.find_first_not_of(" ;\n", pos);
        if (begin == std::string::npos) break;
        const size_t end = text.find_first_of(" ;\n", begin);
        tokens.push_back(
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) break;
        pos = end;
    }
    // The first word is CAPACITANCE itself.
    for (size_t i = 1; i < tokens.size(); ++i) {
        // "CAPACITANCE a b ret" gives a the value -1, b -2 and ret 0. Boxes that share a name
        // share the number, and dielectrics are passed over even when their name matches.
        const double value = tokens[i] == "ret" ? 0.0 : -static_cast<double>(i);
        for (BoxNode* n = list->first; n != nullptr; n = n->next)
            if (n->value <= 0 && tokens[i] == n->name) n->value = value;
    }
}

// The CAPACITANCE line and the signal lines that continue it, each after a fixed indentation
// of 17 characters. The line that ends the list is used up.
std::string gatherSignalList(const char* line, FILE* file) {
    std::string text(line);
    char buffer[kLineSize];
    while (true) {
        // The indentation is skipped by count, not by content, so the "signal" word must not start
        // before the 18th character.
        for (int i = 0; i < 17; ++i)
            if (std::fgetc(file) == EOF) return text;
        if (std::fgets(buffer, sizeof buffer, file) == nullptr) return text;
        if (firstToken(buffer).rfind("signal", 0) != 0) return text;
        // The line keeps its newline, which separates its last word from the next line's first.
        text += buffer;
    }
}

}  // namespace

BoxList* boxListNew() {
    auto* list = static_cast<BoxList*>(std::calloc(1, sizeof(BoxList)));
    list->first = static_cast<BoxNode*>(std::calloc(1, sizeof(BoxNode)));
    return list;
}

void boxListFree(BoxList* list) {
    if (list == nullptr) return;
    for (BoxNode* n = list->first; n != nullptr;) {
        // The link is read before the node that holds it is freed.
        BoxNode* next = n->next;
        std::free(n);
        n = next;
    }
    std::free(list);
}

int boxKeywordValue(const char* line, const char* key, double* out) {
    const std::string text = upper(line);
    const std::string k = upper(key);
    size_t start = 0;
    const size_t name = text.find("NAME");
    if (name != std::string::npos) {
        // Skipping past the name keeps its letters from being taken for a key: a box named "wire"
        // would otherwise answer to "w". Numbers must therefore follow the name, and a name
        // without a ';' makes every key absent.
        const size_t semi = text.find(';', name);
        if (semi == std::string::npos) return 1;
        start = semi + 1;
    }
    const size_t at = text.find(k, start);
    std::string token;
    // A token without a readable number gives 0 from strtod and still counts as found.
    if (at == std::string::npos || !tokenAfterEquals(text, at + k.size(), &token)) return 1;
    *out = std::strtod(token.c_str(), nullptr);
    return 0;
}

int boxNameValue(const char* line, const char* key, char* out, size_t size) {
    const std::string text(line);
    const size_t at = text.find(key);
    std::string token;
    if (at == std::string::npos || !tokenAfterEquals(text, at + std::strlen(key), &token)) return 1;
    if (size == 0) return 0;
    // A longer value is cut to size - 1 characters and still ends with a zero.
    const size_t n = std::min(token.size(), size - 1);
    std::memcpy(out, token.data(), n);
    out[n] = '\0';
    return 0;
}

int parseBoxLine(BoxNode* node, const char* line) {
    std::string text(line);
    // Quotes become blanks, which are delimiters, so name="sig1" gives sig1.
    std::replace(text.begin(), text.end(), '"', ' ');
    // As large as a whole input line, so the full length is known before it is compared with the
    // node's 32 characters.
    char name[kLineSize] = "";
    const bool hasName = boxNameValue(text.c_str(), "name", name, sizeof name) == 0;
    if (hasName && std::strlen(name) >= sizeof node->name) {
        // A long name used to end the process; the caller decides now.
        std::fprintf(stderr, "Too long box name encountered in Cube solver: \"%s\"\n", name);
        return -1;
    }
    if (hasName) std::strcpy(node->name, name);
    double cx = 0, cy = 0, w = 0, h = 0, v = 0;
    // What the line leaves out stays as it was.
    const bool centre = boxKeywordValue(text.c_str(), "CX", &cx) == 0 &&
                        boxKeywordValue(text.c_str(), "CY", &cy) == 0 &&
                        boxKeywordValue(text.c_str(), "w", &w) == 0 &&
                        boxKeywordValue(text.c_str(), "h", &h) == 0;
    // A positive diel marks a dielectric; volt is looked at only when diel is absent and is stored
    // negated, so volt=1 becomes -1.
    if (boxKeywordValue(text.c_str(), "diel", &v) == 0)
        node->value = v;
    else if (boxKeywordValue(text.c_str(), "volt", &v) == 0)
        node->value = -v;
    // Needs all four numbers; with one missing the old corners stay. CX=2 and w=1 give x from 1.5
    // to 2.5.
    if (centre) {
        node->x1 = cx - w / 2;
        node->x2 = cx + w / 2;
        node->y1 = cy - h / 2;
        node->y2 = cy + h / 2;
    }
    return 0;
}

int readRaphaelBoxFile(BoxList* list, FILE* file) {
    char line[kLineSize];
    BoxNode* current = list->first;
    BoxNode* window = list->first;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        const std::string word = firstToken(line);
        if (word.find("BOX") != std::string::npos) {
            current = nextNode(current);
            // Stops at once: the boxes read so far stay in the list, not yet clipped to the
            // window.
            if (parseBoxLine(current, line) != 0) return -1;
        } else if (word.find("WINDOW") != std::string::npos) {
            std::strcpy(window->name, "WINDOW");
            // Results are ignored on purpose of the format: a key the line lacks keeps the node's
            // present value.
            boxKeywordValue(line, "X1", &window->x1);
            boxKeywordValue(line, "X2", &window->x2);
            boxKeywordValue(line, "Y1", &window->y1);
            boxKeywordValue(line, "Y2", &window->y2);
            boxKeywordValue(line, "DIEL", &window->value);
        } else if (word.find("POTENTIAL") != std::string::npos) {
            list->conductorCount = countGroundedBoxes(list);
        } else if (word.find("CAPACITANCE") != std::string::npos) {
            applyCapacitanceList(list, gatherSignalList(line, file));
        } else if (word.find("OPTIONS") != std::string::npos) {
            boxKeywordValue(line, "REGRID_TOL", &list->regridTol);
            double maxRegrid = 0;
            if (boxKeywordValue(line, "MAX_REGRID", &maxRegrid) == 0)
                list->maxRegrid = static_cast<int>(maxRegrid);
        }
    }
    // Clipping waits until the end because the WINDOW line may come after boxes. A box wholly
    // outside is not removed: x from 5 to 6 in a window from 0 to 4 ends with x1 = 5 and x2 = 4.
    for (BoxNode* n = window->next; n != nullptr; n = n->next) {
        n->x1 = std::max(n->x1, window->x1);
        n->x2 = std::min(n->x2, window->x2);
        n->y1 = std::max(n->y1, window->y1);
        n->y2 = std::min(n->y2, window->y2);
    }
    return 0;
}

void boxListFitWindow(BoxList* list) {
    BoxNode* window = list->first;
    int planes = 0;
    double e = 0, f = 0, c = 0, d = 0;
    bool conductor = false;
    for (const BoxNode* n = list->first; n != nullptr; n = n->next) {
        if (n->value > 0) continue;
        // A conductor as wide as the window counts as a ground plane; e and f become the lowest
        // bottom and highest top of the planes, c and d those of the other conductors.
        if (n->x1 <= window->x1 && n->x2 >= window->x2) {
            e = planes == 0 ? n->y1 : std::min(e, n->y1);
            f = planes == 0 ? n->y2 : std::max(f, n->y2);
            ++planes;
        } else {
            c = conductor ? std::min(c, n->y1) : n->y1;
            d = conductor ? std::max(d, n->y2) : n->y2;
            conductor = true;
        }
    }
    if (planes == 2) {
        // Planes at 0..1 and 9..10 with signals at 4..5 give e = 0, f = 10, c = 4, d = 5, so the
        // window becomes 0..10. Signals reaching past the planes leave it alone.
        if (d < f && c > e) {
            window->y1 = e;
            window->y2 = f;
        }
    } else if (planes == 1) {
        // One plane moves only the side it lies on: below the signals it sets the bottom, above
        // them the top. With no plane, or three or more, the window stays.
        if (c > f)
            window->y1 = e;
        else if (d < e)
            window->y2 = f;
    }
    for (BoxNode* n = list->first; n != nullptr; n = n->next) {
        n->y1 = std::max(n->y1, window->y1);
        n->y2 = std::min(n->y2, window->y2);
    }
}

}  // namespace raphael
