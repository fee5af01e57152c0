#include "ChildProcess.h"
#include "FamilyOps.h"
#include "LayerConductivity.h"
#include "OrlaHelpers.h"

#include <gtest/gtest.h>

#include <limits>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The message, then the size asked for and what the run could take.
TEST(OutOfMemoryTest, PrintsTheMessageAndEndsTheProcess) {
    struct Case {
        const char* name;
        void (*allocate)();
    };
    const Case cases[] = {
        {"calloc", [] { checkedCalloc(SIZE_MAX / 2, 16); }},
        {"realloc", [] { checkedRealloc(nullptr, SIZE_MAX - 64); }},
    };
    for (const Case& c : cases) {
        const ChildResult r = runInChild(c.allocate);
        EXPECT_EQ(r.signal, SIGABRT) << c.name;
        EXPECT_EQ(r.out.rfind("Out of memory!\n\nabout ", 0), 0u) << c.name << ": " << r.out;
        EXPECT_NE(r.out.find(" GB needed, but this run can take only "), std::string::npos)
            << c.name << ": " << r.out;
    }
}

TEST(ReadLineTrimmedTest, TrimsTrailingBlanksAndPutsOneNewlineBack) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/lines", "abc  \r\nx\n\nlonger line\t\n");
    FILE* f = std::fopen((dir + "/lines").c_str(), "r");
    char buf[256];
    ASSERT_NE(readLineTrimmed(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "abc\n");
    ASSERT_NE(readLineTrimmed(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "x\n");
    ASSERT_NE(readLineTrimmed(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "\n");
    ASSERT_NE(readLineTrimmed(buf, 6, f), nullptr);  // at most 4 characters
    EXPECT_STREQ(buf, "long\n");
    std::fclose(f);
}

TEST(PathBaseNameTest, KeepsTheNameUpToItsFirstDot) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"a.b", "a"}, Case{"x\\y", "y"}, Case{"dir/a.b.c", "a"},
                          Case{".hidden", ".hidden"}, Case{"/abs", "/abs"}}) {
        char buf[64];
        std::strcpy(buf, c.in);
        pathBaseName(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST(GcHelpersTest, LadderDividesDownToNineMegahertz) {
    struct Case {
        double top;
        int divider;
        std::vector<double> points;
    };
    const Case cases[] = {
        {1e9, 10, {1, 1e7, 1e8, 1e9}},
        {5e6, 10, {1}},
        {4e9, 2, {1, 1.5625e7, 3.125e7, 6.25e7, 1.25e8, 2.5e8, 5e8, 1e9, 2e9, 4e9}}};
    for (const Case& c : cases) {
        GcFrequencyLadder* ladder = gcFrequencyLadder(c.top, 2, c.divider);
        ASSERT_NE(ladder, nullptr);
        ASSERT_EQ(ladder->count, static_cast<int>(c.points.size()));
        for (int k = 0; k < ladder->count; ++k) {
            EXPECT_DOUBLE_EQ(ladder->points[k], c.points[k]);
            EXPECT_EQ(ladder->matrices[k]->rows, 2);
        }
        gcFrequencyLadderFree(ladder);
    }
    EXPECT_EQ(gcFrequencyLadder(1e9, 2, 1), nullptr);
    // An infinite top frequency would divide forever.
    EXPECT_EQ(gcFrequencyLadder(std::numeric_limits<double>::infinity(), 2, 10), nullptr);
}

TEST(GcHelpersTest, ContainerTakesNineRecordsAndRefusesTheTenth) {
    orlaGCDataContainer c{};
    for (int i = 0; i < 9; ++i) ASSERT_NE(gcModelVectorAppend(&c, nullptr), nullptr);
    EXPECT_EQ(c.count, 9);
    EXPECT_EQ(c.items[8].M2, 16.0);
    EXPECT_EQ(c.items[8].SRFREQ, -2.0);
    EXPECT_EQ(c.items[8].VER, 1);
    EXPECT_EQ(gcModelVectorAppend(&c, nullptr), nullptr);
    EXPECT_EQ(c.count, 9);
    gcModelVectorFree(&c);
    EXPECT_EQ(c.count, 0);
}

TEST(GcHelpersTest, FirstGigahertzPointAndSurfaceCoefficient) {
    const double f[] = {1e6, 999999999.99, 2e9};
    EXPECT_EQ(gcFirstHighFrequency(3, f), 1);
    EXPECT_EQ(gcFirstHighFrequency(1, f), -1);
    EXPECT_DOUBLE_EQ(rsCoefficient(5.0, 1.0, 4.0, 1), 2.0);  // (5 - 1) / sqrt(4)
    EXPECT_DOUBLE_EQ(rsCoefficient(5.0, 1.0, 4.0, 0), 2.5);
}

TEST(ConductorOrderTest, ComparatorSortsByLeftEdge) {
    ConductorRecord c[3]{};
    c[0].originX = 3;
    c[1].originX = 1;
    c[2].originX = 2;
    std::qsort(c, 3, sizeof(ConductorRecord), compareConductorX);
    EXPECT_EQ(c[0].originX, 1);
    EXPECT_EQ(c[2].originX, 3);
    // Strict: equal positions compare equal, and swapping the arguments flips the sign.
    EXPECT_EQ(compareConductorX(&c[0], &c[0]), 0);
    EXPECT_EQ(compareConductorX(&c[0], &c[1]), -1);
    EXPECT_EQ(compareConductorX(&c[1], &c[0]), 1);
}

TEST(RlgcResultTest, HoldsFourZeroedSquareMatrices) {
    RlgcResult* r = nullptr;
    ASSERT_EQ(allocRlgcResult(3, &r), 0);
    EXPECT_EQ(r->count, 3);
    EXPECT_EQ(r->C[2][2], 0.0);
    r->R[1][2] = 4.0;
    freeRlgcResult(r);
}

TEST(RlgcResultTest, SizingKeepsWhatAnEarlierSolveOfTheSameSizeWrote) {
    // The SFEM solve fills C and G only; the INDUCT solve that follows sizes the holder for
    // R and L and must not wipe the capacitance.
    RlgcResult h{};
    allocSquareMatrix(2, &h.C);
    allocSquareMatrix(2, &h.G);
    h.count = 2;
    h.C[1][0] = -0.25;
    h.G[1][1] = 3e-13;
    double** c = h.C;
    ensureResultHolder(&h, 2);
    EXPECT_EQ(h.C, c);
    EXPECT_EQ(h.C[1][0], -0.25);
    EXPECT_EQ(h.G[1][1], 3e-13);
    ASSERT_NE(h.R, nullptr);
    ASSERT_NE(h.L, nullptr);
    EXPECT_EQ(h.L[1][1], 0.0);
    // Another size starts over with four zeroed matrices.
    ensureResultHolder(&h, 3);
    EXPECT_EQ(h.count, 3);
    EXPECT_EQ(h.C[2][2], 0.0);
    EXPECT_EQ(h.C[1][0], 0.0);
    EXPECT_EQ(h.R[2][0], 0.0);
    freeRlgcMatrices(&h);
}

}  // namespace

TEST(LayerConductivityTest, ScatteringAndTemperatureFollowTheCoefficients) {
    // tc 1, dlr 0.2, dlc 0.1, cbs 0, mfp 1, rhob 0.02, rt 1, a0 1, a1 1, p 0.5, tb 0, te 0.004,
    // sld 0; box 0..2.2 um, no shrink, 50 C:
    // w = (2.2 - 0.1) - 0.1 = 2.0; u = 2.1; rho = (0.5 / 2.1 + 1) x 0.02 = 0.0247619...;
    // k = 25 x 0.004 + 1 = 1.1; sigma = 1e6 / (1.1 x rho x 1).
    const LayerCoefficients k{1, 0.2, 0.1, 0, 1, 0.02, 1, 1, 1, 0.5, 0, 0.004, 0};
    const double rho = (0.5 / 2.1 + 1) * 0.02;
    EXPECT_NEAR(layerEffectiveConductivity(k, 1.0, 0, 2.2, 50, false), 1e6 / (1.1 * rho), 1e-6);
    // FDEV: 1e6 / ((w + dlc) / (w + dlr) x rho x tc x k).
    EXPECT_NEAR(layerEffectiveConductivity(k, 1.0, 0, 2.2, 50, true), 1e6 / (2.1 / 2.2 * rho * 1.1),
                1e-6);
    // At 25 C the temperature factor is 1.
    EXPECT_NEAR(layerEffectiveConductivity(k, 1.0, 0, 2.2, 25, false), 1e6 / rho, 1e-6);
}

TEST(FemAreaTest, ZeroEndFrequencyBecomesOneHertz) {
    double freqEnd = 0;
    EXPECT_DOUBLE_EQ(femMaxElementArea(&freqEnd, 2.0, 1e-3), 3e8 * 2.0 / 1e-3);
    EXPECT_EQ(freqEnd, 1.0);
    freqEnd = 1e9;
    EXPECT_DOUBLE_EQ(femMaxElementArea(&freqEnd, 1.0, 1e-6), 0.3 / 1e-6);
    EXPECT_EQ(femMaxElementArea(&freqEnd, 1.0, 0), 0.0);
}
