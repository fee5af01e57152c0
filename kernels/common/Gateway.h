// Argument checks shared by the kernel gateways. Each check ends the call through
// zvxErrMsgIdAndTxt when it fails, so a gateway reads an input only after its checks passed.
#pragma once

#include <cstddef>

#include "zorvic/zv.h"

#define ZVX_EXPORT extern "C" __attribute__((visibility("default")))

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]);

namespace zvx {

// The identifier and text of one refused argument.
struct Refusal {
    const char* identifier;
    const char* text;
};

[[noreturn]] void refuse(const Refusal& refusal);

void requireInputCount(int nrhs, int count, const Refusal& refusal);
void requireOutputsAtMost(int nlhs, int most, const Refusal& refusal);

// The data block holds at least count elements of elementSize bytes, whatever the array's
// class: the kernels read inputs as the type they expect without testing the class, so the
// size is measured in bytes.
void requireBytes(const ZvArray* array, size_t count, size_t elementSize, const Refusal& refusal);
void requireDoubles(const ZvArray* array, size_t count, const Refusal& refusal);
void requireInt16s(const ZvArray* array, size_t count, const Refusal& refusal);

// What the kernels call the "length" of an input: max(M, N).
size_t lengthOf(const ZvArray* array);

// Inputs 1 and 2 are two signals of doubles, checked in that order; returns the shorter length.
size_t requireSignalPair(const ZvArray* prhs[], const Refusal& first, const Refusal& second);

// count real column vectors of rows doubles each.
void makeDoubleColumns(ZvArray* outputs[], size_t count, size_t rows);

// The host offers as many slots as outputs were asked for, and at least one.
void handOut(int nlhs, ZvArray* plhs[], ZvArray* const outputs[]);

// a * b, refused when it does not fit in size_t.
size_t checkedProduct(size_t a, size_t b, const Refusal& refusal);

// An integer parameter: the scalar truncated toward zero, refused when it is not a number or
// lies outside [lowest, highest].
size_t readCount(const ZvArray* array, double lowest, double highest, const Refusal& refusal);

// Largest index the checks accept: every integer up to it is a double exactly.
constexpr long long kMaxIndex = 1LL << 53;

// An index taken from a double: truncated toward zero, refused when it is not a number or lies
// outside [lowest, highest], so the conversion to an integer is always defined.
long long checkedIndex(double value, long long lowest, long long highest, const Refusal& refusal);

// Refused unless [first, end) lies inside [0, size); an empty range always passes.
void requireSpan(long long first, long long end, size_t size, const Refusal& refusal);

// Scratch from the host allocator; ends the call with "Out of memory!\n" when refused.
void* allocateScratch(size_t count, size_t size);

template <typename T>
T* allocateScratch(size_t count) {
    return static_cast<T*>(allocateScratch(count, sizeof(T)));
}

}  // namespace zvx
