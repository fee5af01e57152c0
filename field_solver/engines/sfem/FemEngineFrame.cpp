// The FEM engine frame: the engine of the process, the engine and variant tables, init and
// free, and the mesh conversion of engine 2.
#include "EfemPreprocess.h"
#include "FamilyOps.h"
#include "ProfileSolver.h"
#include "RunRecords.h"
#include "SfemEngine.h"
#include "outputs/OutputTarget.h"

#include <strings.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Empty before an init and after a free. engine() dereferences the slot unchecked, so a test in
// femCall or in the operation itself has to come first.
std::unique_ptr<SfemEngine>& engineSlot() {
    static std::unique_ptr<SfemEngine> engine;
    return engine;
}

// Nodes per element seen by the last init: 6 selects the mesh-only variant for the process.
int gElementNodes = 0;
// Selects the row of kVariants. Its two writers, sfemEngineInit and femSetVariant, store only 0 or
// 1, which lets callVariant index without a range check.
int gVariant = 0;

SfemEngine& engine() {
    return *engineSlot();
}

int femNoop(void*, void*) {
    return 0;
}

// ---- SFEM variants ----
int variantMesh(void*, void*) {
    return sfemVariantMesh(engine().mesh, rcmOrdering);
}
int variantMeshOnly(void*, void*) {
    return sfemVariantMeshOnly(engine().mesh);
}
int variantAssemble(void*, void*) {
    return sfemSolveSystem(engine());
}
int variantExcite(void*, void*) {
    return sfemExciteConductors(engine());
}
int variantBoundary(void*, void*) {
    return sfemSetDirichlet(engine());
}

// Columns are mesh, assemble, excite, boundary and two idle slots. Excite stands before boundary
// here, while kEngines lists boundary first, so op0Boundary asks for slot 3 and op0Excite for slot
// 2.
const FemOperation kVariants[2][6] = {
    {variantMesh, variantAssemble, variantExcite, variantBoundary, femNoop, femNoop},
    {variantMeshOnly, femNoop, femNoop, femNoop, femNoop, femNoop},
};

int callVariant(int slot) {
    return kVariants[gVariant][slot](nullptr, nullptr);
}

// ---- engine 0 ----
int op0Init(void*, void*) {
    return sfemEngineInit();
}
// first carries the record type as an integer inside the pointer value, not an address. For a
// stack record the mesh keeps the pointer itself, so the record has to outlive its use there; only
// a conductor record is handed on to sfemSetGeometry.
int op0Geometry(void* first, void* second) {
    if (!engineSlot()) return -1;
    SfemEngine& e = engine();
    const int type = static_cast<int>(reinterpret_cast<intptr_t>(first));
    e.cachedCount = 0;
    if (type == kInputStack) e.mesh.stack = static_cast<const StackRecord*>(second);
    return sfemSetGeometry(
        e.mesh, type, 0, static_cast<ConductorRecord*>(type == kInputConductor ? second : nullptr));
}
int op0Mesh(void*, void*) {
    if (!engineSlot()) return -1;
    engine().cachedCount = 0;
    if (gVariant == 1) return sfemVariantMeshOnly(engine().mesh);
    return sfemMesh(engine().mesh, rcmOrdering);
}
int op0Assemble(void*, void*) {
    return callVariant(1);
}
int op0Boundary(void*, void*) {
    return callVariant(3);
}
int op0Excite(void*, void*) {
    return callVariant(2);
}
int op0Solve(void*, void*) {
    return sfemSolveSystems(engine());
}
int op0WriteMesh(void*, void*) {
    return sfemWriteMesh(engine().mesh, rcmOrdering);
}
int op0Output(void* first, void*) {
    return sfemCapacitanceOutput(engine(), static_cast<RlgcResult*>(first));
}
int op0Free(void*, void*) {
    return sfemEngineFree();
}

