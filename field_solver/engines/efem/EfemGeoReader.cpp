// Reader of the ".geo" solid-model file of EFEM pre-processing.
#include "EfemGeometry.h"
#include "ErrorText.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>

namespace {

// The format's line and text buffers: a line holds at most 255 characters, a text word 79.
constexpr size_t kLineLimit = 255;
constexpr size_t kTextLimit = 79;
constexpr size_t kUnitLimit = 255;

// Does not return: efemFail throws, so callers carry on after a check without testing a result.
[[noreturn]] void formatFault(const char* what) {
    efemFail(kOrlaExitStatusOne, "Error: %s in ORLA geometry file!\n", what);
}

// Runs of blanks give no empty words, and a blank line gives an empty list. The casts to unsigned
// char are needed because isspace is undefined for negative char values.
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// A whole word as an int; false when it is not one (or does not fit).
bool wordToInt(const std::string& word, int& value) {
    if (word.empty()) return false;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // word.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    // Text after the digits, as in "12a", is refused. The int limits matter where long is wider:
    // 3000000000 fits a 64-bit long but not an int.
    if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// Leading number of a word as scanf's %lf reads it; false when the word does not begin with one.
bool wordToDouble(const std::string& word, double& value) {
    char* end = nullptr;
    // "1.5mm" gives 1.5. strtod also takes "nan" and "inf", so a caller that needs finite values
    // must check them itself.
    double v = std::strtod(word.c_str(), &end);
    if (end == word.c_str()) return false;
    value = v;
    return true;
}

// Reads the leading numbers of a line ("%d %d" or "%lf %lf %lf"): conversions stop at the
// first word that is not a number; fields not converted keep their values.
int scanInts(const std::string& line, std::initializer_list<int*> fields) {
    std::vector<std::string> words = splitWords(line);
    int n = 0;
    for (int* field : fields) {
        if (static_cast<size_t>(n) >= words.size()) break;
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(words[n].c_str(), &end, 10);
        // Looser than wordToInt: "12a" counts as 12. For "3 x 5" the loop stops at x and returns
        // 1, leaving the second field as the caller set it.
        if (end == words[n].c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX) break;
        *field = static_cast<int>(v);
        ++n;
    }
    return n;
}

// Converts words from position first on, so a caller can take the leading words as text. Returns
// how many fields were set; the others keep their values.
int scanDoubles(const std::vector<std::string>& words, size_t first,
                std::initializer_list<double*> fields) {
    int n = 0;
    for (double* field : fields) {
        size_t k = first + static_cast<size_t>(n);
        if (k >= words.size() || !wordToDouble(words[k], *field)) break;
        ++n;
    }
    return n;
}

std::string checkedText(const std::vector<std::string>& words, size_t k) {
    // A missing word becomes empty text, which makes the trailing attributes of facets and solids
    // optional.
    if (k >= words.size()) return std::string();
    if (words[k].size() > kTextLimit) formatFault("Text longer than 79 characters");
    return words[k];
}

// Lines of the file; words may also be taken across lines, as scanf does, with the rest of a
// partly read line handed out by the next line read.
class GeoLines {
public:
    explicit GeoLines(std::istream& in) : in_(in) {}

    bool readLine(std::string& line) {
        // After readWord has taken 2, 0 and 1 from "2 0 1 A B", this hands out " A B". If the
        // words used up the line, the result is an empty string, not the following line.
        if (open_) {
            line = line_.substr(pos_);
            open_ = false;
            return true;
        }
        return readRaw(line);
    }
    // A line that must be there.
    std::string requireLine() {
        std::string line;
        if (!readLine(line)) formatFault("Unexpected end of file");
        return line;
    }
    // Passes over comment lines (a "#" anywhere).
    void skipComments() {
        std::string line;
        while (readLine(line)) {
            if (line.find('#') != std::string::npos) continue;
            // The first line without "#" has already left the stream, so it is put back as an open
            // line at position 0 for the next readLine or readWord. Blank lines are not comments
            // and stop the search too.
            line_ = line;
            pos_ = 0;
            open_ = true;
            return;
        }
    }
    bool readWord(std::string& word) {
        for (;;) {
            if (!open_) {
                if (!readRaw(line_)) return false;
                pos_ = 0;
                open_ = true;
            }
            while (pos_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[pos_])))
                ++pos_;
            // The line is used up or blank: close it and fetch another. A line whose last word was
            // just taken stays open until here, so that readLine can still return its empty rest.
            if (pos_ == line_.size()) {
                open_ = false;
                continue;
            }
            size_t start = pos_;
            while (pos_ < line_.size() && !std::isspace(static_cast<unsigned char>(line_[pos_])))
                ++pos_;
            word = line_.substr(start, pos_ - start);
            return true;
        }
    }
    int requireInt() {
        std::string word;
        int value = 0;
        // End of file and a word that is not a whole int end in the same fault.
        if (!readWord(word) || !wordToInt(word, value)) formatFault("Invalid index list");
        return value;
    }

private:
    bool readRaw(std::string& line) {
        line.clear();
        int c;
        // Tells a blank line (true, empty text) from the end of the file (false). A last line
        // without a newline is still returned.
        bool any = false;
        while ((c = in_.get()) != std::char_traits<char>::eof()) {
            any = true;
            if (c == '\n') break;
            line += static_cast<char>(c);
            // One character beyond the limit is let through because it may be the '\r' removed
            // below. Checking inside the loop keeps a file without newlines from being read whole
            // into memory.
            if (line.size() > kLineLimit + 1) formatFault("Line longer than 255 characters");
        }
        // The file is opened in binary mode, so CRLF endings arrive here; a '\r' left in place
        // would break exact comparisons such as the one with "MATERIAL_TABLE".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kLineLimit) formatFault("Line longer than 255 characters");
        return any;
    }

