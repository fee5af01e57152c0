// A small line stays small: the shipped examples peak well below what the kernel memo alone
// took when it was a fixed 29 MB table grown by doubling (55 MB for a microstrip of a few
// hundred filaments).

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OrlaRunMemoryTest, ShippedExamplesPeakWellBelow64MB) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory is not the program's";
#endif
    for (const char* example : {"microstrip", "stripline", "coupled_microstrip"})
        for (const char* threads : {"1", "4"}) {
            const std::string imp =
                orla_bench::readAll(std::string(ORLA_EXAMPLES_DIR) + "/" + example + ".imp");
            const orla_bench::ChildRun run = orla_bench::runOrlaChild(
                ORLARUN_PATH, imp, {{"OMP_NUM_THREADS", threads}}, 0, 600);
            ASSERT_TRUE(run.ok) << example << ": " << run.err;
            EXPECT_LT(run.peakMb, 45) << example << " on " << threads << " threads";
        }
}

}  // namespace
