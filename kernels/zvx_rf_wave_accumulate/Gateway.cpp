// zvx_rf_wave_accumulate(pattern, rise, fall, samplesPerBit, waveform): the waveform gets the
// responses in place; rise and fall are made relative to their first sample in place.
#include "common/Gateway.h"
#include "zvx_rf_wave_accumulate/RfWaveAccumulate.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_rf_wave_accumulate:nrhs", "Five inputs required."};
const zvx::Refusal kPattern{"ZORVIC:zvx_rf_wave_accumulate:pattern",
                            "Bit pattern must be doubles."};
const zvx::Refusal kRise{"ZORVIC:zvx_rf_wave_accumulate:rise", "Rise response must be doubles."};
const zvx::Refusal kFall{"ZORVIC:zvx_rf_wave_accumulate:fall",
                         "Fall response must be as long as the rise response."};
const zvx::Refusal kWaveform{"ZORVIC:zvx_rf_wave_accumulate:waveform", "Waveform must be doubles."};
const zvx::Refusal kWindow{"ZORVIC:zvx_rf_wave_accumulate:windowRange",
                           "Every transition's response must lie within the waveform."};

}  // namespace

ZVX_EXPORT void zvxFunction(int, ZvArray*[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 5, kInputs);

    size_t bits = zvx::lengthOf(prhs[0]);
    size_t length = zvx::lengthOf(prhs[1]);
    size_t samples = zvGetNumberOfElements(prhs[4]);
    zvx::requireDoubles(prhs[0], bits, kPattern);
    zvx::requireDoubles(prhs[1], length, kRise);
    zvx::requireDoubles(prhs[2], length, kFall);
    zvx::requireDoubles(prhs[4], samples, kWaveform);
    const double* pattern = zvGetPr(prhs[0]);
    double samplesPerBit = zvGetScalar(prhs[3]);
    // Every transition's window, and the held rise value (rise[L - 1]) of a fall, stay inside
    // the waveform; checked before anything is changed.
    for (size_t i = 1; i < bits; ++i) {
        if (!(pattern[i] > pattern[i - 1] || pattern[i] < pattern[i - 1])) continue;
        if (length == 0) zvx::refuse(kWindow);
        long long first = zvx::checkedIndex(static_cast<double>(i - 1) * samplesPerBit + 1.0, 1,
                                            zvx::kMaxIndex, kWindow) -
                          1;
        zvx::requireSpan(first, first + static_cast<long long>(length), samples, kWindow);
    }

    zvx::RfInputs in{pattern, bits, zvGetPr(prhs[1]), zvGetPr(prhs[2]), length, samplesPerBit};
    zvx::accumulateRiseFall(in, zvGetPr(prhs[4]));
}
