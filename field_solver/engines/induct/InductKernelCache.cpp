#include "InductKernelCache.h"

#include "InductKernel.h"
#include "MemoryBudget.h"

#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr size_t kFirstCapacity = 1024;

size_t hashKey(const std::array<double, 6>& k) {
    uint64_t h = 1469598103934665603ull;
    for (double v : k) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h ^= bits + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    // Spread the high bits into the low ones that the mask keeps.
    return static_cast<size_t>((h ^ (h >> 29)) * 0xbf58476d1ce4e5b9ull >> 16);
}

constexpr size_t kHugePage = 2u << 20;

}  // namespace

InductKernelCache::SlotTable::~SlotTable() {
    release();
}

void InductKernelCache::SlotTable::release() {
    if (slots_ != nullptr) munmap(slots_, bytes_);
    slots_ = nullptr;
    bytes_ = count_ = 0;
}

void InductKernelCache::SlotTable::assign(size_t count) {
    release();
    if (count == 0) return;
    const size_t need = count * sizeof(Slot);
    // A large table on a huge-page boundary: the mapping is taken a huge page longer and cut.
    // Under an address-space limit the longer mapping would take room the memo was not given.
    const bool huge = need >= kHugePage && orlaAddressRoomBytes() < 0;
    size_t bytes = huge ? need + kHugePage : need;
    void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    char* start = static_cast<char*>(at);
    if (huge) {
        char* aligned = reinterpret_cast<char*>(
            (reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1));
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t kept = (need + page - 1) / page * page;
        if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
        if (aligned + kept < start + bytes)
            munmap(aligned + kept, static_cast<size_t>(start + bytes - (aligned + kept)));
        start = aligned;
        bytes = kept;
        madvise(start, bytes, MADV_HUGEPAGE);
    }
    // Each page written first: a lookup's read would map the shared zero page, and the write
    // that follows it then flushes the address translations of every processor the run's
    // threads are on (a tenth of a four-thread run's time, none on one thread).
    std::memset(start, 0, bytes);
    bytes_ = bytes;
    count_ = count;
    slots_ = reinterpret_cast<Slot*>(start);
}

void InductKernelCache::SlotTable::swap(SlotTable& other) {
    std::swap(bytes_, other.bytes_);
    std::swap(count_, other.count_);
    std::swap(slots_, other.slots_);
}

namespace {

// Slots of the largest table for `entries`: the table doubles at a load of one half, and its
// last size holds them at a load of at most three quarters (95000 entries: 2^17 slots, 7.3 MB).
size_t capacityFor(size_t entries) {
    size_t capacity = kFirstCapacity;
    while (3 * capacity < 4 * entries) capacity *= 2;
    return capacity;
}

// Entries a memo holds before any pass has told it its size: those of the first table.
constexpr size_t kFirstRoom = kFirstCapacity * 3 / 4;

}  // namespace

InductKernelCache::InductKernelCache(size_t limit) : limit_(limit) {
    room_ = std::min(limit_, kFirstRoom);
    capacityLimit_ = capacityFor(room_);
}

// Pairs of a pass for each entry of the memo's room. Most of a pass's values come from the kept
// passes, and the memo serves the shapes that recur besides: a room of a quarter of the pairs,
// and of the 380000 entries it once had at most, took the 81-point sweep of a two-bar line from
// 44 % to 40 % hits and 3 % more time, the shipped examples from 19-29 MB to 16-22 MB and the
// square coax (2700 filaments) from 183 MB to 162 MB, each in the same time.
constexpr double kPairsPerEntry = 4;

void InductKernelCache::fitTo(double filaments, int sharing) {
    const double pairs = std::min(filaments * (filaments + 1) / 2 / kPairsPerEntry,
                                  static_cast<double>(limit_));
    const size_t wanted = static_cast<size_t>(pairs / std::max(1, sharing));
    if (wanted <= room_) return;
    room_ = wanted;
    capacityLimit_ = capacityFor(room_);
}

double InductKernelCache::bytesFor(double entries, size_t limit) {
    // The table doubles when it is half full, up to the size that holds `limit`.
    const double held = std::min(entries, static_cast<double>(limit));
    double slots = kFirstCapacity;
    while (slots < 2 * held && 3 * slots < 4 * static_cast<double>(limit)) slots *= 2;
    return slots * sizeof(Slot);
}

InductKernelCache::~InductKernelCache() {
    orlaGiveMemoRoom(static_cast<double>(slots_.size() * sizeof(Slot)));
}

void InductKernelCache::reset(size_t capacity) {
    const double before = static_cast<double>(slots_.size() * sizeof(Slot));
    slots_.assign(capacity);
    size_ = 0;
    // A table of the same size or the small first one is taken whatever the ceiling.
    orlaGiveMemoRoom(before);
    orlaTakeMemoRoom(static_cast<double>(capacity * sizeof(Slot)), true);
}