// ---- engine 1: the convergence variant (no solver name selects it) ----
int op1Init(void*, void*) {
    // An engine left by an earlier init is kept. Only the two counts and the solution are reset
    // here, so its other state, pass and lossMode included, carries over.
    if (!engineSlot()) engineSlot() = std::make_unique<SfemEngine>();
    SfemEngine& e = engine();
    e.mesh.state.conductorCount = 0;
    e.mesh.state.materialCount = 0;
    e.solution.clear();
    return 0;
}
int op1Mesh(void*, void*) {
    if (!engineSlot()) return -1;
    SfemEngine& e = engine();
    if (e.mesh.link.geometryFile.empty())
        if (const int status = sfemSetupDomain(e.mesh)) return status;
    return sfemMeshDomain(e.mesh);
}
// e.solution is read as an nc by nc matrix in row order: with nc = 3, C[1][2] comes from
// e.solution[5]. Pass 1 derives G from that solution when lossMode is set, while pass 2 reads G
// from e.solution after the second writeConvergenceRsl call. A null holder returns 0 before
// anything is written.
int op1Output(void* first, void*) {
    SfemEngine& e = engine();
    auto* holder = static_cast<RlgcResult*>(first);
    if (holder == nullptr) return 0;
    const int nc = e.mesh.state.topology.conductorListCount();
    ensureResultHolder(holder, nc);
    if (const int status = writeConvergenceRsl(e, 0)) return status;
    for (int i = 0; i < nc; ++i)
        for (int j = 0; j < nc; ++j) holder->C[i][j] = e.solution[i * nc + j];
    if (e.pass == 1 && e.mesh.state.lossMode != 0) {
        std::vector<double> g;
        if (const int status = sfemConductanceMatrix(e, e.solution, g)) return status;
        for (int i = 0; i < nc; ++i)
            for (int j = 0; j < nc; ++j) holder->G[i][j] = g[i * nc + j];
    }
    if (e.pass == 2) {
        if (const int status = writeConvergenceRsl(e, 1)) return status;
        for (int i = 0; i < nc; ++i)
            for (int j = 0; j < nc; ++j) holder->G[i][j] = e.solution[i * nc + j];
    }
    return 0;
}
int op1Free(void*, void*) {
    engineSlot().reset();
    return 0;
}

// ---- engine 2: EFEM pre-processing of a ".geo" file, its mesh written for VTK ----
int op2Init(void*, void*) {
    if (!engineSlot()) engineSlot() = std::make_unique<SfemEngine>();
    engine().mesh.link = FemLink{};  // maximum element area 1e20, unit 1
    // femState is a raw pointer into the engine, so it must not outlive the slot's content;
    // op2Free clears it together with the engine.
    if (gSessionRoot != nullptr) gSessionRoot->femState = &engine().mesh.state;
    return 0;
}
int op2Geometry(void*, void*) {
    if (gSessionRoot == nullptr || gSessionRoot->settings == nullptr) return -2400;
    const std::string name = gSessionRoot->settings->geomFile;
    const size_t n = name.size();
    // The length test comes first because the suffix compare steps back four characters. Case is
    // ignored: line.GEO gives the base line and the outputs line.prism_mesh and line.sim.
    if (n < 4 || strcasecmp(name.c_str() + n - 4, ".geo") != 0) return -2400;
    const std::string base = name.substr(0, n - 4);
    FemLink& link = engine().mesh.link;
    double unit = 0;
    if (const int status =
            efemPreprocess(name, base + ".prism_mesh", base + ".sim", link.maxArea, &unit))
        return status;
    // The link is filled only after preprocessing succeeded; op2WriteMesh later builds its input
    // and output names from meshBase.
    link.unit = unit;
    link.geometryFile = name;
    link.meshBase = base;
    link.simFile = base + ".sim";
    return 0;
}
int op2WriteMesh(void*, void*) {
    const std::string base = engine().mesh.link.meshBase;
    return mesh2vtk(base + ".prism_mesh", base + ".vtk");
}
int op2Free(void*, void*) {
    engineSlot().reset();
    if (gSessionRoot != nullptr) gSessionRoot->femState = nullptr;
    return 0;
}

