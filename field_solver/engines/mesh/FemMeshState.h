#pragma once

// State of the FEM engine that the geometry readers, the region builder, the mesher and the
// mesh records share. The solve keeps one SfemMeshContext for the process and adds its own
// records beside it; nothing here is global.

#include "GeometryLists.h"
#include "PolygonSet.h"
#include "TriangleIo.h"

#include <array>
#include <string>
#include <vector>

struct ModelSettings;
struct StackRecord;

constexpr int kMaxNameLength = 240;  // longest NAME value the reader takes
constexpr int kMaxLineLength = 255;  // longest line of a geometry file

struct RaphaelBox {
    std::string name;  // as written, quotes included
    double cx = 0, cy = 0, w = 0, h = 0;
    double epsilon = 0;
    double volt = 0;
    int conductorId = 0;  // k for the k-th non-zero VOLT, -k for a zero one, 0 dielectric
    int marker = 0;
    int regionIndex = 0;
};

struct RaphaelPolygon {
    std::string name;
    double cx = 0, cy = 0;  // centre of a round shape
    std::vector<double> xs;
    std::vector<double> ys;
    double radius = 0;
    double epsilon = 0;
    double volt = 0;
    bool round = false;
    int vertexCount = 0;
    int conductorId = 0;
    int region = 0;
    int marker = 0;
};

struct FemGeometry {
    std::vector<RaphaelBox> boxes;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // WINDOW corners as written
    double windowEpsilon = 0;
    int bndyTop = 0, bndyBottom = 0, bndyLeft = 0, bndyRight = 0;
    std::vector<RaphaelPolygon> polygons;
    PolygonSet regions;  // dielectric regions of the region builder
};

struct MaterialEntry {
    double x = 0, y = 0;  // region seed, metres
    double epsilon = 0;
    double lossFactor = 0;
    double lossTan = 0;
    double frequency = 0;
};

struct MaterialTable {
    int materialCount = 0;
    int frequencyCount = 0;
    std::vector<MaterialEntry> entries;
};

struct MeshLimits {
    double maxArea = 0;
    double secondLimit = 0;
};

struct FemNode {
    int number = 0;
    double x = 0, y = 0;
    int marker = 0;
    int neighbourCount = 0;
    std::vector<int> neighbours;  // ascending, each once; released after the rows are made
};

struct FemElement {
    int number = 0;
    std::array<int, 6> nodes{};  // corners in mesher order, then the mid-side nodes
    int region = 0;              // index into the material table
    int type = 0;                // 0 linear, 1 quadratic triangle
    double area = 0;             // signed, positive counter-clockwise
};

struct FemMesh {
    double maxArea = 1e20;
    std::vector<FemNode> nodes;
    std::vector<FemElement> elements;
    std::vector<int> boundaryNodes;  // marker 1, node order
    int nodeCount() const { return static_cast<int>(nodes.size()); }
    int elementCount() const { return static_cast<int>(elements.size()); }
};

struct FemTopology {
    std::vector<std::vector<int>> conductorNodes;  // list c - 1 of conductor c
    std::vector<int>
        rowStart;  // [0] = nodeCount, [j + 1] = 1-based start of node j, last = total + 1
    std::vector<int> columns;  // neighbour numbers plus one
    std::vector<int> permutation;
    TriangleIo triangulation;
    FemMesh mesh;
    int conductorListCount() const { return static_cast<int>(conductorNodes.size()); }
};

// Mesh of the grid test: every node and cell of a graded rectangular grid over the window;
// what lies inside conductors stays in the lists as inactive.
struct GridTestNode {
    double x = 0, y = 0;
    int marker = 0;
    bool active = false;          // used by an active element
    std::vector<int> neighbours;  // ascending, each once
};

struct GridTestElement {
    std::array<int, 6> nodes{};  // corners counter-clockwise, then the mid-sides of 01, 12, 20
    int region = 0;
    int type = 0;  // 0 linear, 1 quadratic triangle
    double area = 0;
    bool active = false;
};

struct GridTestMesh {
    std::vector<GridTestNode> nodes;
    std::vector<GridTestElement> elements;
    int conductorCount = 0;
    int regionCount = 0;
    bool empty() const { return nodes.empty(); }
};

struct FemState {
    int orlaFileMode = 0;
    int geomScan = 0;
    int windowClip = 0;
    double meshFactor = 1.0;
    int scaleAll = 0;
    int refineFlag = 0;
    int elementNodes = 3;
    int materialCount = 0;
    int lossMode = 0;
    // The file road merges regions of one permittivity across their horizontal interfaces;
    // a caller whose regions differ in loss keeps them apart, so that each carries its own.
    bool keepEqualInterfaces = false;
    int conductorCount = 0;
    int boxCount = 0;
    int polygonCount = 0;
    int gridSize = 0;    // SET_GRID
    int outputMode = 1;  // 0 capacitance matrix, 1 charges for given potentials
    GridTestMesh testMesh;
    MaterialTable materials;
    MeshLimits meshLimits;
    FemTopology topology;
    bool hasGeometry = false;  // file road: geometry holds the boxes and regions
    FemGeometry geometry;
};

// What the run hands the engine: file names, the run's maximum element area, the stack.
struct FemLink {
    std::string geometryFile;
    std::string meshBase;  // empty: the settings' rlgcfile
    std::string simFile;   // engine 2 only
    double maxArea = 1e20;
    double unit = 1.0;  // metres per length unit of an EFEM geometry file (engine 2)
};

struct SfemMeshContext {
    FemState state;
    FemLink link;
    GeometryLists lists;
    ModelSettings* settings = nullptr;
    // Installed stack of the stack road: layer thicknesses in micrometres (session units),
    // block corners and conductors in metres.
    const StackRecord* stack = nullptr;
    TriangleIo meshInput;
    // Stack-road layers in metres, bottom-up, with the air layer added above a stack without a
    // top plane (the air written on top of it part of that layer, two identical layers one);
    // the caller's stack is left as it was.
    std::vector<double> layerThickness;
    std::vector<double> layerEpsilon;
    std::vector<double> layerLossTan;
    // The stack road's domain is closed by no top plane: its top follows the conductors.
    bool openTop = false;
};

// Base name for mesh dumps: meshBase of the link, or the settings' rlgcfile.
std::string sfemMeshName(const SfemMeshContext& ctx);
