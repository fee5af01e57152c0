// The threads a run starts against the machine's other runnable work.

#include "ThreadLoad.h"

#include <gtest/gtest.h>

namespace {

// The idle processors of those the run may use, at least 1 and never more than wanted.
TEST(ThreadLoadTest, ThreadsAreTheIdleProcessorsTheRunMayUse) {
    struct Case {
        int wanted, usable, online, others, threads;
    } cases[] = {
        {13, 13, 15, 0, 13},   // an idle machine: every processor the run may use
        {16, 13, 15, 0, 13},   // never more than it may use
        {4, 13, 15, 0, 4},     // nor more than wanted
        {13, 13, 15, 5, 10},   // five busy elsewhere
        {13, 13, 15, 14, 1},   // one idle
        {13, 13, 15, 15, 1},   // none idle: the main thread alone
        {13, 13, 15, 140, 1},  // loaded ten times over
        {13, 2, 15, 3, 2},     // two allowed, both may be idle
        {0, 13, 15, 0, 1},     // at least the main thread
        {13, 13, 15, -2, 13},  // a count below 0 is no work
    };
    for (const Case& c : cases)
        EXPECT_EQ(orlaThreadsForLoad(c.wanted, c.usable, c.online, c.others), c.threads)
            << c.wanted << " " << c.usable << " " << c.online << " " << c.others;
}

TEST(ThreadLoadTest, RunningTasksAreReadFromTheirLine) {
    const std::string stat =
        "cpu  10 0 10 100 0 0 0 0 0 0\ncpu0 5 0 5 50 0 0 0 0 0 0\nctxt 123\n"
        "processes 4567\nprocs_running 37\nprocs_blocked 2\n";
    EXPECT_EQ(procStatRunningTasks(stat), 37);
    EXPECT_EQ(procStatRunningTasks("procs_running 3\n"), 3);  // the first line
    // procs_blocked is another line, and a missing line gives no count.
    EXPECT_EQ(procStatRunningTasks("procs_blocked 2\n"), -1);
    EXPECT_EQ(procStatRunningTasks("cpu 1 2 3\nxprocs_running 9\n"), -1);
    EXPECT_EQ(procStatRunningTasks(""), -1);
}

// On this machine the count is within what the run may use, whatever the load.
TEST(ThreadLoadTest, ThisProcessGetsAtLeastOneAndAtMostWanted) {
    for (int wanted : {1, 3, 64}) {
        const int threads = orlaThreadsWithinLoad(wanted);
        EXPECT_GE(threads, 1);
        EXPECT_LE(threads, wanted);
    }
}

}  // namespace
