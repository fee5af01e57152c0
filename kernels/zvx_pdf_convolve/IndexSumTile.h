// One tile of neighbouring index sums of two PDFs on one lattice, each sum alone in its bin.
#pragma once

#include <cstddef>

namespace zvx {

// Index sums per tile: four registers of four doubles each for the sums, and as many for the
// extremes of the bin check, leave room for the loads in sixteen registers.
constexpr long kSumLanes = 16;

struct SumTile {
    // Taking-part rows of side 1: weight pa / (S1 * S2), value and lattice index.
    const double* weight;
    const double* value;
    const long* index;
    size_t firstRow, endRow;
    // Side 2 spread over its lattice: at index t the probability and offset b - lo of the row
    // there, or probability 0 and offset NaN where no row lies; readable from -kSumLanes up to
    // the last index + kSumLanes.
    const double* probability;
    const double* offset;
    long firstSum;
};

// For every row of side 1 in order, adds weight * probability[firstSum + u - index] to sum[u]
// (u < kSumLanes), so each lane receives the products of its index sum in the defining order.
// least[u] and most[u] take the smallest and largest pair sum offset + value met (NaN skipped),
// against which the caller checks the lane's bin.
void addSumTile(const SumTile& tile, double* sum, double* least, double* most);

// The same loop for any processor, and in 256-bit vector instructions (false, with nothing
// done, where the processor has none); addSumTile takes the vector form where it can.
void addSumTilePortable(const SumTile& tile, double* sum, double* least, double* most);
bool addSumTileVector(const SumTile& tile, double* sum, double* least, double* most);

}  // namespace zvx
