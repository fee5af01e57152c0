#include "zvx_value_weight_shrink/ValueWeightShrink.h"

#include <cmath>
#include <cstdlib>

namespace zvx {
namespace {

// qsort needs a consistent order: with NaN answering 0 against everything the order is not
// transitive and qsort may read outside the array. NaNs therefore sort after every number;
// they still never merge.
int compareValues(const void* left, const void* right) {
    double a = static_cast<const ValueWeight*>(left)->value;
    double b = static_cast<const ValueWeight*>(right)->value;
    bool aNaN = std::isnan(a);
    bool bNaN = std::isnan(b);
    if (aNaN || bNaN) return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    if (a > b) return 1;
    if (a < b) return -1;
    return 0;
}

}  // namespace

size_t quantise(double* values, const double* weights, size_t count, const ShrinkGrid& grid,
                ValueWeight* pairs) {
    size_t appended = 0;
    const double intervals = grid.bins - 1.0;
    for (size_t i = 0; i < count; ++i) {
        if (weights[i] == 0.0) continue;  // NaN counts as non-zero
        // Nearest bin, halves away from zero (std::round).
        double d = std::round((values[i] - grid.lo) / grid.span * intervals + 1.0);
        values[i] = d;
        pairs[appended++] = {grid.lo + (d - 1.0) / intervals * grid.span, weights[i]};
    }
    return appended;
}

size_t sortAndMerge(ValueWeight* pairs, size_t count) {
    if (count == 0) return 0;
    std::qsort(pairs, count, sizeof(ValueWeight), compareValues);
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

}  // namespace zvx
