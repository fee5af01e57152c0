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

// The data block holds at least count doubles, whatever the array's class: the kernels read
// inputs as doubles without testing the class, so the size is measured in bytes.
void requireDoubles(const ZvArray* array, size_t count, const Refusal& refusal);

// a * b, refused when it does not fit in size_t.
size_t checkedProduct(size_t a, size_t b, const Refusal& refusal);

// An integer parameter: the scalar truncated toward zero, refused when it is not a number or
// lies outside [lowest, highest].
size_t readCount(const ZvArray* array, double lowest, double highest, const Refusal& refusal);

// Scratch from the host allocator; ends the call with "Out of memory!\n" when refused.
void* allocateScratch(size_t count, size_t size);

template <typename T>
T* allocateScratch(size_t count) {
    return static_cast<T*>(allocateScratch(count, sizeof(T)));
}

// The data block holds at least count elements of size bytes, whatever the array's class.
void requireElements(const ZvArray* array, size_t count, size_t size, const Refusal& refusal);

// The length of a vector input, max(M, N).
size_t lengthOf(const ZvArray* array);

// A signed integer parameter: the scalar truncated toward zero, refused when it is not a number
// or lies outside [lowest, highest].
long long readInteger(const ZvArray* array, double lowest, double highest, const Refusal& refusal);

}  // namespace zvx
