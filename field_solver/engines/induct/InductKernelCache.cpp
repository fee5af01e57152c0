#include "InductKernelCache.h"

#include "InductKernel.h"

#include <cmath>
#include <cstring>
#include <utility>

size_t InductKernelCache::KeyHash::operator()(const Key& k) const {
    size_t h = 1469598103934665603ull;
    for (double v : k) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h ^= bits + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return h;
}

double InductKernelCache::mutual(double ax, double ay, double aw, double ah, double bx, double by,
                                 double bw, double bh, double lineLength) {
    // The value is symmetric in the two bars: order them so both orders share one entry.
    if (aw > bw || (aw == bw && ah > bh)) {
        std::swap(aw, bw);
        std::swap(ah, bh);
    }
    const Key key{std::fabs(ax - bx), std::fabs(ay - by), aw, ah, bw, bh, lineLength};
    const auto found = table_.find(key);
    if (found != table_.end()) {
        ++hits_;
        return found->second;
    }
    ++misses_;
    const double gx = key[0] - (aw + bw) / 2.0, gy = key[1] - (ah + bh) / 2.0;
    const double m = inductMutual(gx, gy, ah, aw, bw, bh, lineLength);
    if (table_.size() >= limit_) table_.clear();
    table_.emplace(key, m);
    return m;
}