    std::istream& in_;
    std::string line_;
    size_t pos_ = 0;
    // line_ and pos_ have meaning only while this is true; otherwise the next read goes to the
    // stream.
    bool open_ = false;
};

// The count line of a section: count and attribute count, each 0 when absent.
void readCounts(GeoLines& lines, int& count, int& attributes) {
    count = 0;
    attributes = 0;
    lines.skipComments();
    std::string line;
    // At the end of the file nothing is read and both counts stay 0, which the callers reject
    // through their count < 1 checks.
    lines.readLine(line);
    scanInts(line, {&count, &attributes});
}

// Reads a count and then that many indices, which may run over several lines. limit is the size of
// the section referred to: with 4 edges, 0 to 3 are accepted. The rest of the last line stays open
// for the caller's attributes.
std::vector<int> readIndexList(GeoLines& lines, int limit, const char* what) {
    int count = lines.requireInt();
    if (count < 0) formatFault(what);
    std::vector<int> indices;
    for (int k = 0; k < count; ++k) {
        int index = lines.requireInt();
        if (index < 0 || index >= limit) formatFault(what);
        indices.push_back(index);
    }
    return indices;
}

void readNodes(GeoLines& lines, EfemGeometry& g) {
    int count, attributes;
    readCounts(lines, count, attributes);
    if (count < 1) efemFail(kOrlaExitStatusOne, "Invalid number of nodes in mesh\n");
    // The attribute name lines are passed over unread, but they must be present.
    for (int k = 0; k < attributes; ++k) lines.requireLine();
    lines.skipComments();
    for (int k = 0; k < count; ++k) {
        EfemNode node;
        scanDoubles(splitWords(lines.requireLine()), 0, {&node.x, &node.y, &node.z});
        // Sorting and merging compare coordinates; a NaN would make that order meaningless.
        if (!std::isfinite(node.x) || !std::isfinite(node.y) || !std::isfinite(node.z))
            formatFault("Invalid node coordinate");
        // The id is the zero-based position in the file, the number by which edges refer to nodes.
        node.id = k;
        g.nodes.push_back(node);
    }
}

