#include "InductKernel.h"
#include "InductKernelCache.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Bar {
    double cx, cy, w, h;
};

double direct(const Bar& a, const Bar& b, double length) {
    return inductMutual(std::fabs(a.cx - b.cx) - (a.w + b.w) / 2,
                        std::fabs(a.cy - b.cy) - (a.h + b.h) / 2, a.h, a.w, b.w, b.h, length);
}

std::vector<Bar> bars(int count) {
    std::vector<Bar> out;
    for (int k = 0; k < count; ++k)
        out.push_back({7.0 * (k % 13), 3.0 * (k % 5), 1.0 + k % 3, 0.5 + 0.25 * (k % 4)});
    return out;
}

// Through growth of the table, its emptying when full and a change of line length, every value
// is the kernel's own for that pair and length.
TEST(InductKernelCacheTest, GivesTheKernelValueThroughGrowthClearingAndLengthChange) {
    const std::vector<Bar> set = bars(60);  // 1830 pairs: the table grows past its first size
    for (size_t limit : {size_t(200), size_t(100000)}) {
        InductKernelCache cache(limit);
        cache.fitTo(2.0 * set.size() + 1);  // room for every pair
        for (double length : {1e6, 1e6, 2e4, 1e6}) {
            for (size_t j = 0; j < set.size(); ++j)
                for (size_t k = 0; k <= j; ++k) {
                    const Bar &a = set[j], &b = set[k];
                    const double want = direct(a, b, length);
                    ASSERT_NEAR(cache.mutual(a.cx, a.cy, a.w, a.h, b.cx, b.cy, b.w, b.h, length),
                                want, 1e-12 * std::fabs(want))
                        << "limit " << limit << ", length " << length << ", pair " << j << " " << k;
                }
            EXPECT_LE(cache.size(), limit);
        }
        EXPECT_GT(cache.hits(), 0u);
    }
}

// A row looked up in blocks gives each pair the value of a lookup of its own, far pairs and
// near ones, through the table's growth and its emptying when full, and across block ends.
TEST(InductKernelCacheTest, RowsGiveThePairLookupsValues) {
    std::vector<Bar> set = bars(70);
    set.push_back({4000, 10, 1.5, 0.75});  // far from every other bar
    set.push_back({0, 0, 1.0, 0.5});       // the first bar's twin: mirrored order of sizes
    std::vector<double> row(set.size() * 5);
    for (size_t k = 0; k < set.size(); ++k) {
        const double fields[5] = {set[k].cx, set[k].cy, set[k].w, set[k].h, 5.8e7};
        std::copy(fields, fields + 5, row.begin() + 5 * k);
    }
    for (size_t limit : {size_t(150), size_t(100000)}) {
        InductKernelCache byRow(limit), byPair(limit);
        byRow.fitTo(2.0 * set.size() + 1);  // room for every pair
        byPair.fitTo(2.0 * set.size() + 1);
        for (double length : {1e6, 2e4}) {
            for (size_t j = 0; j < set.size(); ++j) {
                const Bar& a = set[j];
                std::vector<double> out(j + 1);
                byRow.mutualRow(a.cx, a.cy, a.w, a.h, row.data(), 5, static_cast<int>(j + 1),
                                length, out.data());
                for (size_t k = 0; k <= j; ++k) {
                    const Bar& b = set[k];
                    ASSERT_EQ(out[k],
                              byPair.mutual(a.cx, a.cy, a.w, a.h, b.cx, b.cy, b.w, b.h, length))
                        << "limit " << limit << ", pair " << j << " " << k;
                }
            }
        }
        EXPECT_EQ(byRow.size(), byPair.size());
        EXPECT_EQ(byRow.hits(), byPair.hits());
        EXPECT_GT(byRow.hits(), 0u);
    }
}

