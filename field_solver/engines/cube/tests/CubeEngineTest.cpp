#include "CubeEngine.h"
#include "CubeFixtures.h"
#include "OrlaHelpers.h"
#include "OutputDispatch.h"
#include "SessionRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

SessionPtr stripOverBackPlane(int loopMode) {
    SessionPtr s = makeCubeSession(loopMode);
    sessionSetParameter(s.get(), 1, 13);  // back plane 5 um
    addDielectric(s.get(), -40, 50, 5, 25, 4.0);
    addConductor(s.get(), 0, 10, 20, 21, 1);
    sessionGroupTerminals(s.get());
    return s;
}

TEST(CubeEngine, StripOverPlaneGivesNeutralSymmetricMatrix) {
    SessionPtr s = stripOverBackPlane(0);
    ASSERT_EQ(runCubeSolver(s.get()), 0) << s->message;
    const auto m = sessionMatrix(s.get());
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0][0] + m[0][1], 0.0);
    EXPECT_EQ(m[0][1], m[1][0]);
    EXPECT_LT(m[0][1], 0.0);
    EXPECT_GT(m[1][1], 0.0);
    // Session scale 1e6 um and unit 1e-6: per metre. A 10 um strip 15 um over the plane in
    // eps 4: between the parallel-plate 23.6 pF/m and several times that with fringing.
    EXPECT_GT(m[1][1], 4 * 8.854e-12 * 10 / 15);
    EXPECT_LT(m[1][1], 10 * 4 * 8.854e-12 * 10 / 15);
}

TEST(CubeEngine, LoopModeDropsTheGroundRowAndScalesByLength) {
    SessionPtr partial = stripOverBackPlane(0);
    ASSERT_EQ(runCubeSolver(partial.get()), 0);
    SessionPtr loop = stripOverBackPlane(1);
    sessionSetParameter(loop.get(), 0.5e6, 4);  // half a metre
    ASSERT_EQ(runCubeSolver(loop.get()), 0) << loop->message;
    ASSERT_EQ(loop->resultSize, 1);
    // Loop mode also widens the dielectric, so only the order of magnitude is shared.
    const double perMetre = sessionMatrix(loop.get())[0][0] / 0.5;
    EXPECT_NEAR(perMetre, sessionMatrix(partial.get())[1][1], 0.2 * perMetre);
}

