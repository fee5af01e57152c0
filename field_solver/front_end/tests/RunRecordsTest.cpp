/*
 * Checks how settings, conductor, dielectric and stack records are merged, copied, cleared and
 * searched. Most tests build small records on the test's own stack, call one function and compare
 * both the return code and the fields left behind. Ownership is a recurring theme: copies must
 * hold arrays of their own, since source and copy are freed separately. Two globals are involved,
 * gSolverFamily for the port table and gSessionRoot for the stack copy, and a test that uses one
 * sets it before the call.
 */
#include "OrlaHelpers.h"
#include "RunRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Starts with a zeroed source and a root that holds the defaults. The destructor frees the port
// arrays of both records, so copySettings must never leave the two sharing one array, or it would
// be freed twice. Sides without a port table hold null, which free accepts.
struct SettingsPair {
    ModelSettings source{};
    ModelSettings root{};
    SettingsPair() { setRootDefaults(&root); }
    ~SettingsPair() {
        for (ModelSettings* m : {&source, &root}) {
            std::free(m->portConductor);
            std::free(m->portNearEnd);
            std::free(m->portFarEnd);
        }
    }
};

// Zero and negative values count as not given. With the root's default of 7, a source of 0 or -2
// leaves the root at 7 and is itself filled with 7, while a source of 3 replaces the 7 in the
// root.
TEST(CopySettingsTest, GivenValuesWinAndMissingOnesAreLearnt) {
    struct Case {
        int sourceValue;
        int rootAfter;
        int sourceAfter;
    };
    for (const Case& c : {Case{0, 7, 7}, Case{3, 3, 3}, Case{-2, 7, 7}}) {
        SettingsPair p;
        p.source.INDUCTMAXREGRID = c.sourceValue;
        ASSERT_EQ(copySettings(&p.source, &p.root), 0);
        EXPECT_EQ(p.root.INDUCTMAXREGRID, c.rootAfter);
        EXPECT_EQ(p.source.INDUCTMAXREGRID, c.sourceAfter);
    }
}

// SKEW and INDUCTPOR are left blank in the source, so they come back from the root's defaults,
// while the solver text travels from source to root.
TEST(CopySettingsTest, TextsMergeBothWaysAndOneWayFieldsOnlyPush) {
    SettingsPair p;
    std::strcpy(p.source.solver, "INDUCT:CUBE");
    p.root.FDFILEREFIMP = 50.0;
    p.source.FDFILEREFIMP = 0;  // not given: the root keeps 50 and the source stays 0
    p.source.ZERONEGATIVERES = 1;
    copySettings(&p.source, &p.root);
    EXPECT_STREQ(p.root.solver, "INDUCT:CUBE");
    EXPECT_STREQ(p.source.SKEW, "tttt");
    EXPECT_STREQ(p.source.INDUCTPOR, "OFF");
    EXPECT_EQ(p.root.FDFILEREFIMP, 50.0);
    EXPECT_EQ(p.source.FDFILEREFIMP, 0.0);
    EXPECT_EQ(p.root.ZERONEGATIVERES, 1);
}

// Both records end with the same mode. A source mode of 5 is not kept but becomes 0 on both sides,
// whereas a 1 on either side makes both 1.
TEST(CopySettingsTest, ModeIsOneOnlyWhenEitherIsOne) {
    struct Case {
        int source, root, expected;
    };
    for (const Case& c : {Case{5, 0, 0}, Case{1, 0, 1}, Case{0, 1, 1}, Case{0, 0, 0}}) {
        SettingsPair p;
        p.source.mode = c.source;
        p.root.mode = c.root;
        copySettings(&p.source, &p.root);
        EXPECT_EQ(p.source.mode, c.expected);
        EXPECT_EQ(p.root.mode, c.expected);
    }
}

TEST(CopySettingsTest, PortTableIsCopiedIntoTheRootForInduct) {
    gSolverFamily = kFamilyInduct;
    SettingsPair p;
    p.source.portCount = 2;
    p.source.portConductor = static_cast<int32_t*>(checkedCalloc(2, sizeof(int32_t)));
    p.source.portNearEnd = static_cast<double*>(checkedCalloc(2, sizeof(double)));
    p.source.portFarEnd = static_cast<double*>(checkedCalloc(2, sizeof(double)));
    p.source.portConductor[1] = 4;
    p.source.portFarEnd[1] = 1e20;
    copySettings(&p.source, &p.root);
    ASSERT_EQ(p.root.portCount, 2);
    EXPECT_EQ(p.root.portConductor[1], 4);
    EXPECT_EQ(p.root.portFarEnd[1], 1e20);
    // Distinct pointers prove a deep copy, which the destructor of SettingsPair depends on.
    EXPECT_NE(p.root.portConductor, p.source.portConductor);
}

TEST(ConductorRecordTest, PolygonCopyOwnsItsPoints) {
    ConductorRecord source{};
    std::strcpy(source.shape, "POLYGON");
    source.pointCount = 3;
    source.polyX = static_cast<double*>(checkedCalloc(3, sizeof(double)));
    source.polyZ = static_cast<double*>(checkedCalloc(3, sizeof(double)));
    source.polyX[2] = 2.5;
    source.polyZ[1] = -1.0;
    ConductorRecord copy{};
    ASSERT_EQ(conductorCopy(&source, &copy), 0);
    // The source points are freed before the copy is read, so a copy that merely shared the
    // pointers would be reading released memory here.
    std::free(source.polyX);
    std::free(source.polyZ);
    EXPECT_EQ(copy.polyX[2], 2.5);
    EXPECT_EQ(copy.polyZ[1], -1.0);
    std::free(copy.polyX);
    std::free(copy.polyZ);
    EXPECT_EQ(conductorCopy(nullptr, &copy), -1054);
    EXPECT_EQ(conductorCopy(&copy, nullptr), -1054);
}