// Rows are engines, columns operation slots. femNoop means the step succeeds with nothing to do;
// nullptr means the engine lacks it, which femCall reports as kUnsupportedSolver. Engine 3 is in
// range but has no operations.
const FemOperation kEngines[4][kFemSlotCount] = {
    {op0Init, op0Geometry, op0Mesh, op0Assemble, op0Boundary, op0Excite, op0Solve, op0WriteMesh,
     op0Output, op0Free},
    {op1Init, op0Geometry, op1Mesh, femNoop, femNoop, femNoop, op0Solve, femNoop, op1Output,
     op1Free},
    {op2Init, op2Geometry, femNoop, nullptr, nullptr, nullptr, nullptr, op2WriteMesh, femNoop,
     op2Free},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

SfemEngine* sfemEngine() {
    return engineSlot().get();
}

FemOperation femEngineOp(int engine, int slot) {
    if (engine < 0 || engine > 3 || slot < 0 || slot >= kFemSlotCount) return nullptr;
    return kEngines[engine][slot];
}

FemOperation sfemVariantOp(int variant, int slot) {
    if (variant < 0 || variant > 1 || slot < 0 || slot >= 6) return nullptr;
    return kVariants[variant][slot];
}

int femCall(int slot, void* first, void* second) {
    const FemOperation op = femEngineOp(gFemEngine, slot);
    if (op == nullptr) return kUnsupportedSolver;
    // Every operation but init works on the engine that init made.
    if (slot != kFemInit && !engineSlot()) return -1;
    return op(first, second);
}

int sfemEngineInit() {
    // The value tested here was left before this init, and the next line puts it back to 3. A 6
    // switches to variant 1, and later inits stay there, since only femSetVariant can return it to
    // 0.
    if (gElementNodes == 6) gVariant = 1;
    gElementNodes = 3;
    const bool fresh = !engineSlot();
    if (fresh) engineSlot() = std::make_unique<SfemEngine>();
    SfemEngine& e = engine();
    e.variant = gVariant;
    FemState& s = e.mesh.state;
    s.elementNodes = 3;
    e.freqIndex = 0;
    s.conductorCount = 0;
    s.materialCount = 0;
    s.lossMode = 0;
    s.boxCount = 0;
    e.solution.clear();
    e.pass = 0;
    s.hasGeometry = false;
    s.outputMode = 1;
    if (!fresh) return 0;  // the records of an earlier session are reused
    // Entry 0 has to exist so that a lookup by region 0 finds a material; without it
    // sfemMaterialEntry returns null and the value falls back to 1.0.
    if (s.materials.entries.empty()) s.materials.entries.resize(1);
    if (gSessionRoot != nullptr) gSessionRoot->femState = &s;
    return 0;
}

int sfemEngineFree() {
    // The records are released while the engine still exists, then the slot is emptied. With no
    // engine the call still clears femState and returns 0.
    if (engineSlot()) sfemReleaseAll(engine());
    engineSlot().reset();
    if (gSessionRoot != nullptr) gSessionRoot->femState = nullptr;
    return 0;
}

// Test seam of the frame: the element size an engine saw, as a run with second-order elements
// would leave it.
void femSetElementNodes(int nodes) {
    gElementNodes = nodes;
}
int femVariant() {
    return gVariant;
}
void femSetVariant(int variant) {
    gVariant = variant == 1 ? 1 : 0;
}

// Expects a point count, that many x y pairs, an element count, that many rows of six integers,
// and a region count. The whole input is read before the output is opened, so a file that fails to
// parse leaves an existing output untouched. Returns 0, or 1 on failure.
int mesh2vtk(const std::string& input, const std::string& output) {
    std::FILE* in = std::fopen(input.c_str(), "r");
    if (in == nullptr) {
        std::printf("Error: Cannot open %s in mesh2vtk\n", input.c_str());
        return 1;
    }
    int n = 0, m = 0, regions = 0;
    std::vector<double> xy;
    std::vector<int> tri;
    // Counts no file of this kind could back are refused before anything is allocated.
    constexpr int kMaxCount = 1 << 26;
    bool ok = std::fscanf(in, "%d", &n) == 1;
    if (ok && (n < 0 || n >= kMaxCount)) {
        std::fclose(in);
        std::printf("Error: Cannot allocate memory in mesh2vtk: %d points, at most %d\n", n,
                    kMaxCount - 1);
        return 1;
    }
    for (int i = 0; ok && i < n; ++i) {
        float x = 0, y = 0;
        ok = std::fscanf(in, "%f %f", &x, &y) == 2;
        xy.push_back(x);
        xy.push_back(y);
    }
    ok = ok && std::fscanf(in, "%d", &m) == 1;
    if (ok && (m < 0 || m >= kMaxCount)) {
        std::fclose(in);
        std::printf("Error: Cannot allocate memory in mesh2vtk: %d elements, at most %d\n", m,
                    kMaxCount - 1);
        return 1;
    }
    for (int i = 0; ok && i < m; ++i) {
        int a = 0, b = 0, c = 0;
        // The three starred fields are skipped and not counted by fscanf, hence the test against 3
        // for six columns.
        ok = std::fscanf(in, "%d %d %d %*d %*d %*d", &a, &b, &c) == 3;
        tri.insert(tri.end(), {a, b, c});
    }
    ok = ok && std::fscanf(in, "%d", &regions) == 1;
    std::fclose(in);
    if (!ok) {
        std::printf("Error: Cannot open %s in mesh2vtk\n", input.c_str());
        return 1;
    }
    std::FILE* out = outputs::OpenFileInPlace(output);
    if (out == nullptr) {
        std::printf("Error: Cannot open %s in mesh2vtk\n", output.c_str());
        return 1;
    }
    std::fprintf(out, "# vtk DataFile Version 1.0\n");
    std::fprintf(out, "ORLA Version 3.0 2D %d\n", regions);
    std::fprintf(out, "ASCII\n\n");
    std::fprintf(out, "DATASET UNSTRUCTURED_GRID\n\n");
    std::fprintf(out, "POINTS %d float\n", n);
    for (int i = 0; i < n; ++i) std::fprintf(out, "%e %e 0.0\n", xy[2 * i], xy[2 * i + 1]);
    // The second number is the length of the cell list: each triangle takes its vertex count 3
    // plus three indices, so 10 triangles give 40. The count limit keeps 4 * m below 2^28, well
    // within int.
    std::fprintf(out, "\nCELLS %d %d\n", m, 4 * m);
    for (int i = 0; i < m; ++i)
        std::fprintf(out, "3 %d %d %d\n", tri[3 * i], tri[3 * i + 1], tri[3 * i + 2]);
    std::fprintf(out, "\nCELL_TYPES %d\n", m);
    // 5 is the VTK cell type of a linear triangle.
    for (int i = 0; i < m; ++i) std::fprintf(out, "%d\n", 5);
    std::fprintf(out, "\nPOINT_DATA %d\n", n);
    std::fprintf(out, "SCALARS current float 1\n");
    std::fprintf(out, "LOOKUP_TABLE DEFAULT\n");
    // The point data is constant, scalar 1 and vector (1, 1, 1) at every point; nothing read from
    // the input goes into it.
    for (int i = 0; i < n; ++i) std::fprintf(out, "%e \n", 1.0);
    std::fprintf(out, "\nVECTORS E_fields float\n");
    for (int i = 0; i < n; ++i) std::fprintf(out, "%e %e %e\n", 1.0, 1.0, 1.0);
    // Buffered writes can first fail at the close, so its result decides the status.
    const bool written = std::fclose(out) == 0;
    return written ? 0 : 1;
}
