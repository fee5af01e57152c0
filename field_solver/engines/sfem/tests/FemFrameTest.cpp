// Engine and variant tables, init and free of the FEM engine of the process.
#include "FamilyOps.h"
#include "SfemFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Checks the FEM engine frame through its public calls: table lookups, then init, geometry, mesh
// writing and free as dispatched by femCall for the engine that gFemEngine names. The engine
// object, gFemEngine, the variant and the last element size belong to the process, so they outlive
// a single test. The fixture therefore frees the engine and selects engine 0 before each test, and
// afterwards also restores variant 0 and three-node elements. Without that, a test that switches
// to meshing only would change the tests that run after it.
class FemFrameTest : public testing::Test {
protected:
    void SetUp() override {
        gFemEngine = 0;
        sfemEngineFree();
    }
    void TearDown() override {
        sfemEngineFree();
        femSetVariant(0);
        femSetElementNodes(3);
        gFemEngine = 0;
    }
};

}  // namespace

TEST_F(FemFrameTest, TablesHoldTheOperationsOfEachEngine) {
    for (int slot = 0; slot < kFemSlotCount; ++slot) {
        EXPECT_NE(femEngineOp(0, slot), nullptr) << slot;
        EXPECT_NE(femEngineOp(1, slot), nullptr) << slot;
        EXPECT_EQ(femEngineOp(3, slot), nullptr) << slot;
    }
    // Engine 2 fills only part of its row: it can write a mesh but has no assemble step.
    EXPECT_EQ(femEngineOp(2, kFemAssemble), nullptr);
    EXPECT_NE(femEngineOp(2, kFemWriteMesh), nullptr);
    // Indices one past the end, engine 4 of 0 to 3 and slot 10 of 0 to 9, give null instead of
    // reading outside the table.
    EXPECT_EQ(femEngineOp(4, 0), nullptr);
    EXPECT_EQ(femEngineOp(0, kFemSlotCount), nullptr);
    for (int slot = 0; slot < 6; ++slot) EXPECT_NE(sfemVariantOp(1, slot), nullptr);
    EXPECT_EQ(sfemVariantOp(2, 0), nullptr);
    // The EFEM row is empty: its first call is refused, not made.
    gFemEngine = 3;
    EXPECT_EQ(femCall(kFemInit), kUnsupportedSolver);
    // The refused init must leave no engine behind.
    EXPECT_EQ(sfemEngine(), nullptr);
}

TEST_F(FemFrameTest, InitKeepsRecordsOfAnEarlierSessionUntilFree) {
    ASSERT_EQ(femCall(kFemInit), 0);
    SfemEngine* first = sfemEngine();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mesh.state.outputMode, 1);
    EXPECT_EQ(first->mesh.state.elementNodes, 3);
    EXPECT_EQ(first->mesh.state.materials.entries.size(), 1u);
    // A fresh engine has one material entry, so growing the table to three shows whether the
    // second init keeps it or builds a new one.
    first->mesh.state.materials.entries.resize(3);
    first->mesh.state.conductorCount = 4;
    ASSERT_EQ(femCall(kFemInit), 0);
    EXPECT_EQ(sfemEngine(), first);
    EXPECT_EQ(first->mesh.state.materials.entries.size(), 3u);  // kept
    EXPECT_EQ(first->mesh.state.conductorCount, 0);             // cleared per session
    ASSERT_EQ(femCall(kFemFree), 0);
    EXPECT_EQ(sfemEngine(), nullptr);
    EXPECT_EQ(femCall(kFemSolve), -1);  // no engine
}

TEST_F(FemFrameTest, SecondOrderEnginesLeaveTheProcessMeshingOnly) {
    // Six nodes per element makes the next init pick variant 1, while the new engine itself still
    // starts with three-node elements.
    femSetElementNodes(6);
    ASSERT_EQ(femCall(kFemInit), 0);
    EXPECT_EQ(femVariant(), 1);
    EXPECT_EQ(sfemEngine()->mesh.state.elementNodes, 3);
    ASSERT_EQ(femCall(kFemFree), 0);
    ASSERT_EQ(femCall(kFemInit), 0);
    EXPECT_EQ(femVariant(), 1);  // stays for the process
    // Assemble, boundary and excite do nothing in the mesh-only variant.
    SfemEngine* e = sfemEngine();
    e->mesh.state.outputMode = 7;  // the full variant would refuse this
    for (int slot : {kFemAssemble, kFemBoundary, kFemExcite}) EXPECT_EQ(femCall(slot), 0) << slot;
    // The matrix was not assembled, so the zero statuses above come from steps that did nothing.
    EXPECT_FALSE(e->system.built);
}

