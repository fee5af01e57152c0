// Engine and variant tables, init and free of the FEM engine of the process.
#include "FamilyOps.h"
#include "SfemFixture.h"

namespace {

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
    EXPECT_EQ(femEngineOp(2, kFemAssemble), nullptr);
    EXPECT_NE(femEngineOp(2, kFemWriteMesh), nullptr);
    EXPECT_EQ(femEngineOp(4, 0), nullptr);
    EXPECT_EQ(femEngineOp(0, kFemSlotCount), nullptr);
    for (int slot = 0; slot < 6; ++slot) EXPECT_NE(sfemVariantOp(1, slot), nullptr);
    EXPECT_EQ(sfemVariantOp(2, 0), nullptr);
    // The EFEM row is empty: its first call is refused, not made.
    gFemEngine = 3;
    EXPECT_EQ(femCall(kFemInit), kUnsupportedSolver);
    EXPECT_EQ(sfemEngine(), nullptr);
}

TEST_F(FemFrameTest, InitKeepsRecordsOfAnEarlierSessionUntilFree) {
    ASSERT_EQ(femCall(kFemInit), 0);
    SfemEngine* first = sfemEngine();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mesh.state.outputMode, 1);
    EXPECT_EQ(first->mesh.state.elementNodes, 3);
    EXPECT_EQ(first->mesh.state.materials.entries.size(), 1u);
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
    EXPECT_FALSE(e->system.built);
}
