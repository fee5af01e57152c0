/*
 * Builds, copies and reads column-major host arrays whose numeric and char data sits in
 * reference-counted blocks, while struct and cell values sit in a vector of owned child arrays.
 * The numeric factory pads the dimensions, checks the element count for overflow and then takes
 * storage from zeroBlock, which sends large requests to mmap and small ones to calloc. The deleter
 * travels with each shared_ptr, so mapped, calloc'd and adopted blocks are interchangeable to the
 * rest of the class. share() aliases these blocks, whereas duplicate() copies them and recurses
 * into the children.
 */
#include "zorvic/Array.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "zorvic/HostError.h"

#include <sys/mman.h>

namespace zorvic {
namespace {

// Bytes per element, with 0 for classes that have no flat data block, such as struct and cell.
// isNumericOrChar and duplicate() depend on that 0.
size_t sizeOfClass(zvClassID classId) {
    switch (classId) {
        case zvLOGICAL_CLASS:
        case zvINT8_CLASS:
        case zvUINT8_CLASS:
            return 1;
        case zvCHAR_CLASS:  // UTF-16 code units
        case zvINT16_CLASS:
        case zvUINT16_CLASS:
            return 2;
        case zvSINGLE_CLASS:
        case zvINT32_CLASS:
        case zvUINT32_CLASS:
            return 4;
        case zvDOUBLE_CLASS:
        case zvINT64_CLASS:
        case zvUINT64_CLASS:
            return 8;
        default:
            return 0;
    }
}

bool isNumericOrChar(zvClassID classId) {
    return sizeOfClass(classId) != 0;
}

// Element count with an overflow check made before each multiplication: count * d overflows
// exactly when count > max / d. Dimensions {3, 4, 2} give 24, and an empty list gives 1.
size_t product(const std::vector<size_t>& dims) {
    size_t count = 1;
    for (size_t d : dims) {
        if (d != 0 && count > std::numeric_limits<size_t>::max() / d) {
            throw HostError("ZORVIC:array:tooLarge", "Requested array size is too large.");
        }
        count *= d;
    }
    return count;
}

// Large arrays cost more in page faults than some kernels' whole work: they are mapped fresh
// (zero pages, filled in as they are touched), aligned to a huge page, and the kernel is asked
// to back them with transparent huge pages, so one fault fills 2 MiB instead of 4 KiB.
constexpr size_t kHugePage = size_t(2) << 20;
// From this size on a block is mapped instead of calloc'd: a 1000 x 1000 double matrix (8,000,000
// bytes) is mapped, a 700 x 700 one (3,920,000 bytes) is not.
constexpr size_t kLargeBlock = size_t(4) << 20;

std::shared_ptr<void> largeZeroBlock(size_t bytes) {
    // The two roundings below add less than two huge pages in total, so this bound keeps both
    // length and mapped from wrapping.
    if (bytes > std::numeric_limits<size_t>::max() - 2 * kHugePage) {
        throw HostError("ZORVIC:array:tooLarge", "Requested array size is too large.");
    }
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // mmap promises only small-page alignment. One spare huge page guarantees that an aligned run
    // of length bytes lies somewhere inside the mapping.
    const size_t mapped = length + kHugePage;
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        throw HostError("ZORVIC:array:outOfMemory", "Out of memory.");
    }
    // Keep the aligned middle, return the ends.
    const auto base = reinterpret_cast<std::uintptr_t>(map);
    // For 5 MiB, length is 6 MiB and mapped 8 MiB. If base lies 1 MiB past a huge-page boundary,
    // the head to return is 1 MiB and the tail 8 - 1 - 6 = 1 MiB.
    const std::uintptr_t aligned = (base + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > base) ::munmap(map, aligned - base);
    const size_t tail = mapped - (aligned - base) - length;
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* block = reinterpret_cast<void*>(aligned);
    ::madvise(block, length, MADV_HUGEPAGE);  // a hint: without huge pages it still works
    // munmap needs the size as well as the address, so the deleter carries the rounded length,
    // which is what remains mapped after trimming.
    return std::shared_ptr<void>(block, [length](void* p) { ::munmap(p, length); });
}

// Source of the class's zero-filled storage. Callers may rely on the zeros: doubleMatrix leaves
// elements without a value untouched.
std::shared_ptr<void> zeroBlock(size_t count, size_t elementSize) {
    if (count != 0 && elementSize > std::numeric_limits<size_t>::max() / count) {
        throw HostError("ZORVIC:array:tooLarge", "Requested array size is too large.");
    }
    const size_t bytes = count * elementSize;
    if (bytes >= kLargeBlock) return largeZeroBlock(bytes);
    // One byte at least, so an empty array still has a data pointer of its own.
    void* block = std::calloc(count == 0 ? 1 : count, elementSize == 0 ? 1 : elementSize);
    if (block == nullptr) {
        throw HostError("ZORVIC:array:outOfMemory", "Out of memory.");
    }
    return std::shared_ptr<void>(block, std::free);
}

// A null source gives a null copy, which is how a real array stays real when duplicated, since
// isComplex() tests just the presence of the imaginary block.
std::shared_ptr<void> copyBlock(const std::shared_ptr<void>& from, size_t bytes) {
    if (!from) return nullptr;
    std::shared_ptr<void> to = zeroBlock(bytes, 1);
    std::memcpy(to.get(), from.get(), bytes);
    return to;
}

// Reads element 0 as T and widens it to double. 64-bit integers beyond 2^53 can lose their low
// digits here.
template <typename T>
double first(const void* data) {
    return static_cast<double>(*static_cast<const T*>(data));
}

}  // namespace

