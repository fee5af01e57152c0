#include "zvx_value_weight_shrink/ValueWeightShrink.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Gateway.h"

namespace zvx {
namespace {

// A strict weak order: NaNs after every number (they still never merge).
bool valueBefore(const ValueWeight& left, const ValueWeight& right) {
    const bool leftNaN = std::isnan(left.value);
    const bool rightNaN = std::isnan(right.value);
    if (leftNaN || rightNaN) return !leftNaN && rightNaN;
    return left.value < right.value;
}

size_t mergeEqualNeighbours(ValueWeight* pairs, size_t count) {
    size_t runs = 0;
    for (size_t i = 0; i < count; ++i) {
        if (runs > 0 && pairs[runs - 1].value == pairs[i].value) {
            pairs[runs - 1].weight += pairs[i].weight;
        } else {
            pairs[runs++] = pairs[i];
        }
    }
    return runs;
}

struct Slot {
    double sum;
    bool used;
};

// Bins beyond this many slots per pair (values far outside the grid) go the sorting road.
constexpr double kMaxSlotsPerPair = 4.0;
constexpr double kMinSlots = 4096.0;

// What the first pass learns of the values of non-zero weight, without writing anything: a
// failed allocation after it must leave the caller's values as they were.
struct ValueRange {
    size_t count = 0;  // pairs (non-zero weights)
    size_t nans = 0;   // of them NaN
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
};

}  // namespace

Shrunk shrinkValues(double* values, const double* weights, size_t length, const ShrinkGrid& grid) {
    const double intervals = grid.bins - 1.0;
    // Nearest bin, halves away from zero (std::round).
    const auto binOf = [&](double v) {
        return std::round((v - grid.lo) / grid.span * intervals + 1.0);
    };
    const auto gridValue = [&](double d) { return grid.lo + (d - 1.0) / intervals * grid.span; };

    ValueRange range;
    for (size_t i = 0; i < length; ++i) {
        if (weights[i] == 0.0) continue;  // NaN counts as non-zero
        ++range.count;
        if (std::isnan(values[i])) {
            ++range.nans;
        } else {
            range.lowest = std::min(range.lowest, values[i]);
            range.highest = std::max(range.highest, values[i]);
        }
    }
    if (range.count == 0) return {allocateScratch<ValueWeight>(1), 0};

    // The bin number is monotonic in the value, so the extremes bound it. With a finite grid
    // only a NaN value has no bin number; anything else (an overflow, a span of 0) goes the
    // sorting road.
    const bool someNumbers = range.count > range.nans;
    const double d1 = someNumbers ? binOf(range.lowest) : 1.0;
    const double d2 = someNumbers ? binOf(range.highest) : 1.0;
    const double firstBin = std::min(d1, d2);
    const double slots = std::max(d1, d2) - firstBin + 1.0;
    const bool binRoad = std::isfinite(grid.lo) && std::isfinite(grid.span) && grid.span != 0.0 &&
                         std::isfinite(intervals) && std::isfinite(slots) &&
                         slots <= std::max(kMinSlots, kMaxSlotsPerPair * double(range.count));

    if (!binRoad) {
        // Sorting road: every pair, in input order, sorted by value and merged.
        auto* pairs = allocateScratch<ValueWeight>(range.count);
        size_t at = 0;
        for (size_t i = 0; i < length; ++i) {
            if (weights[i] == 0.0) continue;
            values[i] = binOf(values[i]);
            pairs[at++] = {gridValue(values[i]), weights[i]};
        }
        std::sort(pairs, pairs + at, valueBefore);
        return {pairs, mergeEqualNeighbours(pairs, at)};
    }

    // Bin road: the weights of a bin summed in input order. Equal bin numbers give equal grid
    // values, so this only gathers what the merge would. Scratch comes from the host, so a
    // failed allocation ends the call with its report and frees what was taken.
    const size_t slotCount = someNumbers ? static_cast<size_t>(slots) : 0;
    Slot* slot = allocateScratch<Slot>(slotCount + 1);
    auto* pairs = allocateScratch<ValueWeight>(slotCount + range.nans + 1);
    auto* nans = allocateScratch<ValueWeight>(range.nans + 1);
    size_t nanAt = 0;
    for (size_t i = 0; i < length; ++i) {
        if (weights[i] == 0.0) continue;
        const double d = binOf(values[i]);
        values[i] = d;
        if (std::isnan(d)) {
            // Only NaN values have no bin here (see above), so nans holds them all.
            if (nanAt < range.nans) nans[nanAt++] = {gridValue(d), weights[i]};
            continue;
        }
        Slot& s = slot[static_cast<size_t>(d - firstBin)];
        s.sum = s.used ? s.sum + weights[i] : weights[i];
        s.used = true;
    }

    size_t out = 0;
    for (size_t k = 0; k < slotCount; ++k) {
        if (slot[k].used)
            pairs[out++] = {gridValue(firstBin + static_cast<double>(k)), slot[k].sum};
    }
    // Grid values run with the bin number, upwards or downwards by the signs of span and c - 1:
    // reverse when they descend, and sort in the rare case rounding leaves them unordered.
    if (out > 1 && pairs[0].value > pairs[out - 1].value) std::reverse(pairs, pairs + out);
    if (!std::is_sorted(pairs, pairs + out, valueBefore))
        std::sort(pairs, pairs + out, valueBefore);
    for (size_t i = 0; i < nanAt; ++i) pairs[out++] = nans[i];
    zvFree(nans);
    zvFree(slot);
    return {pairs, mergeEqualNeighbours(pairs, out)};
}

}  // namespace zvx
