#pragma once

// Records of an EFEM solid-model geometry (".geo"): nodes, edges, facets, solids and materials.
// A solid is bounded by facets, a facet by edges, an edge joins two nodes; indices are 0-based
// positions in the arrays and are checked on reading, so later steps may trust them.

#include <iosfwd>
#include <string>
#include <vector>

// Largest single-precision float: the mesh-size value of an entity no solid has lowered yet.
constexpr double kEfemNoValue = 3.4028234663852886e38;

struct EfemNode {
    double x = 0.0, y = 0.0, z = 0.0;
    double value = kEfemNoValue;
    int id = 0;
};

struct EfemEdge {
    int first = 0, second = 0;  // node indices
    double value = kEfemNoValue;
    int id = 0;
};

struct EfemFacet {
    std::vector<int> edges;
    std::string role, kind;
    double number1 = 0.0, number2 = 0.0;
    std::string material;  // set by the simulation file step
    double value = kEfemNoValue;
    int id = 0;
};

struct EfemSolid {
    std::vector<int> facets;
    std::string name, type, material;
    double value = kEfemNoValue;  // MAX_ELEMENT_EDGE_LENGTH
    int id = 0;
};

struct EfemMaterial {
    std::string name;
    double epsr = 0.0, mur = 0.0, sigma = 0.0, tand = 0.0;
};

struct EfemGeometry {
    std::vector<EfemNode> nodes;
    std::vector<EfemEdge> edges;
    std::vector<EfemFacet> facets;
    std::vector<EfemSolid> solids;
    std::vector<EfemMaterial> materials;
    double unit = 0.0;  // metres per file length unit
};

// A failure of the pre-processing: its message is already on standard output; status is the
// outcome the process ends with (kOrlaExitStatusOne or kOrlaExitStatusMinusOne).
struct EfemFailure {
    int status;
};

// Prints the message (printf style) on standard output and throws EfemFailure with status.
[[noreturn]] void efemFail(int status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Reads a ".geo" file; 0, or the status of a failure whose message has been printed.
int mtriReadORLAGeoFile(const std::string& fileName, EfemGeometry& geometry);
// The same from an open stream (throws EfemFailure).
void efemReadGeoStream(std::istream& in, EfemGeometry& geometry);
// Metres per unit of a unit word (upper-cased first); 0 when the word names no unit.
double efemUnitFactor(const std::string& word);