// Pads the dimensions to at least two, as rows() and cols() expect: {5} becomes {5, 1}, and an
// empty list becomes {0, 1}, an empty array.
Array::Array(zvClassID classId, std::vector<size_t> dims)
    : classId_(classId), dims_(std::move(dims)) {
    while (dims_.size() < 2) dims_.push_back(dims_.empty() ? 0 : 1);
}

Array::~Array() = default;

std::unique_ptr<Array> Array::numeric(zvClassID classId, std::vector<size_t> dims,
                                      zvComplexity complexity) {
    if (!isNumericOrChar(classId)) {
        throw HostError("ZORVIC:array:badClass", "Class is not numeric.");
    }
    std::unique_ptr<Array> array(new Array(classId, std::move(dims)));
    // Counted from the padded dims_, not the caller's list: an empty list must count as 0
    // elements, while product() of it would be 1.
    size_t count = product(array->dims_);
    array->real_ = zeroBlock(count, sizeOfClass(classId));
    if (complexity == zvCOMPLEX) array->imag_ = zeroBlock(count, sizeOfClass(classId));
    return array;
}

std::unique_ptr<Array> Array::doubleMatrix(size_t m, size_t n, zvComplexity complexity) {
    return numeric(zvDOUBLE_CLASS, {m, n}, complexity);
}

std::unique_ptr<Array> Array::doubleMatrix(size_t m, size_t n, const std::vector<double>& values) {
    std::unique_ptr<Array> array = doubleMatrix(m, n);
    // Surplus values are ignored and missing ones stay zero: a 2 x 2 matrix from {1, 2, 3} has
    // columns 1, 2 and 3, 0. m * n cannot wrap here, because the call above has already checked
    // it.
    size_t count = std::min(values.size(), m * n);
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count), array->pr());
    return array;
}

std::unique_ptr<Array> Array::doubleScalar(double value) {
    std::unique_ptr<Array> array = doubleMatrix(1, 1);
    *array->pr() = value;
    return array;
}

std::unique_ptr<Array> Array::string(const std::string& text) {
    // Empty text becomes a 0 x 0 array, other text a single row.
    std::unique_ptr<Array> array = numeric(zvCHAR_CLASS, {text.empty() ? 0u : 1u, text.size()});
    auto* units = static_cast<std::uint16_t*>(array->realData());
    // Each byte becomes one code unit. The unsigned cast stops sign extension where char is
    // signed: byte 0xE9 is stored as 0x00E9, not 0xFFE9.
    for (size_t i = 0; i < text.size(); ++i) units[i] = static_cast<unsigned char>(text[i]);
    return array;
}

std::unique_ptr<Array> Array::structArray(std::vector<size_t> dims,
                                          std::vector<std::string> fieldNames) {
    std::unique_ptr<Array> array(new Array(zvSTRUCT_CLASS, std::move(dims)));
    array->fieldNames_ = std::move(fieldNames);
    // One null slot for each pair of element and field. A field reads as null until setField fills
    // it.
    array->members_.resize(product(array->dims_) * array->fieldNames_.size());
    return array;
}

std::unique_ptr<Array> Array::cellMatrix(size_t m, size_t n) {
    std::unique_ptr<Array> array(new Array(zvCELL_CLASS, {m, n}));
    array->members_.resize(product(array->dims_));
    return array;
}

std::unique_ptr<Array> Array::duplicate() const {
    std::unique_ptr<Array> copy(new Array(classId_, dims_));
    // Struct and cell classes have element size 0, so this is 0 for them and their null blocks
    // stay null. For an empty numeric array one byte is copied, which is in range because
    // zeroBlock allocates at least one.
    size_t bytes = numberOfElements() * elementSize();
    copy->real_ = copyBlock(real_, bytes == 0 ? 1 : bytes);
    copy->imag_ = copyBlock(imag_, bytes == 0 ? 1 : bytes);
    copy->fieldNames_ = fieldNames_;
    copy->members_.resize(members_.size());
    for (size_t i = 0; i < members_.size(); ++i) {
        // Recurses through nested structs and cells. Unset slots stay null in the copy.
        if (members_[i]) copy->members_[i] = members_[i]->duplicate();
    }
    return copy;
}

