// The memory a run may still take: the machine's, its control group's and its address-space
// limit's, whichever is least.

#include "ChildProcess.h"
#include "MemoryBudget.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

void makeDirs(const std::string& path) {
    for (size_t at = 1; at != std::string::npos;) {
        at = path.find('/', at + 1);
        mkdir(path.substr(0, at).c_str(), 0700);
    }
}

void group(const std::string& dir, const std::string& limitFile, const std::string& limit,
           const std::string& usageFile, const std::string& usage, const std::string& stat) {
    makeDirs(dir);
    writeFile(dir + "/" + limitFile, limit + "\n");
    writeFile(dir + "/" + usageFile, usage + "\n");
    writeFile(dir + "/memory.stat", stat);
}

TEST(MemoryBudgetTest, ControlGroupLimitLessUsageWithoutInactiveCache) {
    const std::string root = makeTempDir();
    // v2: the group's own limit is looser than its parent's.
    group(root + "/box/job", "memory.max", "2000000000", "memory.current", "500000000",
          "anon 300000000\ninactive_file 200000000\n");
    group(root + "/box", "memory.max", "1000000000", "memory.current", "700000000",
          "inactive_file 100000000\n");
    EXPECT_DOUBLE_EQ(cgroupAvailableBytes("0::/box/job\n", root), 400e6);
    // "max" is no limit; then the parent decides alone.
    writeFile(root + "/box/job/memory.max", "max\n");
    EXPECT_DOUBLE_EQ(cgroupAvailableBytes("0::/box/job\n", root), 400e6);
    writeFile(root + "/box/memory.max", "max\n");
    EXPECT_LT(cgroupAvailableBytes("0::/box/job\n", root), 0);

    // v1: the memory controller's line, possibly shared with others; the near-2^63 value is
    // no limit.
    group(root + "/memory/ci", "memory.limit_in_bytes", "700000000", "memory.usage_in_bytes",
          "250000000", "cache 90000000\ntotal_inactive_file 50000000\n");
    group(root + "/memory", "memory.limit_in_bytes", "9223372036854771712", "memory.usage_in_bytes",
          "14555045888", "");
    EXPECT_DOUBLE_EQ(
        cgroupAvailableBytes("5:devices:/\n4:cpuacct,memory:/ci\n1:name=systemd:/\n", root), 500e6);
    // No group files at all.
    EXPECT_LT(cgroupAvailableBytes("0::/elsewhere\n", makeTempDir()), 0);
    // Usage above the limit leaves nothing, never a negative room.
    writeFile(root + "/memory/ci/memory.usage_in_bytes", "900000000\n");
    EXPECT_DOUBLE_EQ(cgroupAvailableBytes("4:memory:/ci\n", root), 0);
}

TEST(MemoryBudgetTest, AvailableBytesNeverExceedTheAddressSpaceLimit) {
    // 100 MB above what the test program already holds.
    const ChildResult r = runInChild([] {
        double pages = 0;
        std::sscanf(readFile("/proc/self/statm").c_str(), "%lf", &pages);
        const auto bytes = static_cast<rlim_t>(pages * 4096 + 100e6);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        std::printf("%.0f", orlaAvailableBytes());
    });
    const double available = std::stod(r.out);
    EXPECT_GT(available, 50e6);
    EXPECT_LE(available, 100e6);
}

// Threads of this process, as /proc lists them.
int threadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

// The team of the parallel loops, started before an estimate, is in the room the estimate
// sees: each further thread holds its stack from then on. Without a limit nothing is started.
TEST(MemoryBudgetTest, StartedThreadTeamHoldsItsStacksInTheRoom) {
    // A forked child keeps the stacks of the parent's other threads in the C library's cache,
    // where the team would find them mapped already: threads that take them first leave the
    // team to map stacks of its own, as in a run of its own.
    const int parentThreads = threadCount();
    const ChildResult r = runInChild([parentThreads] {
        for (int k = 1; k < parentThreads; ++k) std::thread([] { pause(); }).detach();
        double pages = 0;
        std::sscanf(readFile("/proc/self/statm").c_str(), "%lf", &pages);
        const auto bytes = static_cast<rlim_t>(pages * 4096 + 400e6);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        // Four whatever the cores: the team is as large as asked.
        omp_set_num_threads(4);
        const int threadsBefore = threadCount();
        const double before = orlaAddressRoomBytes();
        orlaStartThreadTeam();
        std::printf("%.0f %.0f %d %d", before - orlaAddressRoomBytes(), orlaThreadReserveBytes(),
                    threadCount() - threadsBefore, omp_get_max_threads());
    });
    double taken = 0, stack = 0;
    int started = 0, team = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%lf %lf %d %d", &taken, &stack, &started, &team), 4)
        << r.out << r.err;
    EXPECT_EQ(started, team - 1) << "the team's threads but the calling one";
    ASSERT_GT(started, 0);
    EXPECT_GE(taken, started * stack) << r.out;
}

}  // namespace

