#pragma once

// The 2-D finite-element capacitance engine: one owned state object (the mesh context of the
// mesher plus the linear systems and results of the solve), the engine operations that the
// SFEM family calls pass by pass, and the engine and variant tables.

#include "SfemMesh.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct RlgcResult;

constexpr int kSfemZeroArea = -2502;
constexpr int kSfemBadOutputMode = -901;
constexpr int kSfemMissingRecord = -2500;
constexpr double kEps0 = 8.854187817e-12;  // F/m
constexpr double kTwoPi = 6.2831853071794;
constexpr const char* kSfemVersion = "2.0.0";

// From this many rows on, a system for the band solver is factorised by CHOLMOD (simplicial
// LDL', its own fill-reducing ordering) instead of the profile factorisation, and is assembled
// straight into compressed rows: the profile of such a mesh is mostly zeros.
constexpr int kSfemCholmodFromRows = 3000;

// Linear systems of one run: nc single-conductor right-hand sides, then one per pair (j, k),
// j < k, in the order (0,1), (0,2), ..., (nc-2,nc-1). After the solve each holds its solution.
// When those vectors would not fit in memory (nc^2/2 of mesh size) the system is streamed: no
// vector is kept, each excitation's right-hand side is kept as the sparse sum of its moved
// columns, the solve takes the excitations in blocks and keeps only their charges.
struct SfemSystem {
    int nodeCount = 0;
    std::vector<int> rowPtr;   // profile: 0-based offsets; compressed: 1-based row starts
    std::vector<int> columns;  // compressed storage only: 1-based columns, diagonal first
    std::vector<double> values;
    std::vector<int> meshNode;             // mesh node of each row
    std::vector<std::vector<double>> rhs;  // n + 1 values each
    int maxRowLength = 0;
    bool built = false;
    bool compressed = false;  // structure of the sparse direct solver
    long outsideProfile = 0;  // entries the band path had to drop (none in a sound mesh)
    bool streamed = false;
    std::vector<int> owner;  // streamed: row -> conductor whose potential is set there, or -1
    std::vector<std::vector<std::pair<int, double>>> moved;  // streamed: per conductor
    // Streamed: phi_i^T K phi_k (eps0 included), the charge on i with k at 1 V, row-major.
    std::vector<double> cross;
    // Streamed, lossy dielectrics that differ: phi_i^T K'' phi_k with K'' weighted by the loss
    // factors (eps0 included), row-major; empty otherwise.
    std::vector<double> lossCross;
    int pairIndex(int j, int k, int nc) const;  // vector of pair j < k
};

struct SfemEngine {
    SfemMeshContext mesh;
    SfemSystem system;
    int solverChoice = 0;       // 1 forces the sparse direct solver
    double storageLimit = 0.0;  // bytes; below 1e9 counts as 1e9
    // Bytes the stored right-hand sides may take before the system is streamed; negative: the
    // smaller of 64 MB and a quarter of what the process can still allocate.
    double storedBudget = -1.0;
    bool bandSolver = true;
    int freqIndex = 0;
    unsigned pass = 0;             // 1 capacitance, 2 conductance
    int variant = 0;               // 1: mesh only
    std::vector<double> solution;  // nc x nc result of the last pass
    // Capacitance (and conductance) of the last solve on this mesh, reused while nothing that
    // changes it happens (no frequency-dependent materials).
    std::vector<double> cachedC, cachedG;
    int cachedCount = 0;
    // The run's LENGTH (micrometres) as the INDUCT session took it at set-stack; 0 until then.
    double inductLength = 0.0;
};

// ---- assembly, fixed rows, excitations ----
// The material entry of an element (the frequency table's row with SFEMFREQEFFECT), or none.
const MaterialEntry* sfemMaterialEntry(const SfemEngine& e, const FemElement& element);
double sfemMaterialValue(const SfemEngine& e, const FemElement& element);
// Loss factor of an element's material: relative permittivity times loss tangent.
double sfemMaterialLoss(const SfemEngine& e, const FemElement& element);
// K = element matrix times the material value (3 x 3 or 6 x 6, row-major into k[36]).
int sfemElementStiffness(const SfemEngine& e, const FemElement& element, double k[36], int* nodes);
// The same with a given weight in place of the material value.
int sfemElementStiffness(const SfemEngine& e, const FemElement& element, double weight,
                         double k[36], int* nodes);
// Cotangents of the interior angles at p, q, r; false for an area below 1e-20.
bool femElementMatrix(const double p[2], const double q[2], const double r[2], double area,
                      double cot[3]);