// The memo holds no more than a quarter of the pairs of the largest pass it has served, up to
// its limit: a small line's memo stays small however many frequencies and passes it meets.
TEST(InductKernelCacheTest, RoomFollowsTheLargestPassServed) {
    InductKernelCache cache;
    EXPECT_LT(cache.room(), 1024u);
    cache.fitTo(200);  // 20100 pairs
    EXPECT_EQ(cache.room(), 5025u);
    cache.fitTo(80);  // a smaller pass keeps the room
    EXPECT_EQ(cache.room(), 5025u);
    cache.fitTo(5000);  // 12.5 million pairs: the limit
    EXPECT_EQ(cache.room(), InductKernelCache::kMostEntries);
    InductKernelCache small(2000);
    small.fitTo(200);
    EXPECT_EQ(small.room(), 2000u);
    // One of four threads that fill one system takes a quarter, of the limit as well.
    InductKernelCache quarter, quarterOfLimit;
    quarter.fitTo(200, 4);
    EXPECT_EQ(quarter.room(), 5025u / 4);
    quarterOfLimit.fitTo(5000, 4);
    EXPECT_EQ(quarterOfLimit.room(), InductKernelCache::kMostEntries / 4);
    // Distinct pairs beyond the room empty the memo, which then gives the kernel's values still.
    std::vector<Bar> set;
    for (int k = 0; k < 80; ++k) set.push_back({0.3 * (k % 9), 0.3 * (k / 9), 0.25 + 1e-4 * k, 0.25});
    InductKernelCache memo;
    memo.fitTo(100);  // room for 1262 of the 3240 pairs met
    for (size_t j = 0; j < set.size(); ++j)
        for (size_t k = 0; k <= j; ++k) {
            const Bar &a = set[j], &b = set[k];
            const double want = direct(a, b, 1e6);
            ASSERT_NEAR(memo.mutual(a.cx, a.cy, a.w, a.h, b.cx, b.cy, b.w, b.h, 1e6), want,
                        1e-12 * std::fabs(want));
            ASSERT_LE(memo.size(), 1262u);
        }
    EXPECT_GT(memo.misses(), 1262u);
    EXPECT_LE(InductKernelCache::bytesFor(1262), 4096 * 56.0);
}

// Without room for a larger table the memo starts again empty and keeps giving the kernel's
// values; before, the std::bad_alloc of its growth ended the solve. Run in a child under an
// address-space limit that leaves room for the table but not for its doubling.
TEST(InductKernelCacheTest, WithoutRoomToGrowKeepsGivingTheKernelValue) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow cannot live under an address-space limit";
#endif
    // 320400 pairs of distinct distances: the table reaches 2^19 slots.
    std::vector<Bar> set;
    for (int k = 0; k < 800; ++k) set.push_back({0.37 * k * k, 0.11 * k, 1.0 + k % 3, 0.5});
    const pid_t pid = fork();
    if (pid == 0) {
        InductKernelCache cache(380000);
        cache.fitTo(2.0 * set.size() + 1);  // room for every pair
        // Fill to just under the last doubling (2^18 slots, 14.7 MB), then cap the room so the
        // 29 MB table cannot be had beside the old one.
        size_t pairs = 0;
        double pages = 0;
        bool limited = false;
        int wrong = 0;
        for (size_t j = 0; j < set.size(); ++j)
            for (size_t k = 0; k <= j; ++k, ++pairs) {
                if (!limited && pairs == 100000) {
                    FILE* statm = std::fopen("/proc/self/statm", "r");
                    if (statm == nullptr || std::fscanf(statm, "%lf", &pages) != 1) _exit(3);
                    std::fclose(statm);
                    const auto bytes = static_cast<rlim_t>(pages * 4096 + 20e6);
                    const rlimit limit{bytes, bytes};
                    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
                    limited = true;
                }
                const Bar &a = set[j], &b = set[k];
                const double want = direct(a, b, 1e6);
                const double got = cache.mutual(a.cx, a.cy, a.w, a.h, b.cx, b.cy, b.w, b.h, 1e6);
                if (!(std::fabs(got - want) <= 1e-12 * std::fabs(want))) ++wrong;
            }
        _exit(wrong == 0 && limited && cache.size() < 300000 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
