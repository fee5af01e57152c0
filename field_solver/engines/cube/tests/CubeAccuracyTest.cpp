#include "CubeEngine.h"
#include "CubeFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

double runLoop(orlaSession* s) {
    sessionGroupTerminals(s);
    EXPECT_EQ(runCubeSolver(s), 0) << s->message;
    return s->resultSize > 0 ? s->result[0] : NAN;
}

TEST(CubeAccuracy, Explore) {
    for (double res : {0.1, 0.01}) {
        CubeSettings st;
        st.gridResol = res;
        auto t0 = std::chrono::steady_clock::now();
        SessionPtr m = makeMicrostrip(50, 0.05, 100, 4.2, st);
        const double c = runLoop(m.get());
        const double ref = hammerstadJensenC(50, 100, 4.2);
        auto t1 = std::chrono::steady_clock::now();
        std::printf("microstrip res %g C %.6e ref %.6e err %.3f%% %.2fs\n", res, c, ref, 100 * (c / ref - 1),
                    std::chrono::duration<double>(t1 - t0).count());
    }
    for (int rows : {8, 16, 32}) {
        CubeSettings st;
        auto t0 = std::chrono::steady_clock::now();
        SessionPtr s = makeRoundCoax(1.0, 2.3, rows, 2.0, 0, st);
        sessionGroupTerminals(s.get());
        EXPECT_EQ(runCubeSolver(s.get()), 0) << s->message;
        const auto m = sessionMatrix(s.get());
        const double ref = 2 * M_PI * 8.854e-12 * 2.0 / std::log(2.3);
        auto t1 = std::chrono::steady_clock::now();
        std::printf("coax rows %d C11 %.6e ref %.6e err %.3f%% %.2fs\n", rows, m[1][1], ref, 100 * (m[1][1] / ref - 1),
                    std::chrono::duration<double>(t1 - t0).count());
    }
}

}  // namespace
