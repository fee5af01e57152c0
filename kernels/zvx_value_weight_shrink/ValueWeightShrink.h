// Weighted values quantised to a grid of bins, ordered by value, and equal values merged.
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

struct Shrunk {
    ValueWeight* pairs;  // host scratch, freed by the caller
    size_t count;
};

// Quantises every value of non-zero weight (writing its 1-based bin number back into values),
// then gives the distinct grid values in ascending order (NaNs last, never merged) with the
// weights of each summed. When the bin numbers span a small range the weights are gathered
// by bin, O(length + bins); otherwise the pairs are sorted.
Shrunk shrinkValues(double* values, const double* weights, size_t length, const ShrinkGrid& grid);

}  // namespace zvx
