// Array, memory, error and print calls of the numerical host, as its kernels see them.
// Kernels are built with hidden visibility, so every call here is marked default: a hidden
// declaration of a symbol that lives in the host library would not link.
#pragma once

#include <stddef.h>

#if defined(__GNUC__)
#define ZORVIC_API __attribute__((visibility("default")))
#define ZORVIC_NORETURN __attribute__((noreturn))
#else
#define ZORVIC_API
#define ZORVIC_NORETURN
#endif

#ifdef __cplusplus
namespace zorvic {
class Array;
}
typedef zorvic::Array ZvArray;
extern "C" {
#else
typedef struct ZvArray ZvArray;
#endif

// Class ids; kernels create int16 (10), uint16 (11) and uint32 (13) by number.
typedef enum {
    zvUNKNOWN_CLASS = 0,
    zvCELL_CLASS = 1,
    zvSTRUCT_CLASS = 2,
    zvLOGICAL_CLASS = 3,
    zvCHAR_CLASS = 4,
    zvVOID_CLASS = 5,
    zvDOUBLE_CLASS = 6,
    zvSINGLE_CLASS = 7,
    zvINT8_CLASS = 8,
    zvUINT8_CLASS = 9,
    zvINT16_CLASS = 10,
    zvUINT16_CLASS = 11,
    zvINT32_CLASS = 12,
    zvUINT32_CLASS = 13,
    zvINT64_CLASS = 14,
    zvUINT64_CLASS = 15
} zvClassID;

typedef enum { zvREAL = 0, zvCOMPLEX = 1 } zvComplexity;

// Data and shape. Element (r, c) lies at r + c * M of the data block (column-major).
ZORVIC_API double* zvGetPr(const ZvArray* array);
ZORVIC_API double* zvGetPi(const ZvArray* array);
ZORVIC_API void* zvGetData(const ZvArray* array);
ZORVIC_API size_t zvGetM(const ZvArray* array);
ZORVIC_API size_t zvGetN(const ZvArray* array);
ZORVIC_API size_t zvGetNumberOfElements(const ZvArray* array);
ZORVIC_API size_t zvGetNumberOfDimensions(const ZvArray* array);
// One extent per dimension; valid as long as the array keeps its shape.
ZORVIC_API const size_t* zvGetDimensions(const ZvArray* array);
ZORVIC_API size_t zvGetElementSize(const ZvArray* array);  // bytes; 0 for struct and cell
ZORVIC_API double zvGetScalar(const ZvArray* array);
ZORVIC_API zvClassID zvGetClassID(const ZvArray* array);
ZORVIC_API int zvIsDouble(const ZvArray* array);
ZORVIC_API int zvIsComplex(const ZvArray* array);

// Creation. Arrays made during a call belong to the host: those stored in an output slot or
// in a struct or cell live on, the rest are reclaimed when the call ends.
ZORVIC_API ZvArray* zvCreateDoubleMatrix(size_t m, size_t n, zvComplexity complexity);
ZORVIC_API ZvArray* zvCreateNumericMatrix(size_t m, size_t n, zvClassID classId,
                                          zvComplexity complexity);
ZORVIC_API ZvArray* zvCreateDoubleScalar(double value);
ZORVIC_API ZvArray* zvCreateString(const char* text);
ZORVIC_API ZvArray* zvCreateStructArray(size_t ndim, const size_t* dims, int nfields,
                                        const char** fieldNames);
ZORVIC_API ZvArray* zvCreateCellMatrix(size_t m, size_t n);
ZORVIC_API ZvArray* zvDuplicateArray(const ZvArray* array);

// Structs and cells; a value stored here is owned by the container from then on.
ZORVIC_API ZvArray* zvGetField(const ZvArray* array, size_t index, const char* name);
ZORVIC_API void zvSetField(ZvArray* array, size_t index, const char* name, ZvArray* value);
ZORVIC_API ZvArray* zvGetCell(const ZvArray* array, size_t index);
ZORVIC_API void zvSetCell(ZvArray* array, size_t index, ZvArray* value);

// Strings. zvArrayToString returns host memory (free with zvFree); zvGetString returns 0 when
// the whole text fitted into the buffer, 1 otherwise.
ZORVIC_API char* zvArrayToString(const ZvArray* array);
ZORVIC_API int zvGetString(const ZvArray* array, char* buffer, size_t size);

// Reshaping in place; the caller keeps the element count within the data block.
ZORVIC_API void zvSetPr(ZvArray* array, double* data);
ZORVIC_API void zvSetN(ZvArray* array, size_t n);
ZORVIC_API int zvSetDimensions(ZvArray* array, const size_t* dims, size_t ndim);

// Scratch memory, tracked per call and reclaimed by the host when the call ends.
ZORVIC_API void* zvCalloc(size_t count, size_t size);
ZORVIC_API void* zvMalloc(size_t size);
ZORVIC_API void* zvRealloc(void* block, size_t size);
ZORVIC_API void zvFree(void* block);

// Errors end the call at once and come back to the caller with identifier and text.
ZORVIC_API void zvxErrMsgTxt(const char* text) ZORVIC_NORETURN;
ZORVIC_API void zvxErrMsgIdAndTxt(const char* identifier, const char* text) ZORVIC_NORETURN;
ZORVIC_API int zvxPrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The one entry point of every kernel library.
typedef void (*zvxGateway)(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]);

#ifdef __cplusplus
}
#endif
