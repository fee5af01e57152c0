#pragma once

// Memo of inductMutual by the relative placement and sizes of two bars. The kernel depends on
// nothing else, so a sweep reuses it across frequencies and passes: the skin-depth cuts come in
// sixteenths and the refinement repeats the same shapes, so most pairs recur.

#include <array>
#include <cstddef>
#include <unordered_map>

class InductKernelCache {
public:
    explicit InductKernelCache(size_t limit = 400000) : limit_(limit) {}

    // inductMutual for bars (centre x, centre y, width, height) a and b.
    double mutual(double ax, double ay, double aw, double ah, double bx, double by, double bw,
                  double bh, double lineLength);
    size_t size() const { return table_.size(); }
    size_t hits() const { return hits_; }
    size_t misses() const { return misses_; }

private:
    using Key = std::array<double, 7>;
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    std::unordered_map<Key, double, KeyHash> table_;
    size_t limit_;
    size_t hits_ = 0, misses_ = 0;
};