void readEdges(GeoLines& lines, EfemGeometry& g) {
    int count, attributes;
    readCounts(lines, count, attributes);
    if (attributes != 0)
        efemFail(kOrlaExitStatusOne,
                 "Error: Current GEO file definition has no attribute for egdes!\n");
    if (count < 1) efemFail(kOrlaExitStatusOne, "Error: Invalid number of edges!\n");
    lines.skipComments();
    const int nodeCount = static_cast<int>(g.nodes.size());
    for (int k = 0; k < count; ++k) {
        EfemEdge edge;
        // With -1 as the start value, a number missing from the line fails the range check below
        // instead of passing as node 0.
        edge.first = edge.second = -1;
        scanInts(lines.requireLine(), {&edge.first, &edge.second});
        if (edge.first < 0 || edge.first >= nodeCount || edge.second < 0 ||
            edge.second >= nodeCount)
            formatFault("Edge node index out of range");
        edge.id = k;
        g.edges.push_back(edge);
    }
}

void readFacets(GeoLines& lines, EfemGeometry& g) {
    int count, attributes;
    readCounts(lines, count, attributes);
    if (count < 1) efemFail(kOrlaExitStatusOne, "Invalid number of facets\n");
    if (attributes != 4)
        efemFail(kOrlaExitStatusOne, "%s%s",
                 "Error: ORLA GEO file format only allows 4 attributes for each ", "facet!\n");
    for (int k = 0; k < 4; ++k) lines.requireLine();
    lines.skipComments();
    const int edgeCount = static_cast<int>(g.edges.size());
    for (int k = 0; k < count; ++k) {
        EfemFacet facet;
        facet.edges = readIndexList(lines, edgeCount, "Invalid facet edge list");
        // Later steps start from a facet's first edge.
        if (facet.edges.empty()) formatFault("Invalid facet edge list");
        std::string rest;
        // Takes what follows the index list on its last line: role, kind and up to two numbers.
        lines.readLine(rest);
        std::vector<std::string> words = splitWords(rest);
        facet.role = checkedText(words, 0);
        facet.kind = checkedText(words, 1);
        scanDoubles(words, 2, {&facet.number1, &facet.number2});
        facet.id = k;
        g.facets.push_back(facet);
    }
}

void readSolids(GeoLines& lines, EfemGeometry& g) {
    int count, attributes;
    readCounts(lines, count, attributes);
    if (count < 1) efemFail(kOrlaExitStatusOne, "Invalid number of geometry solids\n");
    if (attributes != 4)
        efemFail(kOrlaExitStatusOne, "%s%s",
                 "Error: ORLA GEO file format only allows 4 attributes for each ", "solid!\n");
    std::string names[4];
    for (std::string& name : names) name = lines.requireLine();
    // A wrong attribute name here or below only prints a message; reading goes on, and the values
    // are taken by position.
    if (names[1] != "TYPE")
        std::printf("%s%s", "Error: The first attribute of a polyhedron should be ",
                    "ENTITY_TYPE!\n");
    if (names[3] != "MAX_ELEMENT_EDGE_LENGTH")
        std::printf("%s%s", "Error: The second attribute of a polyhedron should be ",
                    "MAX_ELEMENT_EDGE_LENGTH!\n");
    lines.skipComments();
    const int facetCount = static_cast<int>(g.facets.size());
    for (int k = 0; k < count; ++k) {
        EfemSolid solid;
        solid.facets = readIndexList(lines, facetCount, "Invalid solid facet list");
        std::string rest;
        lines.readLine(rest);
        std::vector<std::string> words = splitWords(rest);
        solid.name = checkedText(words, 0);
        solid.type = checkedText(words, 1);
        solid.material = checkedText(words, 2);
        scanDoubles(words, 3, {&solid.value});
        solid.id = k;
        g.solids.push_back(solid);
    }
}

