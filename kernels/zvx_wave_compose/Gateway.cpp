// zvx_wave_compose(ends, phases, phaseTable, step) -> int16 waveform 1 x max(A, L): each
// segment is copied from one row (phase) of the table.
#include <algorithm>
#include <cstdint>

#include "common/Gateway.h"
#include "common/Segments.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_wave_compose:nrhs", "Four inputs required."};
const zvx::Refusal kEnds{"ZORVIC:zvx_wave_compose:ends", "Segment end times must be doubles."};
const zvx::Refusal kPhases{"ZORVIC:zvx_wave_compose:phases",
                           "Phases must hold one double for every segment."};
const zvx::Refusal kTable{"ZORVIC:zvx_wave_compose:phaseTable",
                          "Phase table must be 16-bit integers."};
const zvx::Refusal kTableShape{"ZORVIC:zvx_wave_compose:tableShape",
                               "Phase table must have at least as many samples as phases."};
const zvx::Refusal kPhaseRange{"ZORVIC:zvx_wave_compose:phaseRange",
                               "Phases must name rows of the phase table."};
const zvx::SegmentRefusals kSegments{
    {"ZORVIC:zvx_wave_compose:step", "Step must be at least one sample."},
    {"ZORVIC:zvx_wave_compose:endRange", "Segment ends must lie within the waveform."}};

}  // namespace

ZVX_EXPORT void zvxFunction(int, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 4, kInputs);

    size_t count = zvx::lengthOf(prhs[0]);
    size_t phases = zvGetM(prhs[2]);
    size_t columns = zvGetN(prhs[2]);
    // The output is max(A, L) samples long; with more phases than samples it would run past
    // the table's last column.
    if (phases > columns) zvx::refuse(kTableShape);
    size_t samples = columns;
    zvx::requireDoubles(prhs[0], count, kEnds);
    zvx::requireDoubles(prhs[1], count, kPhases);
    zvx::requireInt16s(prhs[2], zvx::checkedProduct(phases, columns, kTable), kTable);
    // Row numbers are signed 16-bit.
    auto lastRow = static_cast<long long>(std::min<size_t>(phases, 32768)) - 1;
    const double* phase = zvGetPr(prhs[1]);
    for (size_t j = 0; j < count; ++j) zvx::checkedIndex(phase[j] - 1.0, 0, lastRow, kPhaseRange);
    std::int32_t* ends =
        zvx::readSegmentEnds(zvGetPr(prhs[0]), count, zvGetScalar(prhs[3]), samples, kSegments);

    ZvArray* result = zvCreateNumericMatrix(1, samples, zvINT16_CLASS, zvREAL);
    auto* out = static_cast<std::int16_t*>(zvGetData(result));
    const auto* table = static_cast<const std::int16_t*>(zvGetData(prhs[2]));
    zvx::forEachSegment(ends, count, samples, [&](size_t j, size_t begin, size_t end) {
        // The continuation (j = count) keeps the last phase.
        double rowNumber = phase[std::min(j, count - 1)] - 1.0;
        const std::int16_t* row = table + static_cast<std::int16_t>(rowNumber);
        for (size_t k = begin; k < end; ++k) out[k] = row[k * phases];
    });
    zvFree(ends);
    plhs[0] = result;
}
