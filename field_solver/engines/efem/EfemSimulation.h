#pragma once

// The simulation file of EFEM pre-processing: dielectric stack, ports and sources, boundary
// conditions, absorbing box and conductor and dielectric regions, for the outside solver.

#include "EfemGeometry.h"

#include <string>
#include <vector>

struct EfemLayer {
    double bottom = 0.0, thickness = 0.0;
    int material = -1;
};

struct EfemPort {
    int first = -1, second = -1;  // mesh points
    int id = 0;
    std::vector<int> layers;  // one entry: layer index or -1
};

struct EfemBoundaries {
    std::vector<std::pair<int, int>> sides;  // mesh point pairs
    std::vector<int> sideKinds;
    int topKind = 0;  // CLOSE when the geometry has no BOUNDARY_TOP facet
    int bottomKind = 0;
};

struct EfemPmlBox {
    bool found = false;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// Id of a port or source from its name: the number after the pattern, the last character
// dropped. Throws EfemFailure when the name lacks the pattern.
int mtriGetId(const std::string& pattern, const std::string& name);

// Layers sorted by bottom, lowest first. Throws EfemFailure.
std::vector<EfemLayer> efemExtractLayers(const EfemGeometry& g);
// First layer, in layer order, whose top is z; -1 when none.
int efemLayerOf(const std::vector<EfemLayer>& layers, double z);
// First mesh point at the node's x, y and z; -1 when none.
int efemMeshPointOf(const std::vector<EfemNode>& points, const EfemNode& node);

void mtriExtarctEFEMPortAndSourceInfo(const EfemGeometry& g, const std::vector<EfemNode>& points,
                                      const std::vector<EfemLayer>& layers,
                                      std::vector<EfemPort>& ports, std::vector<EfemPort>& sources);
EfemBoundaries mtriExtractBoundaryInfo(const EfemGeometry& g, const std::vector<EfemNode>& points);
EfemPmlBox efemExtractPml(const EfemGeometry& g);

// Writes the file; 0 or the status of a failure whose message has been printed. The facets of
// the meshed solids take their solid's material name.
int GenerateEFEMSimulationFile(EfemGeometry& g, const std::vector<EfemNode>& meshPoints,
                               const std::string& fileName);