void readMaterials(GeoLines& lines, EfemGeometry& g) {
    lines.skipComments();
    std::string line;
    // The whole line must match, so even a trailing blank fails.
    if (!lines.readLine(line) || line != "MATERIAL_TABLE")
        efemFail(kOrlaExitStatusOne, "%s%s",
                 "Error: Cannot find the keyword MATERIAL_TABLE in an ORLA ", "geometry file!\n");
    line.clear();
    lines.readLine(line);
    std::vector<std::string> words = splitWords(line);
    int count = 0;
    // The word count is tested first because words[1] is read further along in the same condition.
    if (words.size() < 2 || checkedText(words, 0) != "NO_OF_MATERIALS" ||
        scanInts(words[1], {&count}) != 1 || count < 1)
        efemFail(kOrlaExitStatusOne,
                 "Error: Cannot find valid NO_OF_MATERIALS in ORLA geometry file!\n");
    line.clear();
    lines.readLine(line);
    // The names may stand anywhere in the header line; the rows below are read in the fixed order
    // name, epsr, mur, sigma, tand.
    for (const char* column : {"NAME", "EPSR", "MUR", "SIGMA", "TAND"})
        if (line.find(column) == std::string::npos)
            efemFail(kOrlaExitStatusOne, "Error: Missing fields in material table definition!\n");
    for (int k = 0; k < count; ++k) {
        words = splitWords(lines.requireLine());
        EfemMaterial material;
        material.name = checkedText(words, 0);
        scanDoubles(words, 1, {&material.epsr, &material.mur, &material.sigma, &material.tand});
        g.materials.push_back(material);
    }
}

void readUnit(GeoLines& lines, EfemGeometry& g) {
    lines.skipComments();
    std::string keyword, unit;
    // The first word is required but its text is not compared; the unit is the second word and may
    // stand on a later line.
    if (!lines.readWord(keyword) || !lines.readWord(unit))
        efemFail(kOrlaExitStatusMinusOne, "Error: Linear units not specified in Geometry file! \n");
    if (unit.size() > kUnitLimit) formatFault("Unit word longer than 255 characters");
    g.unit = efemUnitFactor(unit);
    if (g.unit == 0.0)
        efemFail(kOrlaExitStatusMinusOne, "Error: Non-supported linear units in Geometry file! \n");
}

}  // namespace

// Prints the message to stdout, flushes it and throws the status as EfemFailure, so it does not
// return. Code that calls it outside mtriReadORLAGeoFile has to catch the exception itself.
void efemFail(int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
    throw EfemFailure{status};
}

double efemUnitFactor(const std::string& word) {
    std::string upper;
    for (char c : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto startsWith = [&](const char* prefix) { return upper.rfind(prefix, 0) == 0; };
    // Metres must match in full: as a prefix, "M" would also catch "MM" and "MIL". The other units
    // match by prefix, so "inches" gives 0.0254 and "mils" 0.0000254. An unknown word gives 0.0,
    // which readUnit turns into a failure.
    if (upper == "M") return 1.0;
    if (startsWith("CM")) return 0.01;
    if (startsWith("MM")) return 0.001;
    if (startsWith("UM")) return 1e-6;
    if (startsWith("IN")) return 0.0254;
    if (startsWith("MIL")) return 0.0000254;
    return 0.0;
}

void efemReadGeoStream(std::istream& in, EfemGeometry& geometry) {
    // Clears earlier content, since the readers append. The order below is that of the file and
    // also what the range checks need: edges are checked against the nodes, facets against the
    // edges, solids against the facets. A failure part way leaves the sections read so far in
    // geometry.
    geometry = EfemGeometry();
    GeoLines lines(in);
    readNodes(lines, geometry);
    readEdges(lines, geometry);
    readFacets(lines, geometry);
    readSolids(lines, geometry);
    readMaterials(lines, geometry);
    readUnit(lines, geometry);
}

int mtriReadORLAGeoFile(const std::string& fileName, EfemGeometry& geometry) {
    std::ifstream in(fileName, std::ios::binary);
    try {
        // Tested inside the try block so that a file that cannot be opened comes back as a status,
        // like a format fault; 0 means the whole file was read.
        if (!in)
            efemFail(kOrlaExitStatusOne, "Error: Cannot open %s in mtriReadORLAGeoFile!\n",
                     fileName.c_str());
        efemReadGeoStream(in, geometry);
    } catch (const EfemFailure& failure) {
        return failure.status;
    }
    return 0;
}
