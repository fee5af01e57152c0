// The threads a run starts: from the processors and the CPU time it was given, not from the
// load of the rest of the machine.

#include "ThreadLoad.h"

#include "ChildProcess.h"
#include "engines/mesh/tests/EngineTestFiles.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(ThreadLoadTest, QuotaGrantsItsProcessorsRoundedUp) {
    struct Case {
        double quota, period;
        int processors;
    } cases[] = {
        {400000, 100000, 4},  // four processors' time
        {150000, 100000, 2},  // one and a half: the half needs a thread of its own
        {50000, 100000, 1},   // less than one still runs one thread
        {100000, 100000, 1},  //
        {-1, 100000, -1},     // v1's "no quota"
        {0, 100000, -1},      //
        {200000, 0, -1},      // no period read
    };
    for (const Case& c : cases)
        EXPECT_EQ(cpuQuotaProcessors(c.quota, c.period), c.processors) << c.quota << "/" << c.period;
}

// Control-group folders as the kernel lays them out, under a scratch root.
class ThreadLoadCgroupTest : public ::testing::Test {
protected:
    std::string root = makeTempDir();
    void file(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
        writeFile(root + path, text);
    }
};

TEST_F(ThreadLoadCgroupTest, TightestQuotaOfEveryV2LevelCounts) {
    file("/cpu.max", "max 100000\n");
    file("/box/cpu.max", "300000 100000\n");  // the parent grants three
    file("/box/job/cpu.max", "max 100000\n");
    EXPECT_EQ(cgroupCpuProcessors("0::/box/job\n", root), 3);
    file("/box/job/cpu.max", "120000 100000\n");  // its own grants two
    EXPECT_EQ(cgroupCpuProcessors("0::/box/job\n", root), 2);
    // No level with a quota, and a group whose files cannot be read.
    file("/box/cpu.max", "max 100000\n");
    file("/box/job/cpu.max", "max 100000\n");
    EXPECT_LT(cgroupCpuProcessors("0::/box/job\n", root), 0);
    EXPECT_LT(cgroupCpuProcessors("0::/elsewhere\n", makeTempDir()), 0);
}

TEST_F(ThreadLoadCgroupTest, V1QuotaIsReadUnderTheCpuController) {
    file("/cpu/ci/cpu.cfs_quota_us", "250000\n");
    file("/cpu/ci/cpu.cfs_period_us", "100000\n");
    file("/cpu/cpu.cfs_quota_us", "-1\n");
    file("/cpu/cpu.cfs_period_us", "100000\n");
    // The controller shares its line with others; the memory line is no CPU quota.
    EXPECT_EQ(cgroupCpuProcessors("5:memory:/ci\n3:cpu,cpuacct:/ci\n1:name=systemd:/\n", root), 3);
    EXPECT_LT(cgroupCpuProcessors("5:memory:/ci\n", root), 0);
    file("/cpu/ci/cpu.cfs_quota_us", "-1\n");
    EXPECT_LT(cgroupCpuProcessors("3:cpu,cpuacct:/ci\n", root), 0);
}

TEST(ThreadLoadTest, OmpNumThreadsGivesItsFirstCount) {
    EXPECT_EQ(ompNumThreadsValue("4"), 4);
    EXPECT_EQ(ompNumThreadsValue("4,2"), 4);  // nested levels: the outer one
    EXPECT_EQ(ompNumThreadsValue(" 3"), 3);
    EXPECT_LT(ompNumThreadsValue(nullptr), 0);
    EXPECT_LT(ompNumThreadsValue(""), 0);
    EXPECT_LT(ompNumThreadsValue("0"), 0);
    EXPECT_LT(ompNumThreadsValue("many"), 0);
}

TEST(ThreadLoadTest, ThreadsAreTheSmallestOfWhatTheRunWasGiven) {
    struct Case {
        int affinity, quota, requested, threads;
    } cases[] = {
        {4, -1, -1, 4},   // a mask of four: four, whatever else runs on the machine
        {15, 2, -1, 2},   // the quota grants two
        {15, 2, 8, 2},    //
        {4, -1, 8, 4},    // asking for more than the mask gives the mask
        {15, 6, 3, 3},    // asked for fewer
        {1, -1, -1, 1},   //
        {0, -1, -1, 1},   // at least the main thread
    };
    for (const Case& c : cases)
        EXPECT_EQ(orlaThreadsFor(c.affinity, c.quota, c.requested), c.threads)
            << c.affinity << " " << c.quota << " " << c.requested;
}

TEST(ThreadLoadTest, AFactorisationTakesAThreadPerQuarterThousandRows) {
    struct Case {
        int rows, threads, math;
    } cases[] = {
        {0, 8, 1},       // at least one
        {249, 8, 1},     //
        {527, 15, 2},    // a surface system of a strip over a plane with two blocks
        {1000, 15, 4},   //
        {3000, 15, 12},  //
        {3000, 4, 4},    // never more than the run has
        {100000, 15, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orlaMathThreadsForRows(c.rows, c.threads), c.math) << c.rows << " " << c.threads;
}

// This thread's own mask decides, as taskset's does for a program.
TEST(ThreadLoadTest, ThisProcessFollowsItsAffinityMaskAndOmpNumThreads) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) allowed.push_back(cpu);
    ScopedEnv unset("OMP_NUM_THREADS", nullptr);
    const int all = orlaRunThreads();
    EXPECT_GE(all, 1);
    EXPECT_LE(all, static_cast<int>(allowed.size()));
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(allowed.front(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(orlaRunThreads(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    {
        ScopedEnv asked("OMP_NUM_THREADS", "1");
        EXPECT_EQ(orlaRunThreads(), 1);
    }
    EXPECT_EQ(orlaRunThreads(), all);
}

TEST(ThreadLoadTest, WaitingThreadsSleepUnlessTheUserSaidOtherwise) {
    auto settings = [](std::vector<const char*> env) {
        env.push_back(nullptr);
        const char* out[2] = {};
        const int count = orlaSleepingWaitSettings(const_cast<char**>(env.data()), out);
        return std::vector<std::string>(out, out + count);
    };
    const std::vector<std::string> both{"OMP_WAIT_POLICY=passive", "OPENBLAS_THREAD_TIMEOUT=4"};
    EXPECT_EQ(settings({"PATH=/bin", "OMP_NUM_THREADS=4"}), both);
    // What the user set stays as it is; a longer name is another variable.
    EXPECT_EQ(settings({"OMP_WAIT_POLICY=active"}),
              std::vector<std::string>{"OPENBLAS_THREAD_TIMEOUT=4"});
    EXPECT_EQ(settings({"GOTO_THREAD_TIMEOUT=20", "OMP_WAIT_POLICY_X=1"}),
              std::vector<std::string>{"OMP_WAIT_POLICY=passive"});
    EXPECT_TRUE(settings({"OPENBLAS_THREAD_TIMEOUT=10", "OMP_WAIT_POLICY=passive"}).empty());
    EXPECT_EQ(settings({}), both);
}

}  // namespace