void InductKernelCache::grow() {
    SlotTable old;
    // The larger table lives beside the old one while the entries move. A memo only saves
    // time: without room for it, this one starts again empty and the solve goes on.
    const double oldBytes = static_cast<double>(slots_.size() * sizeof(Slot));
    if (!orlaTakeMemoRoom(2 * oldBytes)) {
        reset(slots_.size());
        return;
    }
    try {
        old.assign(slots_.size() * 2);
    } catch (const std::bad_alloc&) {
        orlaGiveMemoRoom(2 * oldBytes);
        reset(slots_.size());
        return;
    }
    old.swap(slots_);
    size_ = 0;
    const size_t mask = slots_.size() - 1;
    for (size_t k = 0; k < old.size(); ++k) {
        const Slot& s = old[k];
        if (s.key[2] == 0) continue;
        size_t at = hashKey(s.key) & mask;
        while (slots_[at].key[2] != 0) at = (at + 1) & mask;
        slots_[at] = s;
        ++size_;
    }
    old.assign(0);
    orlaGiveMemoRoom(oldBytes);
}

bool InductKernelCache::Pair::of(double ax, double ay, double aw, double ah, double bx, double by,
                                 double bw, double bh) {
    // The value is symmetric in the two bars: order them so both orders share one entry.
    if (aw > bw || (aw == bw && ah > bh)) {
        std::swap(aw, bw);
        std::swap(ah, bh);
    }
    key = Key{std::fabs(ax - bx), std::fabs(ay - by), aw, ah, bw, bh};
    gx = key[0] - (aw + bw) / 2.0;
    gy = key[1] - (ah + bh) / 2.0;
    return aw > 0 && !inductFarApart(gx, gy, ah, aw, bw, bh);
}

double InductKernelCache::Pair::value(double lineLength) const {
    return inductMutual(gx, gy, key[3], key[2], key[4], key[5], lineLength);
}

double InductKernelCache::mutual(double ax, double ay, double aw, double ah, double bx, double by,
                                 double bw, double bh, double lineLength) {
    Pair pair;
    if (!pair.of(ax, ay, aw, ah, bx, by, bw, bh)) return pair.value(lineLength);
    if (slots_.empty() || lineLength != lineLength_) {
        reset(kFirstCapacity);
        lineLength_ = lineLength;
    }
    return lookUp(pair.key, hashKey(pair.key), pair.gx, pair.gy, lineLength);
}

double InductKernelCache::lookUp(const Key& key, size_t hash, double gx, double gy,
                                 double lineLength) {
    const double aw = key[2], ah = key[3], bw = key[4], bh = key[5];
    size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].key[2] != 0) {
        if (slots_[at].key == key) {
            ++hits_;
            return slots_[at].value;
        }
        at = (at + 1) & mask;
    }
    ++misses_;
    const double m = inductMutual(gx, gy, ah, aw, bw, bh, lineLength);
    if (size_ >= room_) {
        reset(slots_.size());
        at = hash & mask;
    } else if (2 * (size_ + 1) > slots_.size() && slots_.size() < capacityLimit_) {
        grow();
        mask = slots_.size() - 1;
        at = hash & mask;
        while (slots_[at].key[2] != 0) at = (at + 1) & mask;
    }
    slots_[at] = Slot{key, m};
    ++size_;
    return m;
}

void InductKernelCache::mutualRow(double ax, double ay, double aw, double ah, const double* bx,
                                  size_t stride, int count, double lineLength, double* out) {
    if (slots_.empty() || lineLength != lineLength_) {
        reset(kFirstCapacity);
        lineLength_ = lineLength;
    }
    // A block's slots are requested together; the block is small enough that they are still
    // in cache when its lookups come.
    constexpr int kBlock = 16;
    Pair pairs[kBlock];
    size_t hashes[kBlock];
    bool near[kBlock];
    for (int start = 0; start < count; start += kBlock) {
        const int size = std::min(kBlock, count - start);
        for (int i = 0; i < size; ++i) {
            const double* b = bx + static_cast<size_t>(start + i) * stride;
            near[i] = pairs[i].of(ax, ay, aw, ah, b[0], b[1], b[2], b[3]);
            if (near[i]) {
                hashes[i] = hashKey(pairs[i].key);
                __builtin_prefetch(&slots_[hashes[i] & (slots_.size() - 1)]);
            } else {
                out[start + i] = pairs[i].value(lineLength);
            }
        }
        for (int i = 0; i < size; ++i)
            if (near[i])
                out[start + i] =
                    lookUp(pairs[i].key, hashes[i], pairs[i].gx, pairs[i].gy, lineLength);
    }
}

void InductKernelCache::keep(std::vector<InductKeptPass>&& passes) {
    kept_ = std::move(passes);
}

void InductKernelCache::take(std::vector<InductKeptPass>& passes, double lineLength) {
    passes.clear();
    for (InductKeptPass& pass : kept_)
        if (pass.lineLength == lineLength) passes.push_back(std::move(pass));
    kept_.clear();
}
