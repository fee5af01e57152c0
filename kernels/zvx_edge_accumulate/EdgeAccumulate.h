// Weighted responses added at edge positions, ten edges per group, with the final value of each
// edge held up to the end of its group, then a tail of single edges.
#pragma once

#include <cstddef>

#include "common/Gateway.h"

namespace zvx {

struct EdgeInputs {
    const double* groupStarts;  // 1-based edge numbers
    size_t groups;
    const double* weights;  // one per edge
    const double* positions;
    size_t edges;
    const double* response;
    size_t length;  // R
};

// Edges per group.
constexpr size_t kGroupEdges = 10;

// Refuses (through refusal) any group start, position or span that would read or write outside
// a waveform of the given samples; nothing is changed before this passes.
void checkEdges(const EdgeInputs& in, size_t samples, const Refusal& groupRefusal,
                const Refusal& spanRefusal);

// out holds the initial waveform on entry.
void accumulateEdges(const EdgeInputs& in, double* out);

}  // namespace zvx
