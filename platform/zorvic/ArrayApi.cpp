// The zv array calls over zorvic::Array and the frame of the running call.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zorvic/Array.h"
#include "zorvic/CallFrame.h"
#include "zorvic/HostError.h"
#include "zorvic/zv.h"

using zorvic::Array;
using zorvic::CallFrame;
using zorvic::HostError;

namespace {

// Registers the new array with the running call's frame, which owns it until it is claimed as an
// output or as a struct or cell value. The kernel gets a plain pointer and need not free it.
ZvArray* keep(std::unique_ptr<Array> array) {
    return CallFrame::current().keep(std::move(array));
}

// A value stored into a struct or cell must be one the kernel made in this call.
std::unique_ptr<Array> takeValue(ZvArray* value) {
    // Null is a legal value and empties the field or cell it is stored in.
    if (value == nullptr) return nullptr;
    // Claiming moves the array out of the frame, so storing the same array a second time is
    // refused, as is storing an input. This keeps each stored value under one owner.
    std::unique_ptr<Array> owned = CallFrame::current().claim(value);
    if (!owned) {
        throw HostError("ZORVIC:notTemporary",
                        "Only an array created in this call can be stored in a struct or cell.");
    }
    return owned;
}

}  // namespace

extern "C" {

// Casts the real block without looking at the class, so the result is meaningful for double
// arrays; zvGetData serves the others.
double* zvGetPr(const ZvArray* array) {
    return array->pr();
}

// Null for a real array, which has no imaginary block.
double* zvGetPi(const ZvArray* array) {
    return static_cast<double*>(array->imagData());
}

void* zvGetData(const ZvArray* array) {
    return array->realData();
}

size_t zvGetM(const ZvArray* array) {
    return array->rows();
}

size_t zvGetN(const ZvArray* array) {
    return array->cols();
}

size_t zvGetNumberOfElements(const ZvArray* array) {
    return array->numberOfElements();
}

size_t zvGetNumberOfDimensions(const ZvArray* array) {
    return array->dims().size();
}

// Points into the array's own vector, so a later zvSetN or zvSetDimensions on that array
// invalidates it.
const size_t* zvGetDimensions(const ZvArray* array) {
    return array->dims().data();
}

size_t zvGetElementSize(const ZvArray* array) {
    return array->elementSize();
}

double zvGetScalar(const ZvArray* array) {
    return array->scalar();
}

zvClassID zvGetClassID(const ZvArray* array) {
    return array->classId();
}

int zvIsDouble(const ZvArray* array) {
    return array->classId() == zvDOUBLE_CLASS ? 1 : 0;
}

int zvIsComplex(const ZvArray* array) {
    return array->isComplex() ? 1 : 0;
}

ZvArray* zvCreateDoubleMatrix(size_t m, size_t n, zvComplexity complexity) {
    return keep(Array::doubleMatrix(m, n, complexity));
}

ZvArray* zvCreateNumericMatrix(size_t m, size_t n, zvClassID classId, zvComplexity complexity) {
    return keep(Array::numeric(classId, {m, n}, complexity));
}

ZvArray* zvCreateDoubleScalar(double value) {
    return keep(Array::doubleScalar(value));
}

ZvArray* zvCreateString(const char* text) {
    return keep(Array::string(text ? text : ""));
}

// Names and dimensions are copied, so the caller's tables need not outlive the call.
ZvArray* zvCreateStructArray(size_t ndim, const size_t* dims, int nfields,
                             const char** fieldNames) {
    std::vector<std::string> names;
    for (int f = 0; f < nfields; ++f) names.emplace_back(fieldNames[f]);
    return keep(Array::structArray(std::vector<size_t>(dims, dims + ndim), std::move(names)));
}

ZvArray* zvCreateCellMatrix(size_t m, size_t n) {
    return keep(Array::cellMatrix(m, n));
}

ZvArray* zvDuplicateArray(const ZvArray* array) {
    return keep(array->duplicate());
}

// The parent array still owns the returned value, which is null for an unset field, an unknown
// name or an index out of range.
ZvArray* zvGetField(const ZvArray* array, size_t index, const char* name) {
    return array->field(index, name);
}

void zvSetField(ZvArray* array, size_t index, const char* name, ZvArray* value) {
    // Checked before takeValue, because claiming is irreversible: a refused value must remain in
    // the frame rather than be destroyed. Only struct arrays carry field names, so passing this
    // test also means the class is right and setField will succeed.
    if (array->fieldNumber(name) < 0 || index >= array->numberOfElements()) {
        throw HostError("ZORVIC:badField", std::string("No field ") + name + " at that index.");
    }
    array->setField(index, name, takeValue(value));
}

ZvArray* zvGetCell(const ZvArray* array, size_t index) {
    return array->cell(index);
}

void zvSetCell(ZvArray* array, size_t index, ZvArray* value) {
    // Same order as in zvSetField: reject a bad index while the frame still owns the value.
    if (array->classId() != zvCELL_CLASS || index >= array->numberOfElements()) {
        throw HostError("ZORVIC:badCell", "Cell index out of range.");
    }
    array->setCell(index, takeValue(value));
}

// The copy is scratch memory counted against the host's limit. The kernel may release it with
// zvFree; otherwise it is reclaimed when the call ends. Null means a non-char array or a failed
// allocation.
char* zvArrayToString(const ZvArray* array) {
    if (array->classId() != zvCHAR_CLASS) return nullptr;
    std::string text = array->text();
    auto* out = static_cast<char*>(CallFrame::current().allocate(text.size() + 1, false));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Returns 0 when the whole text fitted and 1 otherwise. A usable buffer is terminated in either
// case: "hello" into 4 bytes gives "hel" and 1.
int zvGetString(const ZvArray* array, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return 1;
    if (array->classId() != zvCHAR_CLASS) {
        buffer[0] = '\0';
        return 1;
    }
    std::string text = array->text();
    size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count == text.size() ? 0 : 1;
}

void zvSetPr(ZvArray* array, double* data) {
    // The frame must forget the block before the array takes it over; otherwise both would free
    // it. A block the frame does not know is refused, and the array keeps its old data.
    if (!CallFrame::current().adopt(data)) {
        throw HostError("ZORVIC:setPr", "Data block was not allocated by zvMalloc in this call.");
    }
    array->adoptRealData(data);
}

void zvSetN(ZvArray* array, size_t n) {
    // Leaves a two-dimensional shape, even if the array had more dimensions before. The data block
    // is not resized.
    array->setDimensions({array->rows(), n});
}

int zvSetDimensions(ZvArray* array, const size_t* dims, size_t ndim) {
    if (dims == nullptr || ndim == 0) return 1;
    array->setDimensions(std::vector<size_t>(dims, dims + ndim));
    return 0;
}

void* zvCalloc(size_t count, size_t size) {
    // Rejects a product that would wrap, by returning null as calloc does. Without it a huge
    // request could yield a tiny block.
    if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
    return CallFrame::current().allocate(count * size, true);
}

void* zvMalloc(size_t size) {
    return CallFrame::current().allocate(size, false);
}

// A null block acts as zvMalloc. On failure the result is null and the old block remains valid.
void* zvRealloc(void* block, size_t size) {
    return CallFrame::current().reallocate(block, size);
}

// Null is ignored, while a pointer that the current frame does not track raises a HostError.
void zvFree(void* block) {
    CallFrame::current().release(block);
}

}  // extern "C"