namespace {

// A file that cannot be opened yields an empty string, so the checks on its content fail rather
// than throw.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(FemFrameTest, EngineTwoPreprocessesAGeoFileAndWritesItsMeshForVtk) {
    ScratchDir dir;
    std::filesystem::copy_file(EFEM_TEST_DATA "/two_conductors.geo", dir.file("case.GEO"));
    ModelSettings settings{};
    SessionRoot root{};
    root.settings = &settings;
    gSessionRoot = &root;
    gFemEngine = 2;
    ASSERT_EQ(femCall(kFemInit), 0);
    ASSERT_NE(sfemEngine(), nullptr);
    // Init publishes the engine's mesh state in the session root, and free must take that pointer
    // back to null.
    EXPECT_EQ(root.femState, &sfemEngine()->mesh.state);
    EXPECT_EQ(sfemEngine()->mesh.link.maxArea, 1e20);

    // Only a ".geo" name (any case) is a geometry of this engine.
    std::snprintf(settings.geomFile, sizeof settings.geomFile, "%s", dir.file("case.txt").c_str());
    EXPECT_EQ(femCall(kFemGeometry), -2400);
    std::snprintf(settings.geomFile, sizeof settings.geomFile, "%s", dir.file("case.GEO").c_str());
    // Capturing keeps the preprocessing output out of the test log; the text itself is not
    // checked.
    testing::internal::CaptureStdout();
    const int status = femCall(kFemGeometry);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    const FemLink& link = sfemEngine()->mesh.link;
    EXPECT_EQ(link.geometryFile, dir.file("case.GEO"));
    EXPECT_EQ(link.meshBase, dir.file("case"));
    EXPECT_EQ(link.simFile, dir.file("case.sim"));
    EXPECT_GT(link.unit, 0.0);
    EXPECT_EQ(femCall(kFemMesh), 0);  // nothing to mesh: the chain has done it

    // One call writes both the prism_mesh file and the vtk file. The node count that opens the
    // first must reappear in the POINTS and POINT_DATA headers of the second.
    ASSERT_EQ(femCall(kFemWriteMesh), 0);
    std::istringstream mesh(fileText(dir.file("case.prism_mesh")));
    int nodes = 0;
    mesh >> nodes;
    ASSERT_GT(nodes, 3);
    const std::string vtk = fileText(dir.file("case.vtk"));
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(vtk.rfind("# vtk DataFile Version 1.0\nORLA Version 3.0 2D ", 0), 0u) << vtk;
    EXPECT_NE(vtk.find("ASCII\n\nDATASET UNSTRUCTURED_GRID\n\nPOINTS " + std::to_string(nodes) +
                       " float\n"),
              std::string::npos);
    EXPECT_NE(vtk.find("\nPOINT_DATA " + std::to_string(nodes) +
                       "\nSCALARS current float 1\nLOOKUP_TABLE DEFAULT\n"),
              std::string::npos);
    EXPECT_NE(vtk.find("\nVECTORS E_fields float\n"), std::string::npos);

    ASSERT_EQ(femCall(kFemFree), 0);
    EXPECT_EQ(sfemEngine(), nullptr);
    EXPECT_EQ(root.femState, nullptr);
    gSessionRoot = nullptr;
}

TEST_F(FemFrameTest, MeshToVtkNamesTheFileItCannotUse) {
    ScratchDir dir;
    testing::internal::CaptureStdout();
    EXPECT_EQ(mesh2vtk(dir.file("none.prism_mesh"), dir.file("none.vtk")), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: Cannot open " + dir.file("none.prism_mesh") + " in mesh2vtk\n");
    // The file holds a count and no points. As 2000000000 exceeds the limit of 67108863, the count
    // alone must cause the refusal, before storage for the points is requested.
    std::ofstream(dir.file("huge.prism_mesh")) << "2000000000\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(mesh2vtk(dir.file("huge.prism_mesh"), dir.file("huge.vtk")), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: Cannot allocate memory in mesh2vtk: 2000000000 points, at most 67108863\n");
}