TEST(ConductorRecordTest, CountCheckFindsGapsAndEmptyLists) {
    ConductorRecord c[3]{};
    ConductorNode n[3]{};
    // Three nodes need the indices 0, 1 and 2. Having 3 in the last place leaves a gap and gives
    // -1058 until it is changed to 2.
    const int indices[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        c[i].index = indices[i];
        n[i].conductor = &c[i];
        n[i].next = i < 2 ? &n[i + 1] : nullptr;
    }
    int count = 0;
    EXPECT_EQ(conductorCountCheck(n, &count), -1058);
    c[2].index = 2;
    EXPECT_EQ(conductorCountCheck(n, &count), 0);
    EXPECT_EQ(count, 3);
    // An empty list is a node without a conductor, not a null pointer, and has its own code,
    // -1070.
    ConductorNode empty{};
    EXPECT_EQ(conductorCountCheck(&empty, &count), -1070);
}

TEST(ConductorRecordTest, InitRecordClearsOnlyItsKind) {
    ConductorRecord c{};
    std::strcpy(c.shape, "POLYGON");
    c.originX = 3;
    c.pointCount = 4;
    initRecord(&c, kRecordConductor);
    EXPECT_STREQ(c.shape, "");
    EXPECT_EQ(c.originX, 0.0);
    EXPECT_EQ(c.pointCount, 4);  // polygon fields are left alone
    ModelSettings m{};
    m.mode = 1;
    m.TEMP = 80;
    // Clearing settings also sets a non-zero default, solvMode 'L', and leaves TEMP at the
    // caller's 80.
    initRecord(&m, kRecordSettings);
    EXPECT_EQ(m.solvMode, 'L');
    EXPECT_EQ(m.mode, 0);
    EXPECT_EQ(m.TEMP, 80.0);
}

TEST(DielectricTableTest, NameLookupIsCaseSensitive) {
    char names[2][kOrlaTextSize] = {"M1", "Oxide"};
    DielectricTable t{};
    t.count = 2;
    t.names = names;
    EXPECT_EQ(findNameIndex(&t, "Oxide"), 1);
    EXPECT_EQ(findNameIndex(&t, "OXIDE"), -1);
    EXPECT_EQ(findNameIndex(&t, "M2"), -1);
}

}  // namespace

namespace {

// A stack with blocks of the given point counts, points numbered from `base`.
struct BlockStack {
    std::vector<std::vector<double>> xs;
    std::vector<DielectricBlock> blocks;
    StackRecord stack{};
    BlockStack(std::initializer_list<int> counts, double base) {
        for (int n : counts) {
            std::vector<double> x(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) x[static_cast<size_t>(k)] = base + k;
            xs.push_back(x);
        }
        // Pointers are taken in a second pass from the vectors held in xs, because the local x of
        // the first loop is gone after each round. Both coordinates of a block share one array.
        for (auto& x : xs) {
            DielectricBlock b{};
            b.pointCount = static_cast<int16_t>(x.size());
            b.epsilon = base;
            b.x = x.data();
            b.z = x.data();
            blocks.push_back(b);
        }
        // The address of blocks is read only after the last push_back, since growth would move the
        // elements.
        stack.blockCount = static_cast<int16_t>(blocks.size());
        stack.blocks = blocks.data();
    }
};

}  // namespace

TEST(CopyStackToRootTest, LargerStackAfterASmallerOneGetsArraysOfItsOwnSize) {
    SessionRoot root{};
    root.stack = static_cast<StackRecord*>(checkedCalloc(1, sizeof(StackRecord)));
    gSessionRoot = &root;
    BlockStack small({2}, 10);
    ASSERT_EQ(copyStackToRoot(&small.stack), 0);
    ASSERT_EQ(root.stack->blockCount, 1);
    // Two blocks, the first with more points than the root's copy had: the root grows.
    BlockStack large({5, 3}, 20);
    ASSERT_EQ(copyStackToRoot(&large.stack), 0);
    ASSERT_EQ(root.stack->blockCount, 2);
    EXPECT_EQ(root.stack->blocks[0].pointCount, 5);
    // Point k of a block holds base + k, so index 4 with base 20 reads 24, a position that the
    // earlier two-point copy had no room for.
    EXPECT_EQ(root.stack->blocks[0].x[4], 24.0);
    EXPECT_EQ(root.stack->blocks[1].z[2], 22.0);
    EXPECT_EQ(root.stack->blocks[1].epsilon, 20.0);
    // And back to one block of one point.
    BlockStack single({1}, 30);
    ASSERT_EQ(copyStackToRoot(&single.stack), 0);
    EXPECT_EQ(root.stack->blockCount, 1);
    EXPECT_EQ(root.stack->blocks[0].x[0], 30.0);
    // The root is a local variable, so the global pointer is cleared before the test returns.
    gSessionRoot = nullptr;
    freeStackRecord(root.stack);
}
