// zvx_threshold_cross(int16 waveform, time per UI, samples per UI, threshold level, code scale
//   [, preamble count]) -> crossing times (column)
#include <cmath>
#include <cstdint>

#include "common/Gateway.h"
#include "zvx_threshold_cross/ThresholdCross.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_threshold_cross:nrhs", "Five or six inputs required."};
const zvx::Refusal kOutputs{"ZORVIC:zvx_threshold_cross:nlhs", "At most one output."};
const zvx::Refusal kWaveform{"ZORVIC:zvx_threshold_cross:waveform",
                             "Waveform must be int16 samples."};
const zvx::Refusal kTimePerUi{"ZORVIC:zvx_threshold_cross:timePerUi",
                              "Time per UI must be an integer from -2147483648 to 2147483647."};
const zvx::Refusal kSamplesPerUi{"ZORVIC:zvx_threshold_cross:samplesPerUi",
                                 "Samples per UI must be an integer from 2 to 2147483647."};
const zvx::Refusal kScale{"ZORVIC:zvx_threshold_cross:codeScale",
                          "Code scale must be an integer from -2147483648 to 2147483647."};
const zvx::Refusal kThreshold{"ZORVIC:zvx_threshold_cross:threshold",
                              "Threshold level times code scale must be a finite number."};
const zvx::Refusal kPreamble{"ZORVIC:zvx_threshold_cross:preamble",
                             "Preamble count must be an integer from -2147483648 to 2147483647."};

// floor(scale * level + 0.5) as the 16-bit code the samples are compared with (wrapped as a
// conversion to a 16-bit integer wraps).
std::int16_t thresholdCode(long long scale, double level) {
    // Rounds to the nearest code with halves going up: scale 100 and level 0.256 give floor(26.1)
    // = 26, and a product of -2.5 gives -2.
    double code = std::floor(static_cast<double>(scale) * level + 0.5);
    // Keeps the value inside the range of long long, so the cast below is defined. NaN fails both
    // comparisons and is refused too.
    if (!(code >= -9.0e18 && code <= 9.0e18)) zvx::refuse(kThreshold);
    // Going through unsigned types keeps the low 16 bits, so a code of 40000 comes out as -25536
    // and is not clamped to 32767.
    auto bits =
        static_cast<std::uint16_t>(static_cast<unsigned long long>(static_cast<long long>(code)));
    return static_cast<std::int16_t>(bits);
}

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    if (nrhs < 5) zvx::refuse(kInputs);
    zvx::requireOutputsAtMost(nlhs, 1, kOutputs);

    // The column count is taken as the number of samples, which fits a waveform given as a row.
    size_t samples = zvGetN(prhs[0]);
    zvx::requireInt16s(prhs[0], samples, kWaveform);
    long long timePerUi =
        zvx::checkedIndex(zvGetScalar(prhs[1]), -2147483648LL, 2147483647, kTimePerUi);
    // One sample per UI would make the half-UI step 0 and the scan never end.
    long long samplesPerUi = zvx::checkedIndex(zvGetScalar(prhs[2]), 2, 2147483647, kSamplesPerUi);
    long long scale = zvx::checkedIndex(zvGetScalar(prhs[4]), -2147483648LL, 2147483647, kScale);
    std::int16_t threshold = thresholdCode(scale, zvGetScalar(prhs[3]));
    long long preamble = 0;
    // Without the sixth input the count stays 0 and thresholdCross records from the first crossing
    // it finds.
    if (nrhs == 6) {
        // Rounds down, so 2.7 skips two crossings. A negative count is accepted and skips none,
        // because thresholdCross only skips while the count is above 0.
        double floored = std::floor(zvGetScalar(prhs[5]));
        // NaN fails the comparison and is refused before the conversion to an integer.
        if (!(floored >= -2147483648.0 && floored <= 2147483647.0)) zvx::refuse(kPreamble);
        preamble = static_cast<long long>(floored);
    } else {
        zvxPrintf("PREAMBLE NOT SET, ASSUMING NO PREAMBLE EDGES\n");
    }

    // One slot per whole UI plus one: 1000 samples at 16 per UI give 62 + 1 = 63. This is also a
    // limit on the scan, which stops once the slots are full. The division is sound because
    // samplesPerUi is at least 2.
    size_t capacity = samples / static_cast<size_t>(samplesPerUi) + 1;
    ZvArray* times = zvCreateDoubleMatrix(1, capacity, zvREAL);
    zvx::CodeWaveform w{static_cast<const std::int16_t*>(zvGetData(prhs[0])),
                        static_cast<long long>(samples), samplesPerUi, timePerUi, threshold};
    // Counts only crossings written to times; those skipped as preamble are not included.
    size_t recorded = zvx::thresholdCross(w, preamble, zvGetPr(times), capacity);
    // A column of all but the last recorded crossing.
    size_t dims[2] = {recorded > 0 ? recorded - 1 : 0, 1};
    // The new shape fits the block allocated above because recorded never exceeds capacity: 10
    // recorded crossings give 9 x 1. The test for 0 in dims keeps the unsigned subtraction from
    // wrapping when nothing was recorded.
    zvSetDimensions(times, dims, 2);
    plhs[0] = times;
}