TEST(CubeEngine, RunsThroughTheSessionDispatch) {
    SessionPtr s = stripOverBackPlane(1);
    setSessionEngines({runCubeSolver, nullptr, nullptr, nullptr});
    s->solverCode = 6;
    ASSERT_EQ(runSessionSolver(s.get()), 0) << s->message;
    double** c = sessionGetResult(s.get(), 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(sessionResultSize(s.get()), 1);
    EXPECT_GT(c[0][0], 0.0);
    sessionFreeResultArray(s.get(), c, 2);
    setSessionEngines({});
}

TEST(CubeEngine, RefusesInputsItCannotPlace) {
    SessionPtr s = makeCubeSession(0);
    double xs[] = {0, 1, 1}, zs[] = {0, 0, 1};
    const SessionPolygon triangle{3, xs, zs};
    sessionAddInput(s.get(), &triangle, 1, 0, nullptr);
    EXPECT_EQ(runCubeSolver(s.get()), -1);
    EXPECT_STREQ(s->message, "-E- Input Data type not supported");
}

TEST(CubeEngine, ConductorBelowThePlaneIsRefused) {
    for (int plane : {11, 13}) {  // substrate, back plane
        SessionPtr s = makeCubeSession(1);
        sessionSetParameter(s.get(), 1, plane);
        addDielectric(s.get(), -40, 50, 5, 25, 4.0);
        addConductor(s.get(), 0, 10, -2, 1, 1);
        sessionGroupTerminals(s.get());
        EXPECT_EQ(runCubeSolver(s.get()), -1);
        EXPECT_STREQ(s->message, "-E- Conductor below back plane or substrate level");
    }
}

TEST(CubeEngine, PartialModeWithoutPlanesGivesTheLoopModePairCapacitance) {
    // A signal and a return strip on a stack taller than they are wide, no plane. Partial mode
    // once kept no margin (a window of zero width, or of the strips' own height: 15 % of the
    // loop value); it now leaves the same room as loop mode, and the pair capacitance (the
    // return is conductor 0) agrees with loop mode's single entry.
    double pair[2] = {0, 0};
    for (int loop : {0, 1}) {
        SessionPtr s = makeCubeSession(loop);
        // Wider than either window, so that both modes see the same dielectric.
        addDielectric(s.get(), -1000, 1000, 0, 50, 4.0);
        addConductor(s.get(), 0, 1, 10, 11, 0);
        addConductor(s.get(), 2, 3, 10, 11, 1);
        sessionGroupTerminals(s.get());
        ASSERT_EQ(runCubeSolver(s.get()), 0) << s->message;
        const auto m = sessionMatrix(s.get());
        ASSERT_EQ(m.size(), loop ? 1u : 2u);
        pair[loop] = loop ? m[0][0] : -m[0][1];
    }
    EXPECT_GT(pair[0], 0);
    EXPECT_NEAR(pair[0], pair[1], 0.02 * pair[1]);
}

TEST(CubeEngine, ConductorWithoutGroupIsWarnedAboutAndTreatedAsAir) {
    SessionPtr s = stripOverBackPlane(0);
    addLooseConductor(s.get(), 20, 30, 20, 21);
    sessionGroupTerminals(s.get());
    ASSERT_EQ(runCubeSolver(s.get()), 0);
    EXPECT_EQ(s->lastCode, -2);
    EXPECT_STREQ(s->message,
                 "-W- 1 conductor(s) belong to no terminal group and are treated as air");
    EXPECT_EQ(s->resultSize, 2);  // ground and the strip only
}

TEST(CubeEngine, TwoSignalsWithAReturnGiveAThreeByThreeMatrix) {
    SessionPtr s = makeCubeSession(0);
    sessionSetParameter(s.get(), 1, 13);
    addDielectric(s.get(), -40, 70, 5, 25, 4.0);
    addConductor(s.get(), -30, 60, 1, 2, 0);  // return conductor: group 0 is ground
    addConductor(s.get(), 0, 10, 20, 21, 1);
    addConductor(s.get(), 20, 30, 20, 21, 2);
    sessionGroupTerminals(s.get());
    ASSERT_EQ(runCubeSolver(s.get()), 0) << s->message;
    const auto m = sessionMatrix(s.get());
    ASSERT_EQ(m.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(m[i][i], 0.0);
        double row = 0;
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(m[i][j], m[j][i]);
            if (j != i) {
                EXPECT_LT(m[i][j], 0.0);
            }
            row += m[i][j];
        }
        // The window lets no flux out: every excitation leaves the section neutral.
        EXPECT_NEAR(row, 0.0, (i == 0 ? 1e-12 : 0.02) * m[i][i]);
    }
    // The signals are mirror images about x = 15: equal self terms.
    EXPECT_NEAR(m[1][1], m[2][2], 0.02 * m[1][1]);
}

TEST(CubeEngine, MissingBoxFileFailsWithoutMessage) {
    SessionPtr s = makeCubeSession(1);
    std::snprintf(s->name, sizeof s->name, "%s", "/nonexistent-dir/ses");
    sessionSetParameter(s.get(), 1, 14);
    EXPECT_EQ(runCubeSolver(s.get()), -1);
    EXPECT_STREQ(s->message, "");
    removeTemporaryFiles();  // the run's temporary folder the look-up made
}

TEST(CubeEngine, BoxFileNameIsBuiltWithoutLengthLimit) {
    EXPECT_EQ(cubeBoxFileName("ses", false), "ses.rlgrp");
    EXPECT_EQ(cubeBoxFileName("ses", true), "ses_dlc.rlgrp");
    const std::string longName(3000, 'a');
    EXPECT_EQ(cubeBoxFileName(longName.c_str(), true), longName + "_dlc.rlgrp");
}

TEST(CubeEngineDeathTest, OutOfMemoryEndsWithStatusOneOnStandardError) {
    EXPECT_EXIT(xmalloc(SIZE_MAX / 2), ::testing::ExitedWithCode(1), "Out of memory!");
}

}  // namespace

namespace {

TEST(CubeEngine, ConductorWithoutChargeIsReportedNotANanMatrix) {
    // Conductor 1 sits inside ground: no dielectric touches it, its charges are all
    // zero and the change of the passes is 0/0.
    SessionPtr s = makeCubeSession(0);
    sessionSetParameter(s.get(), 1, 13);
    addDielectric(s.get(), -40, 50, 5, 25, 4.0);
    // A ground frame around conductor 1.
    addConductor(s.get(), 0, 10, 2, 12, 0);
    addConductor(s.get(), 20, 30, 2, 12, 0);
    addConductor(s.get(), 10, 20, 2, 5, 0);
    addConductor(s.get(), 10, 20, 8, 12, 0);
    addConductor(s.get(), 10, 20, 5, 8, 1);
    sessionGroupTerminals(s.get());
    EXPECT_EQ(runCubeSolver(s.get()), -1);
    EXPECT_STREQ(s->message, "-E- CUBE solve produced a non-finite value");
    EXPECT_EQ(s->result, nullptr);
}

}  // namespace
