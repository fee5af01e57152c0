#include "common/Gateway.h"

#include <cmath>
#include <limits>

namespace zvx {

void refuse(const Refusal& refusal) {
    zvxErrMsgIdAndTxt(refusal.identifier, refusal.text);
}

void requireInputCount(int nrhs, int count, const Refusal& refusal) {
    if (nrhs != count) refuse(refusal);
}

void requireOutputsAtMost(int nlhs, int most, const Refusal& refusal) {
    if (nlhs > most) refuse(refusal);
}

void requireDoubles(const ZvArray* array, size_t count, const Refusal& refusal) {
    size_t bytes = checkedProduct(count, sizeof(double), refusal);
    size_t elements = zvGetNumberOfElements(array);
    size_t elementSize = zvGetElementSize(array);
    if (elementSize == 0 || elements < bytes / elementSize + (bytes % elementSize != 0)) {
        refuse(refusal);
    }
}

size_t checkedProduct(size_t a, size_t b, const Refusal& refusal) {
    if (b != 0 && a > std::numeric_limits<size_t>::max() / b) refuse(refusal);
    return a * b;
}

size_t readCount(const ZvArray* array, double lowest, double highest, const Refusal& refusal) {
    double value = std::trunc(zvGetScalar(array));
    if (!(value >= lowest && value <= highest)) refuse(refusal);  // NaN fails both
    return static_cast<size_t>(value);
}

void* allocateScratch(size_t count, size_t size) {
    void* block = zvCalloc(count, size);
    if (block == nullptr) zvxErrMsgTxt("Out of memory!\n");
    return block;
}

void requireElements(const ZvArray* array, size_t count, size_t size, const Refusal& refusal) {
    size_t bytes = checkedProduct(count, size, refusal);
    size_t have = checkedProduct(zvGetNumberOfElements(array), zvGetElementSize(array), refusal);
    if (have < bytes) refuse(refusal);
}

size_t lengthOf(const ZvArray* array) {
    size_t m = zvGetM(array);
    size_t n = zvGetN(array);
    return m > n ? m : n;
}

long long readInteger(const ZvArray* array, double lowest, double highest, const Refusal& refusal) {
    double value = std::trunc(zvGetScalar(array));
    if (!(value >= lowest && value <= highest)) refuse(refusal);  // NaN fails both
    return static_cast<long long>(value);
}

}  // namespace zvx
