#pragma once

// Memo of inductMutual by the relative placement and sizes of two bars. The kernel depends on
// nothing else, so a sweep reuses it across frequencies and passes: the skin-depth cuts come in
// sixteenths and the refinement repeats the same shapes, so most pairs recur.

#include <array>
#include <cstddef>
#include <vector>

class InductKernelCache {
public:
    // Past `limit` entries the memo starts again empty.
    explicit InductKernelCache(size_t limit = 380000);
    ~InductKernelCache();
    InductKernelCache(const InductKernelCache&) = delete;
    InductKernelCache& operator=(const InductKernelCache&) = delete;

    // inductMutual for bars (centre x, centre y, width, height) a and b.
    // The most bytes a memo of this limit takes once it has met `entries` different pairs.
    static double bytesFor(double entries, size_t limit = 380000);
    double mutual(double ax, double ay, double aw, double ah, double bx, double by, double bw,
                  double bh, double lineLength);
    // inductMutual of bar a with each of `count` bars (centres bx, by, sizes bw, bh, each
    // array `stride` doubles apart) into out: the values mutual() gives, with the table's
    // slots of a block of pairs loaded ahead of their lookups, so that a row's memory latencies
    // overlap instead of following one another.
    void mutualRow(double ax, double ay, double aw, double ah, const double* bx, size_t stride,
                   int count, double lineLength, double* out);
    size_t size() const { return size_; }
    size_t hits() const { return hits_; }
    size_t misses() const { return misses_; }

private:
    // |dx|, |dy| and the two sizes, the narrower bar first; a width of 0 marks a free slot.
    using Key = std::array<double, 6>;
    struct Slot {
        Key key;
        double value;
    };
    // One flat table with linear probing: a lookup touches one or two cache lines where a
    // node-based map chased a pointer per bucket entry, most of a sweep's time in this memo.
    std::vector<Slot> slots_;
    size_t size_ = 0, limit_, capacityLimit_;
    double lineLength_ = 0;  // every entry's; another length starts the memo again
    size_t hits_ = 0, misses_ = 0;

    // The value for `key` (gaps gx, gy) whose hash is `hash`: looked up, else computed and
    // stored.
    double lookUp(const Key& key, size_t hash, double gx, double gy, double lineLength);
    // Tables of every memo count against the run's memo ceiling (MemoryBudget.h).
    void reset(size_t capacity);
    void grow();
};
