#include "InductKernel.h"
#include "InductKernelCache.h"

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
