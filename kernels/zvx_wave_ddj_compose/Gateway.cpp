// zvx_wave_ddj_compose(ends, waveA, waveB, selectors, step) -> int16 waveform: segment 0 from
// A, segment j from B when selector j - 1 is 1, else from A.
#include <algorithm>
#include <cstdint>

#include "common/Gateway.h"
#include "common/Segments.h"

namespace {

// These refusals pair an identifier with the text the host shows, and kSegments bundles the two
// that readSegmentEnds may need.
const zvx::Refusal kInputs{"ZORVIC:zvx_wave_ddj_compose:nrhs", "Five inputs required."};
const zvx::Refusal kEnds{"ZORVIC:zvx_wave_ddj_compose:ends", "Segment end times must be doubles."};
// checkedProduct is given this refusal too, so a failed size product is reported under waveA.
const zvx::Refusal kWaveA{"ZORVIC:zvx_wave_ddj_compose:waveA",
                          "Waveform A must be 16-bit integers."};
const zvx::Refusal kWaveB{"ZORVIC:zvx_wave_ddj_compose:waveB",
                          "Waveform B must be as large as waveform A."};
const zvx::Refusal kSelectors{"ZORVIC:zvx_wave_ddj_compose:selectors",
                              "Selectors must hold one 16-bit integer for every segment."};
const zvx::SegmentRefusals kSegments{
    {"ZORVIC:zvx_wave_ddj_compose:step", "Step must be at least one sample."},
    {"ZORVIC:zvx_wave_ddj_compose:endRange", "Segment ends must lie within the waveform."}};

}  // namespace

ZVX_EXPORT void zvxFunction(int, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 5, kInputs);

    // The number of segment ends also sets the length demanded of the selectors.
    size_t count = zvx::lengthOf(prhs[0]);
    size_t m = zvGetM(prhs[1]);
    size_t n = zvGetN(prhs[1]);
    size_t samples = zvx::checkedProduct(m, n, kWaveA);
    zvx::requireDoubles(prhs[0], count, kEnds);
    zvx::requireInt16s(prhs[1], samples, kWaveA);
    zvx::requireInt16s(prhs[2], samples, kWaveB);
    zvx::requireInt16s(prhs[3], count, kSelectors);
    std::int32_t* ends =
        zvx::readSegmentEnds(zvGetPr(prhs[0]), count, zvGetScalar(prhs[4]), samples, kSegments);

    // The shorter dimension becomes the row count, so a 1000 x 1 column and a 1 x 1000 row both
    // give a 1 x 1000 result.
    ZvArray* result = zvCreateNumericMatrix(std::min(m, n), std::max(m, n), zvINT16_CLASS, zvREAL);
    auto* out = static_cast<std::int16_t*>(zvGetData(result));
    // The casts here rest on the requireInt16s calls above, which must stay ahead of them.
    const auto* a = static_cast<const std::int16_t*>(zvGetData(prhs[1]));
    const auto* b = static_cast<const std::int16_t*>(zvGetData(prhs[2]));
    const auto* selector = static_cast<const std::int16_t*>(zvGetData(prhs[3]));
    // Selectors 1, 0, 1 with three ends take segments 0 to 3 from A, B, A, B. The j > 0 test comes
    // first because j - 1 would wrap around for segment 0.
    zvx::forEachSegment(ends, count, samples, [&](size_t j, size_t begin, size_t end) {
        // A selector chooses the segment after its own, the last one the continuation.
        const std::int16_t* source = j > 0 && selector[j - 1] == 1 ? b : a;
        // Source and output share the same offsets, so a change of waveform does not shift
        // samples.
        std::copy(source + begin, source + end, out + begin);
    });
    zvFree(ends);
    plhs[0] = result;
}
