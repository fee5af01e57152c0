#include "common/Segments.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvx {

std::int32_t* readSegmentEnds(const double* times, size_t count, double step, size_t samples,
                              const SegmentRefusals& refusals) {
    double samplesPerStep = std::floor(step);
    if (!(samplesPerStep >= 1.0)) refuse(refusals.step);  // NaN too
    if (count == 0) return nullptr;
    // Ends are 32-bit; an end past the output would start a segment outside it.
    auto highest =
        static_cast<long long>(std::min<size_t>(samples, std::numeric_limits<std::int32_t>::max()));
    for (size_t j = 0; j < count; ++j) {
        checkedIndex(std::floor(times[j] / samplesPerStep), 0, highest, refusals.ends);
    }
    auto* ends = allocateScratch<std::int32_t>(count);
    for (size_t j = 0; j < count; ++j) {
        ends[j] = static_cast<std::int32_t>(std::floor(times[j] / samplesPerStep));
    }
    return ends;
}

}  // namespace zvx
