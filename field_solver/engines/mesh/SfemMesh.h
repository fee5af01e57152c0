#pragma once

// Geometry input, region building, meshing and mesh records of the 2-D finite-element engine.
// Every function works on one SfemMeshContext; failures print the message of the case on
// standard error and come back as a negative status, never as the end of the process.

#include "FemMeshState.h"
#include "Mesher.h"

#include <istream>
#include <string>

struct ConductorRecord;

constexpr int kMeshFailure = -1;
constexpr int kMeshColumnsAlloc = -902;
constexpr int kMeshRowsMismatch = -903;
constexpr int kMeshEmptyConductor = -2502;  // "Invalid mesh encountered"
constexpr int kUnsupportedShape = -1076;
constexpr int kGeometryInconsistent = -2504;

// Input types of the set-geometry operation.
constexpr int kInputStack = 0;
constexpr int kInputConductor = 1;
constexpr int kInputRaphaelFile = -1;
constexpr int kInputMeshFile = -2;

// ---- geometry input ----
int sfemSetGeometry(SfemMeshContext& ctx, int inputType, int fileKind, ConductorRecord* conductor);
int sfemReadGeometryFile(SfemMeshContext& ctx, int kind);
int sfemReadRaphael2d(SfemMeshContext& ctx);
int sfemReadRaphael2dStream(SfemMeshContext& ctx, std::istream& in);
int readMeshFile(SfemMeshContext& ctx);
int readMeshFileStream(SfemMeshContext& ctx, std::istream& in);
int sfemStackGeometry(SfemMeshContext& ctx);
int sfemAddConductor(SfemMeshContext& ctx, const ConductorRecord& conductor);
void sfemMergeLevel(SfemMeshContext& ctx, RaphaelBox& box);
int sfemLayerSpan(const SfemMeshContext& ctx, double bottom, double top);

std::vector<std::string> splitRaphaelLine(const std::string& line);
// Keyword code of a token (the text before "=", upper-cased, prefix rule); -1 for no keyword.
int raphaelKeywordCode(const std::string& token);
double raphaelValue(const std::string& token);

// ---- regions ----
int sfemClippingBuilder(SfemMeshContext& ctx, int boxCount, int dielectricCount);
int sfemScanGeometry(SfemMeshContext& ctx, int boxCount);
int sfemDirectRectangles(SfemMeshContext& ctx, int boxCount, int dielectricCount, int voltCount);

// ---- domain and meshing ----
int sfemSetupDomain(SfemMeshContext& ctx);
// A layer too thin to mesh across the whole domain keeps its region about the conductors
// only and joins its thicker neighbour beyond (part of the domain set-up).
void sfemJoinThinLayers(SfemMeshContext& ctx);
// Such a layer of `thickness` (bottom-up, any unit) in a domain `width` wide: kept over
// [x0, x1], under the conductors (xmin to xmax) and about their middle, layer `into` beyond.
// Every road that draws a stack takes these.
struct SfemFilmJoin {
    int layer = 0;
    int into = 0;
    double x0 = 0, x1 = 0;
};
std::vector<SfemFilmJoin> sfemFilmJoins(const std::vector<double>& thickness, double width,
                                        double xmin, double xmax);
int sfemTriangleInput(SfemMeshContext& ctx, TriangleIo& input);
// switches empty: the defaults of a first mesh or of a re-mesh.
int sfemMeshDomain(SfemMeshContext& ctx, const std::string& switches = std::string());
// Size part of the refinement test: true when the triangle must be split.
bool sfemTriangleTest(const TriangleIo& input, double meshFact, const double p1[2],
                      const double p2[2], const double p3[2]);
// Grading part of the refinement test: true when the triangle is too large for its distance to
// one of the singular corners; edges scale with the cube root of meshFact. mtriTriangulate
// grades only when given a positive gradeFact.
bool sfemCornerTest(const std::vector<MeshCorner>& corners, double meshFact, const double p1[2],
                    const double p2[2], const double p3[2]);
int writeTrianglePoly(const std::string& name, const TriangleIo* input, const GeometryLists* lists);
std::string mtriBuildSwitches(double density, int* status);
// pointIdentity: the geometry's, for the mesher's mends (MesherOptions); 0 for none.
int mtriTriangulate(TriangleIo& input, TriangleIo& output, double density, const std::string& name,
                    const std::string& switches, double meshFact, double gradeFact = 0.0,
                    double pointIdentity = 0.0);

// ---- mesh records ----
// Band-reducing order: order[i] is the node (from 0) numbered i. Supplied by the solver.
using NodeOrdering = int (*)(const std::vector<int>& xadj, const std::vector<int>& adjncy,
                             std::vector<int>& order);
// Every conductor list up to the highest conductor must hold a node (the assembly needs them).
int sfemCheckConductorLists(const FemTopology& topo);
// The permutation of the topology from its rows; none without an ordering.
int sfemOrderNodes(FemTopology& topo, NodeOrdering ordering);
int sfemBuildMesh(SfemMeshContext& ctx, NodeOrdering ordering);
int sfemElementNodeCount(int type, int* out);
int sfemRegionOf(const SfemMeshContext& ctx, double x, double y, int* region);
int writeMeshNodeEle(const std::string& name, const TriangleIo& triangulation, int elementNodes);
// Mesh, then the records (full-solve variant); the mesh alone (mesh-only variant).
int sfemVariantMesh(SfemMeshContext& ctx, NodeOrdering ordering);
int sfemVariantMeshOnly(SfemMeshContext& ctx);
// ---- grid test (only a set refineFlag leads here) ----
// Test mesh over the window of the geometry read; dumped as "test__".
int sfemGridTest(SfemMeshContext& ctx);
// Mesh records from the test mesh instead of a triangulation.
int sfemRefineMesh(SfemMeshContext& ctx, NodeOrdering ordering);
// Engine mesh operation: closes the stack-road domain, then the variant mesh.
int sfemMesh(SfemMeshContext& ctx, NodeOrdering ordering);
// Engine write-mesh operation: the mesh (refined when one exists) and its dumps.
int sfemWriteMesh(SfemMeshContext& ctx, NodeOrdering ordering);
