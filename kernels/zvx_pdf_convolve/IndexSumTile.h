// One tile of neighbouring index sums of two PDFs on one lattice, each sum alone in its bin.
#pragma once

#include <cstddef>

namespace zvx {

// Index sums per tile: eight registers of eight doubles (or two passes over eight registers of
// four) hold the sums, leaving room for the loads and products.
constexpr long kSumLanes = 64;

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
// When least and most are given, least[u] and most[u] also take the smallest and largest pair
// sum offset + value met (NaN skipped), against which the caller checks the lane's bin.
void addSumTile(const SumTile& tile, double* sum, double* least = nullptr, double* most = nullptr);

// Bins of several index sums each, kBinLanes side by side.
constexpr long kBinLanes = 32;

struct BinTile {
    // Taking-part rows of side 1: weight pa / (S1 * S2) and lattice index.
    const double* weight;
    const long* index;
    size_t firstRow, endRow;
    // Side 2 laid out for the lanes: at (y - firstStep) * kBinLanes + lane the probability of the
    // row of side 2 at index firstSum(lane) + y (0 where none), for every y = r - index[j] met.
    const double* lanes;
    long firstStep;
    // Index sums of the widest lane; every lane has at least fullSteps. For a step r from
    // fullSteps on, masks + (r - fullSteps) * kBinLanes holds per lane all bits set where the
    // lane has sum r and none where it has not.
    long steps, fullSteps;
    const double* masks;
};

// For every row of side 1 in order, and every index sum r of each lane in order, adds
// weight * probability to sum[lane]: each lane's bin receives the defining order's additions
// in that order.
void addBinTile(const BinTile& tile, double* sum);

// The forms of the loop: plain C++ for any processor, and 256-bit and 512-bit vector
// instructions. addSumTileAs returns false, with nothing done, when the processor lacks the
// form; addSumTile takes the widest it has.
enum class SumTileForm { Portable, Avx, Avx512 };
bool addSumTileAs(SumTileForm form, const SumTile& tile, double* sum, double* least, double* most);

}  // namespace zvx
