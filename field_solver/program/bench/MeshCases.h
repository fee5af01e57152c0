// The cases of the default-mesh test and benchmark: the benchmark's lines, the shipped examples
// and the outlines of tests/mesh, each input made from its file, with the fine-mesh values of
// tests/mesh/references.txt (written by scripts/orla-mesh-references, which makes the inputs
// the same way).
#pragma once

#include "program/bench/OrlaChildRun.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace orla_mesh_cases {

inline const std::string kMeshDir = std::string(ORLA_LINES_DIR) + "/../mesh";

struct Entry {
    std::string name;  // "C1,2"
    double value;
};

struct MeshCase {
    std::string name;  // "lines/stripline_er4"
    std::vector<Entry> fine;
};

inline void PrintTo(const MeshCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::vector<MeshCase> referenceTable() {
    std::ifstream in(kMeshDir + "/references.txt");
    std::map<std::string, MeshCase> byName;
    std::vector<std::string> order;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, entry;
        double value = 0;
        if (!(words >> name >> entry >> value)) continue;
        if (byName.find(name) == byName.end()) order.push_back(name);
        byName[name].name = name;
        byName[name].fine.push_back({entry, value});
    }
    std::vector<MeshCase> out;
    for (const std::string& name : order) out.push_back(byName[name]);
    return out;
}

// The line after FREQUENCY becomes one point at 1 GHz.
inline std::string oneFrequency(const std::string& imp) {
    return std::regex_replace(imp, std::regex("(FREQUENCY\n)[^\n]*\n"),
                              "$011e9 1e9 1 FREQSCALE=log\n",
                              std::regex_constants::format_first_only);
}

// The input of a case, made from its file as the table's script makes it.
inline std::string caseInput(const std::string& name) {
    const size_t slash = name.find('/');
    const std::string folder = name.substr(0, slash), file = name.substr(slash + 1) + ".imp";
    if (folder == "lines")
        return orla_bench::withSolver(orla_bench::readAll(std::string(ORLA_LINES_DIR) + "/" + file),
                                      "INDUCT:SFEM", "");
    if (folder == "examples")
        return oneFrequency(orla_bench::withSolver(
            orla_bench::readAll(std::string(ORLA_EXAMPLES_DIR) + "/" + file), "INDUCT:SFEM", ""));
    return orla_bench::readAll(kMeshDir + "/" + file);
}

// The diagonal entry of the same kind for row or column k of an entry name ("C1,2", 0 → C1,1).
inline std::string diagonalOf(const std::string& entry, int k) {
    const std::string at = entry.substr(1);
    const std::string index = k == 0 ? at.substr(0, at.find(',')) : at.substr(at.find(',') + 1);
    return entry.substr(0, 1) + index + "," + index;
}

// Largest difference of an entry of the model file's last point from its fine value, in percent
// of the geometric mean of its diagonals (the test's measure); -1 when an entry is missing.
inline double worstDeviationPercent(const MeshCase& c, const std::string& block) {
    std::map<std::string, double> fine;
    for (const Entry& e : c.fine) fine[e.name] = e.value;
    double worst = 0;
    for (const Entry& e : c.fine) {
        const double scale =
            std::sqrt(std::fabs(fine[diagonalOf(e.name, 0)] * fine[diagonalOf(e.name, 1)]));
        if (!(scale > 0)) return -1;
        worst = std::max(
            worst, 100 * std::fabs(orla_bench::lcfEntry(block, e.name.c_str()) - e.value) / scale);
    }
    return worst;
}

}  // namespace orla_mesh_cases
