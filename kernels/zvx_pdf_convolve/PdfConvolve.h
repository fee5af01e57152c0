// Distribution of the sum of two independent quantities, one pair of discrete PDFs per column,
// on a grid spanning the extremes of each pair.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvx {

// Equally long columns of values and probabilities; column i starts at i * rows.
struct PdfColumns {
    const double* values;
    const double* probabilities;
    size_t rows;
};

// Scratch of rows entries for each side, so zero-probability rows drop out before the double
// loop.
struct RowLists {
    std::uint32_t* first;
    std::uint32_t* second;
};

// How large pairs on ascending grids find the rows of side 2 that each bin takes: from one
// lattice that both sides lie on when they do (else by search), or always by search.
enum class Road { LatticeWhereItHolds, Searched };

// grid and pdf are bins x pairs, zero on entry. Returns how many pairs took the lattice road;
// every road gives the same bits.
size_t convolvePdfs(const PdfColumns& first, const PdfColumns& second, size_t pairs, size_t bins,
                    const RowLists& lists, double* grid, double* pdf,
                    Road road = Road::LatticeWhereItHolds);

}  // namespace zvx