std::unique_ptr<Array> Array::share() const {
    // Children are held by unique_ptr and cannot have two owners, so struct and cell arrays are
    // copied in full. Numeric and char arrays share blocks, and a write through either is seen by
    // both.
    if (!isNumericOrChar(classId_)) return duplicate();
    std::unique_ptr<Array> alias(new Array(classId_, dims_));
    alias->real_ = real_;
    alias->imag_ = imag_;
    return alias;
}

bool Array::sharesDataWith(const Array& other) const {
    // The first test keeps two arrays without real data, such as two structs, from counting as
    // sharing because both pointers are null.
    return real_ && real_ == other.real_;
}

// Folds the dimensions after the first into one column count: {2, 3, 4} has 2 rows and 12 columns.
size_t Array::cols() const {
    size_t n = 1;
    for (size_t i = 1; i < dims_.size(); ++i) n *= dims_[i];
    return n;
}

size_t Array::numberOfElements() const {
    return product(dims_);
}

size_t Array::elementSize() const {
    return sizeOfClass(classId_);
}

std::vector<double> Array::values() const {
    if (classId_ != zvDOUBLE_CLASS) return {};
    return std::vector<double>(pr(), pr() + numberOfElements());
}

double Array::scalar() const {
    // Struct and cell arrays hold no real block, so they leave here with 0 even when they have
    // elements.
    if (numberOfElements() == 0 || !real_) return 0.0;
    const void* data = real_.get();
    switch (classId_) {
        case zvDOUBLE_CLASS:
            return first<double>(data);
        case zvSINGLE_CLASS:
            return first<float>(data);
        case zvLOGICAL_CLASS:
        case zvUINT8_CLASS:
            return first<std::uint8_t>(data);
        case zvINT8_CLASS:
            return first<std::int8_t>(data);
        case zvCHAR_CLASS:
        case zvUINT16_CLASS:
            return first<std::uint16_t>(data);
        case zvINT16_CLASS:
            return first<std::int16_t>(data);
        case zvINT32_CLASS:
            return first<std::int32_t>(data);
        case zvUINT32_CLASS:
            return first<std::uint32_t>(data);
        case zvINT64_CLASS:
            return first<std::int64_t>(data);
        case zvUINT64_CLASS:
            return first<std::uint64_t>(data);
        default:
            return 0.0;
    }
}

std::string Array::text() const {
    if (classId_ != zvCHAR_CLASS) return {};
    const auto* units = static_cast<const std::uint16_t*>(real_.get());
    std::string out;
    for (size_t i = 0; i < numberOfElements(); ++i) {
        // Only ASCII survives the conversion; a code unit from 0x80 up becomes a single '?', so
        // the result has one char per element.
        out.push_back(units[i] < 0x80 ? static_cast<char>(units[i]) : '?');
    }
    return out;
}

// The block will be released with free(), so it must come from malloc, calloc or realloc and have
// no other owner. The former block loses one reference and lives on if a shared array still uses
// it.
void Array::adoptRealData(void* block) {
    real_ = std::shared_ptr<void>(block, std::free);
}

// Changes the shape alone: data blocks and members_ keep their size, so the caller must make sure
// that they cover the new element count.
void Array::setDimensions(std::vector<size_t> dims) {
    dims_ = std::move(dims);
    while (dims_.size() < 2) dims_.push_back(dims_.empty() ? 0 : 1);
}

// Linear search in declaration order, so the first of two equal names wins. Arrays without field
// names, which includes the non-struct classes, give -1.
int Array::fieldNumber(const std::string& name) const {
    for (size_t f = 0; f < fieldNames_.size(); ++f) {
        if (fieldNames_[f] == name) return static_cast<int>(f);
    }
    return -1;
}

Array* Array::field(size_t index, const std::string& name) const {
    int f = fieldNumber(name);
    if (classId_ != zvSTRUCT_CLASS || f < 0 || index >= numberOfElements()) return nullptr;
    // With 3 fields, field 2 of element 1 is at 1 * 3 + 2 = 5. The pointer is borrowed: the array
    // keeps ownership, and replacing the field destroys the value.
    return members_[index * fieldNames_.size() + static_cast<size_t>(f)].get();
}

// Takes ownership of value in either case, so on a false return the value is destroyed. A null
// value empties the field.
bool Array::setField(size_t index, const std::string& name, std::unique_ptr<Array> value) {
    int f = fieldNumber(name);
    if (classId_ != zvSTRUCT_CLASS || f < 0 || index >= numberOfElements()) return false;
    members_[index * fieldNames_.size() + static_cast<size_t>(f)] = std::move(value);
    return true;
}

Array* Array::cell(size_t index) const {
    if (classId_ != zvCELL_CLASS || index >= members_.size()) return nullptr;
    return members_[index].get();
}

bool Array::setCell(size_t index, std::unique_ptr<Array> value) {
    if (classId_ != zvCELL_CLASS || index >= members_.size()) return false;
    members_[index] = std::move(value);
    return true;
}

}  // namespace zorvic
