// Segments of a time axis for the composition kernels: segment 0 covers samples 0 .. q[0] - 1,
// segment j covers q[j - 1] .. q[j] - 1, and the last segment also runs on from q[n - 1] to
// the end of the output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Gateway.h"

namespace zvx {

struct SegmentRefusals {
    Refusal step;  // the step floors to less than 1 sample
    Refusal ends;  // an end lies outside the output
};

// q[j] = trunc(floor(t[j] / H)) with H = floor(step), in host scratch; every end is checked to
// lie in [0, samples] so that no segment reaches outside the output. Null when count is 0.
std::int32_t* readSegmentEnds(const double* times, size_t count, double step, size_t samples,
                              const SegmentRefusals& refusals);

// Calls fill(j, begin, end) for every segment j < count and for the continuation after the
// last end as j = count; empty and reversed segments are skipped.
template <typename Fill>
void forEachSegment(const std::int32_t* ends, size_t count, size_t samples, Fill fill) {
    size_t begin = 0;
    for (size_t j = 0; j < count; ++j) {
        auto end = static_cast<size_t>(ends[j]);
        if (begin < end) fill(j, begin, end);
        begin = end;
    }
    if (count > 0 && begin < samples) fill(count, begin, samples);
}

}  // namespace zvx