// Automatic storage choice: band unless the profile (n rows of up to d doubles) would pass the
// storage limit (at least 1e9 bytes) while no conductor holds a quarter of the nodes (g).
bool sfemChooseBand(int n, int d, double g, double storageLimit);
int sfemSolveSystem(SfemEngine& e);
int sfemSetDirichlet(SfemEngine& e);
int sfemExciteConductors(SfemEngine& e);
int sfemSolveSystems(SfemEngine& e);
// Whether the nc(nc+1)/2 vectors of n + 1 doubles pass the budget (bytes; negative: default).
bool sfemStreams(int n, int nc, double budget);
// Prints why a system does not fit and gives -1002 (the run ends "Can not allocate memory").
int sfemTooLarge(int n, int nc, double need, double available);
// Permuted row of a mesh node.
int sfemRow(const SfemEngine& e, int node);
// Matrix entry A[r][c] in the current storage (0 when not stored).
double sfemEntry(const SfemEngine& e, int r, int c);

// ---- capacitance and files ----
// Field energies (eps0 included) of several solutions, swept over the elements a group of
// solutions at a time, each element matrix made once per group; each sum runs element by
// element as for a single solution.
// With loss set, each element is weighted by its loss factor instead of its permittivity.
void sfemEnergies(const SfemEngine& e, const std::vector<const double*>& phis, double* out,
                  bool loss = false);
double sfemEnergy(const SfemEngine& e, const std::vector<double>& phi);
int sfemCapacitanceMatrix(SfemEngine& e, int unit, int row);
// Conductance of the last solve, S/cm/Hz, row-major nc x nc: each dielectric's loss tangent
// weighted by its share of the field energy, G = 2 pi sum_i tan(delta_i) C_i, from the same
// potentials as C. capacitance (pF/cm, row-major) serves when one loss tangent holds everywhere.
int sfemConductanceMatrix(SfemEngine& e, const std::vector<double>& capacitance,
                          std::vector<double>& out);
// The one loss tangent of every element, or a negative value when they differ.
double sfemUniformLossTan(const SfemEngine& e);
void sfemEnergyDiagonal(const SfemEngine& e, std::vector<double>& out);
int sfemChargeMatrix(SfemEngine& e);
int writeConvergenceRsl(SfemEngine& e, int unit);
// Weight of the charge (lower) estimate in the blend, from the relative gap g = upper/lower - 1.
double convergenceWeight(double g);
int writeSolutionDat(const SfemEngine& e, const std::string& path, int k);
int sfemCapacitanceOutput(SfemEngine& e, RlgcResult* holder);
int sfemReleaseMesh(SfemEngine& e);
int sfemReleaseAll(SfemEngine& e);
void* xcalloc(size_t count, size_t size);

// Mesh when there is none, then one capacitance pass of the full-solve variant on e (the
// engine calls of a family solve, without the table): assemble, boundary, excite, solve, output.
int sfemMeshAndSolve(SfemEngine& e, RlgcResult* holder);

// ---- frame ----
// The engine of the process: made by the first init, gone after free.
SfemEngine* sfemEngine();
int sfemEngineInit();
int sfemEngineFree();
int mesh2vtk(const std::string& input, const std::string& output);

// FEM engine table: 4 engines by 10 slots (init, set geometry, mesh, assemble, boundary,
// excite, solve, write mesh, output, free). Empty slots are null.
using FemOperation = int (*)(void* first, void* second);
enum FemSlot {
    kFemInit,
    kFemGeometry,
    kFemMesh,
    kFemAssemble,
    kFemBoundary,
    kFemExcite,
    kFemSolve,
    kFemWriteMesh,
    kFemOutput,
    kFemFree,
    kFemSlotCount
};
FemOperation femEngineOp(int engine, int slot);
// Calls a slot of the engine that gFemEngine names; an empty slot gives -1048.
int femCall(int slot, void* first = nullptr, void* second = nullptr);
// SFEM variant table: mesh, assemble, excite, boundary, two spares.
FemOperation sfemVariantOp(int variant, int slot);

// Seams of the frame for tests: the element size the last engine saw (6 makes the next init
// choose the mesh-only variant) and the variant number itself.
void femSetElementNodes(int nodes);
int femVariant();
void femSetVariant(int variant);

// The SFEM solver family (create, release, set parameters, set stack, insert, solve).
int sfemSessionCreate(void** handle, const char* name);
int sfemSessionRelease(void* handle);
int sfemSetParameters(ModelSettings* settings);
int sfemSetStack(StackRecord* stack);
int sfemInsertConductor(ConductorRecord* conductor);
int sfemSolve(RlgcResult* holder, int mode);
// Frequency-dependent material table: d and m, then d blocks of m rows "frequency epsilon
// lossTan". 0, or -904 for a missing or malformed file.
int sfemReadFrequencyTable(SfemEngine& e, const char* path);
// Puts the SFEM row into the family table.
void installSfemFamily();
