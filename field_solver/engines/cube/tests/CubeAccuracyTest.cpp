#include "CubeEngine.h"
#include "CubeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kEps0 = 8.854e-12;  // F/m, the engine's value

// Coax capacitance per metre: 2 pi eps / ln(b / a).
double coaxC(double a, double b, double eps) {
    return 2 * M_PI * kEps0 * eps / std::log(b / a);
}

std::vector<std::vector<double>> solve(orlaSession* s) {
    sessionGroupTerminals(s);
    EXPECT_EQ(runCubeSolver(s), 0) << s->message;
    return sessionMatrix(s);
}

TEST(CubeAccuracy, RoundCoaxConvergesToTheClosedForm) {
    // Staircase circles: the error falls as the slabs get finer; 48 rows per radius is within
    // 0.6 % of 2 pi eps / ln(b/a), most of which is the staircase's own departure from the
    // circles (16 rows: 1.7 %).
    const double reference = coaxC(1.0, 2.3, 2.0);
    double previous = HUGE_VAL;
    for (int rows : {8, 16, 48}) {
        SessionPtr s = makeRoundCoax(1.0, 2.3, rows, 2.0, 0, CubeSettings{});
        const auto m = solve(s.get());
        ASSERT_EQ(m.size(), 2u);
        const double error = std::fabs(m[1][1] / reference - 1);
        std::printf("round coax, %d rows: C %.6e F/m, error %.3f %%\n", rows, m[1][1], 100 * error);
        EXPECT_LT(error, previous);
        previous = error;
        // Ground row: the outer conductor carries the opposite charge.
        EXPECT_NEAR(m[0][1], -m[1][1], 1e-3 * m[1][1]);
    }
    EXPECT_LT(previous, 0.006);
}

TEST(CubeAccuracy, MicrostripMatchesHammerstadJensenWithDefaultAndTightSettings) {
    // Thin strip (0.05 um on 100 um of eps 4.2) over a back plane in loop mode. W/h = 0.5 is a
    // thick stack (S > t); W/h = 1 is the tie S = t and W/h = 2 a thin stack, whose margins
    // would collapse to the root of the strip's cross-section without the 10 S floor. The
    // default settings stopped at -32 % on such lines when one small change ended the passes
    // and the first panels spanned whole interfaces; now both settings land within the
    // formula's own 0.2 % (Hammerstad and Jensen 1980).
    for (double width : {50.0, 100.0, 200.0}) {
        const double reference = hammerstadJensenC(width, 100, 4.2);
        CubeSettings loose, tight;
        tight.maxRegrid = 16;
        tight.regridFac = 0.2;
        tight.regridThresh = 1e-5;
        double errors[2];
        int k = 0;
        for (const CubeSettings& st : {loose, tight}) {
            SessionPtr s = makeMicrostrip(width, 0.05, 100, 4.2, st);
            const auto m = solve(s.get());
            ASSERT_EQ(m.size(), 1u);
            errors[k] = std::fabs(m[0][0] / reference - 1);
            std::printf("microstrip W/h %.1f, CUBEMAXREGRID %d: C %.6e F/m, error %.3f %%\n",
                        width / 100, st.maxRegrid, m[0][0], 100 * errors[k]);
            ++k;
        }
        EXPECT_LT(errors[0], 0.003) << "W/h " << width / 100;
        EXPECT_LT(errors[1], 0.003) << "W/h " << width / 100;
    }
}

TEST(CubeAccuracy, ConductanceOverCapacitanceIsTheLossTangentInOneDielectric) {
    // The conductance run gives the loss matrix of the same field: with one dielectric holding
    // all of it, tan(delta) times C.
    const double eps = 3.5, tanDelta = 0.02;
    SessionPtr s =
        makeRoundCoax(1.0, 2.3, 8, eps, eps * tanDelta * 2 * M_PI * 1000, CubeSettings{});
    const auto c = solve(s.get());
    s->gMode = 1;
    const auto g = solve(s.get());
    ASSERT_EQ(c.size(), 2u);
    ASSERT_EQ(g.size(), 2u);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            // The ground's loss row comes from neutrality, its charge row from its own flux.
            EXPECT_NEAR(g[i][j] / c[i][j], tanDelta, 1e-6);
}

}  // namespace

namespace {

TEST(CubeAccuracy, LosslessLayerStaysADielectricInAConductanceRun) {
    // Lossy core under a lossless layer: the lossless one must not turn into ground.
    SessionPtr s = makeCubeSession(1);
    sessionSetParameter(s.get(), 1, 13);
    addDielectric(s.get(), -40, 50, 5, 25, 4.0, 4.0 * 0.02 * 2 * M_PI * 1000);
    addDielectric(s.get(), -40, 50, 25, 45, 3.0, 0.0);
    addConductor(s.get(), 0, 10, 20, 21, 1);
    addConductor(s.get(), 20, 30, 30, 31, 2);
    const auto c = solve(s.get());
    s->gMode = 1;
    const auto g = solve(s.get());
    ASSERT_EQ(g.size(), 2u);
    EXPECT_GT(g[0][0], 0.0);
    EXPECT_GT(g[1][1], 0.0);
    // The second strip sits in the lossless layer: far less conductance per capacitance.
    EXPECT_LT(g[1][1] / c[1][1], 0.5 * g[0][0] / c[0][0]);
}

}  // namespace
