#pragma once

// Memo of inductMutual by the relative placement and sizes of two bars. The kernel depends on
// nothing else, so a sweep reuses it across frequencies and passes: the skin-depth cuts come in
// sixteenths and the refinement repeats the same shapes, so most pairs recur.

#include "InductBars.h"

#include <array>
#include <cstddef>
#include <vector>

// The kernel values of one pass: its filaments and their pairs' lower triangle, row by row.
struct InductKeptPass {
    std::vector<InductFilament> filaments;
    std::vector<double> mutual;
    double lineLength = 0;
};

class InductKernelCache {
public:
    // Past `limit` entries the memo starts again empty; it holds fewer while the problems it
    // serves are smaller (fitTo).
    explicit InductKernelCache(size_t limit = kMostEntries);
    static constexpr size_t kMostEntries = 95000;
    ~InductKernelCache();
    InductKernelCache(const InductKernelCache&) = delete;
    InductKernelCache& operator=(const InductKernelCache&) = delete;

    // inductMutual for bars (centre x, centre y, width, height) a and b.
    // The most bytes a memo of this limit takes once it has met `entries` different pairs.
    static double bytesFor(double entries, size_t limit = kMostEntries);
    // Room for a quarter of the pairs of a pass of `filaments`, the largest the memo has served
    // so far: a pass's kernel values recur within it and in the passes, excitations and
    // frequencies that follow, most of them copied from the kept passes, so the memo needs
    // fewer entries than one pass has pairs. Beyond its room it starts again empty. The memo of
    // one of `sharing` threads that serve such passes together takes its share of that room
    // and of the limit. Raises the room only.
    void fitTo(double filaments, int sharing = 1);
    size_t room() const { return room_; }
    double mutual(double ax, double ay, double aw, double ah, double bx, double by, double bw,
                  double bh, double lineLength);
    // inductMutual of bar a with each of `count` bars (centres bx, by, sizes bw, bh, each
    // array `stride` doubles apart) into out: the values mutual() gives, with the table's
    // slots of a block of pairs loaded ahead of their lookups, so that a row's memory latencies
    // overlap instead of following one another.
    void mutualRow(double ax, double ay, double aw, double ah, const double* bx, size_t stride,
                   int count, double lineLength, double* out);
    // The kernel values of a solve's passes for the next solve on this thread: a sweep's nearby
    // frequencies start from one grid and refine it alike. `take` hands back what `keep` left
    // for the same line length, else nothing.
    void keep(std::vector<InductKeptPass>&& passes);
    void take(std::vector<InductKeptPass>& passes, double lineLength);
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
    // Zero-filled slots straight from the system, each page written once as it is mapped, and
    // a large table asked for in huge pages (a sweep's memo of tens of megabytes took thousands
    // of page faults, a fifth of a short run).
    class SlotTable {
    public:
        SlotTable() = default;
        ~SlotTable();
        SlotTable(const SlotTable&) = delete;
        SlotTable& operator=(const SlotTable&) = delete;
        // `count` free slots in place of the present ones; std::bad_alloc without room.
        void assign(size_t count);
        void swap(SlotTable& other);
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        Slot& operator[](size_t at) { return slots_[at]; }

    private:
        size_t bytes_ = 0, count_ = 0;
        Slot* slots_ = nullptr;
        void release();
    };
    // One flat table with linear probing: a lookup touches one or two cache lines where a
    // node-based map chased a pointer per bucket entry, most of a sweep's time in this memo.
    SlotTable slots_;
    size_t size_ = 0, limit_, room_ = 0, capacityLimit_ = 0;
    double lineLength_ = 0;  // every entry's; another length starts the memo again
    size_t hits_ = 0, misses_ = 0;
    std::vector<InductKeptPass> kept_;

    // A pair of bars as the memo keys it: the smaller first, centre distances and sizes, and
    // the gaps between the bars.
    struct Pair {
        Key key;
        double gx = 0, gy = 0;
        // Fills the pair; false where the memo is not asked (a bar of no width, or bars far
        // enough apart for the expansion, cheaper than a lookup).
        bool of(double ax, double ay, double aw, double ah, double bx, double by, double bw,
                double bh);
        double value(double lineLength) const;  // inductMutual of the pair
    };
    // The value for `key` (gaps gx, gy) whose hash is `hash`: looked up, else computed and
    // stored.
    double lookUp(const Key& key, size_t hash, double gx, double gy, double lineLength);
    // Tables of every memo count against the run's memo ceiling (MemoryBudget.h).
    void reset(size_t capacity);
    void grow();
};