// Under an address-space limit each further thread costs its stack and any work buffer (the
// threads share one allocator arena), and the threads may take half the room; without a limit
// every thread wanted is kept.
TEST(MemoryBudgetTest, ThreadsFitHalfTheAddressRoom) {
    const double mb = 1024.0 * 1024.0;
    struct Case {
        int wanted;
        double room, stack;
        int threads;
        double buffer = 0;
    } cases[] = {
        {8, -1, 8 * mb, 8},       // no limit
        {8, 0, 8 * mb, 1},        // no room: the main thread only
        {8, 15 * mb, 8 * mb, 1},  // half the room is less than one thread's 8 MB stack
        {8, 16 * mb, 8 * mb, 2},
        {8, 60 * mb, 8 * mb, 4},
        {4, 1000 * mb, 8 * mb, 4},  // never more than wanted
        {8, 200 * mb, 64 * mb, 2},
        {0, 1000 * mb, 8 * mb, 1},
        // The math library's threads also hold a 128 MB work buffer each.
        {8, 1000 * mb, 8 * mb, 4, 128 * mb},
        {8, 271 * mb, 8 * mb, 1, 128 * mb},
        {8, 272 * mb, 8 * mb, 2, 128 * mb},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orlaThreadsForRoom(c.wanted, c.room, c.stack, c.buffer), c.threads)
            << c.wanted << " " << c.room / mb << " MB";
}

// A memory message names what the solve could not get and what the run could take when it
// found out; with nothing noted, what the run can take now.
TEST(MemoryBudgetTest, MemorySizeTextNamesTheNotedShortfall) {
    const std::string now = orlaMemorySizeText();
    EXPECT_EQ(now.rfind("this run can take only ", 0), 0u) << now;
    EXPECT_NE(now.find(" more"), std::string::npos) << now;
    orlaNoteMemoryShortfall(138e6, 95e6);
    EXPECT_EQ(orlaMemorySizeText(), "about 138 MB needed, but this run can take only 95 MB more");
    orlaNoteMemoryShortfall(1.2e9, 40e6);
    EXPECT_EQ(orlaMemorySizeText(), "about 1.2 GB needed, but this run can take only 40 MB more");
    orlaNoteMemoryShortfall(0, 0);
}

namespace {

double addressSpaceMb() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    statm >> pages;
    return pages * 4096 / 1e6;
}

// In a child under an address-space limit: a 30 MB block freed, then a 20 MB one allocated and
// freed; 0 when the address space is back where it started, 1 when the 20 MB stayed mapped.
int roomAfterFreeing(bool giveBack) {
    const pid_t pid = fork();
    if (pid == 0) {
        const rlim_t limit = 4000ull * 1024 * 1024;
        const rlimit as{limit, limit};
        setrlimit(RLIMIT_AS, &as);
        if (giveBack) orlaGiveFreedRoomBack();
        const double start = addressSpaceMb();
        for (const size_t mb : {30, 20}) {
            char* p = static_cast<char*>(std::malloc(mb << 20));
            if (p == nullptr) _exit(2);
            p[0] = 1;
            std::free(p);
        }
        _exit(addressSpaceMb() - start > 10 ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Under an address-space limit a freed large block gives its room back; without the fixed
// threshold the allocator, having freed the 30 MB block, takes the 20 MB one from its heap and
// keeps it mapped after it is freed.
TEST(MemoryBudgetTest, FreedBlocksGiveTheirRoomBackUnderAnAddressLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own mappings";
#endif
    if (roomAfterFreeing(false) != 1) GTEST_SKIP() << "this allocator kept no freed block mapped";
    EXPECT_EQ(roomAfterFreeing(true), 0);
}
