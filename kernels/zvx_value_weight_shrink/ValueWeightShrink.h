// Weighted values quantised to a grid of bins, sorted, and equal values merged.
#pragma once

#include <cstddef>

namespace zvx {

struct ValueWeight {
    double value;
    double weight;
};

struct ShrinkGrid {
    double lo;
    double span;
    double bins;  // c, truncated to an integer by the caller
};

// Quantises every value of non-zero weight (writing its 1-based bin number back into values)
// and appends (grid value, weight) to pairs; returns how many were appended.
size_t quantise(double* values, const double* weights, size_t count, const ShrinkGrid& grid,
                ValueWeight* pairs);

// Sorts the pairs by value and merges runs of equal values in place; returns the run count.
size_t sortAndMerge(ValueWeight* pairs, size_t count);

}  // namespace zvx
