// The two entry operations: units of the results, silence at trace level 0, traces and their
// files, the frequency switch and the singular case.
#include "QstFixture.h"
#include "QstSolver.h"
#include "QstTrace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace {

// A signal bar and a return bar side by side in air.
void twoBars(QstRun& run) {
    run.addLayer(1e-3, 1.0);
    // The bars span x from 0 to 0.1 mm and from 0.3 to 0.4 mm, which leaves a gap of 0.2 mm. Group
    // 0 is the return, so one signal group remains.
    run.rectangle(1, 0, 0.4e-3, 0.1e-3, 0.05e-3);
    run.rectangle(0, 0.3e-3, 0.4e-3, 0.1e-3, 0.05e-3);
}

TEST(QstFlowTest, NothingIsWrittenAtTraceLevelZero) {
    QstRun run;
    twoBars(run);
    ScopedEnv quiet("ORLA_QST_DEBUG", nullptr);
    RlgcHolder low, high, surface;
    // Capture starts after the setup, so that only output of the two flows counts.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(qstPartialImpedance(low.get(), high.get(), 1e9), 0);
    EXPECT_EQ(qstFillMatrix(surface.get(), 1e9), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(QstFlowTest, VolumeFlowFillsBothHolders) {
    QstRun run;
    twoBars(run);
    RlgcHolder low, high;
    ASSERT_EQ(qstPartialImpedance(low.get(), high.get(), 1e9), 0);
    ASSERT_EQ(low->count, 1);
    ASSERT_EQ(high->count, 1);
    // Each bar stays one filament at 1 Hz: R is the sum of the bars' DC resistances, in ohm/cm.
    const double dc = 1 / (kCopper * 0.1e-3 * 0.05e-3);
    // One bar has 1 / (5.8e7 x 5e-9) = 3.448 ohm/m; signal and return in series give 6.897 ohm/m,
    // and the factor 0.01 turns that into 0.06897 ohm/cm.
    EXPECT_NEAR(low->R[0][0], 2 * dc * 0.01, 1e-12 * dc);
    // At 1 GHz the current crowds to the facing sides; the external L is below the 1 Hz L.
    EXPECT_GT(high->R[0][0], 3 * low->R[0][0]);
    EXPECT_GT(high->L[0][0], 0);
    EXPECT_LT(high->L[0][0], low->L[0][0]);
    EXPECT_GT(low->C[0][0], 0);
    EXPECT_EQ(high->C[0][0], low->C[0][0]);
}

TEST(QstFlowTest, SurfaceFlowGivesASymmetricMatrixAtTheChosenFrequency) {
    QstRun run;
    run.addLayer(1e-3, 1.0);
    run.rectangle(1, 0, 0.4e-3, 0.1e-3, 0.05e-3);
    run.rectangle(2, 0.3e-3, 0.4e-3, 0.1e-3, 0.05e-3);
    // The return reaches from x = -0.1 to 0.5 mm under both signals, with its top 0.15 mm below
    // them.
    run.rectangle(0, -0.1e-3, 0.2e-3, 0.6e-3, 0.05e-3);
    RlgcHolder at1e8, switched;
    ASSERT_EQ(qstFillMatrix(at1e8.get(), 1e8), 0);
    ASSERT_EQ(at1e8->count, 2);
    EXPECT_NEAR(at1e8->R[0][1], at1e8->R[1][0], 1e-12 * at1e8->R[0][0]);
    EXPECT_NEAR(at1e8->L[0][1], at1e8->L[1][0], 1e-12 * at1e8->L[0][0]);
    EXPECT_GT(at1e8->L[0][1], 0);
    // ORLA_QST_FREQ replaces the frequency the caller gives.
    ScopedEnv freq("ORLA_QST_FREQ", "1e8");
    // The variable is set only after the first fill, which therefore used its argument. Here 5e9
    // must be ignored: the skin effect would otherwise change R, and the comparison is exact.
    ASSERT_EQ(qstFillMatrix(switched.get(), 5e9), 0);
    EXPECT_EQ(switched->R[0][0], at1e8->R[0][0]);
    EXPECT_EQ(switched->L[1][1], at1e8->L[1][1]);
}

TEST(QstFlowTest, WithoutAReturnTheInversionFailsAndNothingIsWritten) {
    QstRun run;
    run.addLayer(1e-3, 1.0);
    run.rectangle(1, 0, 0.4e-3, 0.1e-3, 0.05e-3);
    run.rectangle(2, 0.3e-3, 0.4e-3, 0.1e-3, 0.05e-3);
    RlgcHolder low, high, surface;
    // With no conductor in group 0 the group matrix is singular, and the positive code is the
    // solver's pivot number.
    EXPECT_GT(qstPartialImpedance(low.get(), high.get(), 1e9), 0);
    EXPECT_GT(qstFillMatrix(surface.get(), 1e9), 0);
    for (const RlgcHolder* h : {&low, &high, &surface}) EXPECT_EQ((*h)->count, 0);
}

TEST(QstFlowTest, TouchingOutlinesEndTheSurfaceFlowInsteadOfGivingNaN) {
    QstRun run;
    run.addLayer(1e-3, 1.0);
    run.polygon(1, {{0, 0}, {1e-4, 0}, {1e-4, 1e-4}, {0, 1e-4}});
    // Shares the edge x = 1e-4 with the first polygon. Touching rectangles of one group would be
    // joined in surface mode and the contact would vanish, hence polygons.
    run.polygon(1, {{1e-4, 0}, {2e-4, 0}, {2e-4, 1e-4}, {1e-4, 1e-4}});
    run.rectangle(0, 0, 3e-4, 2e-4, 1e-4);
    RlgcHolder surface;
    EXPECT_EQ(qstFillMatrix(surface.get(), 1e9), -2600);
}

TEST(QstFlowTest, TraceFilesLandBesideTheModelFile) {
    QstRun run;
    twoBars(run);
    ScratchDir elsewhere;
    // A file opened by its bare name would land here, which the exists check rules out. Declared
    // after elsewhere, this is destroyed first, so the process leaves the directory before its
    // owner goes.
    ScopedWorkingDir cwd(elsewhere.path());
    ScopedEnv trace("ORLA_QST_DEBUG", "4");
    RlgcHolder surface;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(qstFillMatrix(surface.get(), 1e9), 0);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    for (const char* line :
         {"\nQST> Started filling... ", "QST> Done filling N=", "QST> Done with inversion... ",
          "QST> freq = 1e+09 omega = 6.28319e+09\n", "QST> Returning... "})
        EXPECT_NE(err.find(line), std::string::npos) << line;
    const std::pair<const char*, std::string> files[] = {{"getM.m", "M = [\n"},
                                                         {"getMInv.m", "Minv = [\n"},
                                                         {"getR.m", "R = [\n"},
                                                         {"getZp.m", "Zp = [\n"}};
    for (const auto& [name, head] : files) {
        const std::string text = readText(run.dir.file(name));
        // The 3 is the length of the closing line, so a longer text has content between head and
        // tail.
        ASSERT_GT(text.size(), head.size() + 3) << name;
        EXPECT_EQ(text.substr(0, head.size()), head) << name;
        EXPECT_EQ(text.substr(text.size() - 3), "];\n") << name;
        EXPECT_FALSE(std::filesystem::exists(elsewhere.file(name))) << name;
    }
    // Leaving the scope restores only the variable; the level is reset here so that later tests
    // start from 0.
    qstSetTraceLevel(0);
}

}  // namespace
