/*
 * Argument checks and output helpers for kernels called with ZvArray inputs. Each check takes the
 * Refusal to raise, so the kernel chooses the identifier and text, and failures go through refuse.
 * Checks run before the data is used, and sizes are tested without letting a multiplication
 * overflow.
 */
#include "common/Gateway.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zvx {

// The checks have no return after a refusal: checkedProduct would go on to its multiplication, so
// they rely on this call not coming back.
void refuse(const Refusal& refusal) {
    zvxErrMsgIdAndTxt(refusal.identifier, refusal.text);
}

void requireInputCount(int nrhs, int count, const Refusal& refusal) {
    if (nrhs != count) refuse(refusal);
}

void requireOutputsAtMost(int nlhs, int most, const Refusal& refusal) {
    if (nlhs > most) refuse(refusal);
}

void requireBytes(const ZvArray* array, size_t count, size_t size, const Refusal& refusal) {
    size_t bytes = checkedProduct(count, size, refusal);
    size_t elements = zvGetNumberOfElements(array);
    size_t elementSize = zvGetElementSize(array);
    // Rounds the needed elements up: three int16 values are 6 bytes, so an array of 4-byte
    // elements needs 2. Only storage is checked, not the array's class.
    if (elementSize == 0 || elements < bytes / elementSize + (bytes % elementSize != 0)) {
        refuse(refusal);
    }
}

void requireDoubles(const ZvArray* array, size_t count, const Refusal& refusal) {
    requireBytes(array, count, sizeof(double), refusal);
}

void requireInt16s(const ZvArray* array, size_t count, const Refusal& refusal) {
    requireBytes(array, count, sizeof(std::int16_t), refusal);
}

size_t lengthOf(const ZvArray* array) {
    return std::max(zvGetM(array), zvGetN(array));
}

size_t requireSignalPair(const ZvArray* prhs[], const Refusal& first, const Refusal& second) {
    size_t firstLength = lengthOf(prhs[0]);
    size_t secondLength = lengthOf(prhs[1]);
    requireDoubles(prhs[0], firstLength, first);
    requireDoubles(prhs[1], secondLength, second);
    // The shorter length is returned, so one index stays inside both signals.
    return std::min(firstLength, secondLength);
}

void makeDoubleColumns(ZvArray* outputs[], size_t count, size_t rows) {
    for (size_t k = 0; k < count; ++k) outputs[k] = zvCreateDoubleMatrix(rows, 1, zvREAL);
}

void handOut(int nlhs, ZvArray* plhs[], ZvArray* const outputs[]) {
    // The first output is handed over even when nlhs is 0, so outputs must hold at least one
    // array.
    for (int k = 0; k < std::max(nlhs, 1); ++k) plhs[k] = outputs[k];
}

size_t checkedProduct(size_t a, size_t b, const Refusal& refusal) {
    if (b != 0 && a > std::numeric_limits<size_t>::max() / b) refuse(refusal);
    return a * b;
}

size_t readCount(const ZvArray* array, double lowest, double highest, const Refusal& refusal) {
    // Fractions are dropped before the range test, so 2.9 counts as 2.
    double value = std::trunc(zvGetScalar(array));
    if (!(value >= lowest && value <= highest)) refuse(refusal);  // NaN fails both
    return static_cast<size_t>(value);
}

long long checkedIndex(double value, long long lowest, long long highest, const Refusal& refusal) {
    double index = std::trunc(value);
    // Both bounds are far inside the range of doubles that convert exactly.
    if (!(index >= static_cast<double>(lowest) && index <= static_cast<double>(highest))) {
        refuse(refusal);
    }
    return static_cast<long long>(index);
}

void requireSpan(long long first, long long end, size_t size, const Refusal& refusal) {
    // An empty span passes wherever it lies. Otherwise end is exclusive: first 2 and end 5 need a
    // size of at least 5.
    if (end <= first) return;
    if (first < 0 || static_cast<unsigned long long>(end) > size) refuse(refusal);
}

void* allocateScratch(size_t count, size_t size) {
    void* block = zvCalloc(count, size);
    if (block == nullptr) zvxErrMsgTxt("Out of memory!\n");
    return block;
}

}  // namespace zvx
