/*
 * Turns host arrays into the framework's properties and byte buffers, and byte buffers back into
 * host arrays. For a property, toProperty tries one typed helper after another and stops at the
 * first that makes one; a helper answers null for an array it does not take, so the next can try.
 * Byte buffers go through toHost and fromHost, which copy the bytes, so neither side depends on
 * the other's memory afterwards.
 */
#include "converter/ZorvicConverter.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "streamkit/ByteBuffer.h"
#include "streamkit/Properties.h"
#include "zorvic/zv.h"

namespace instrument {

namespace {

using quendel::interfaces::IPropertyInfo;
using quendel::kit::device::TScalarProperty;
using quendel::kit::device::TVectorProperty;

const ZvArray* asArray(const void* hostValue) {
    return static_cast<const ZvArray*>(hostValue);
}

// Numeric and logical classes: one element is a scalar, a 2-D array of more is a vector in
// storage order; nothing for an empty array or one of more dimensions.
template <typename T, typename Stored = T>
IPropertyInfo* makeNumeric(const char* name, const ZvArray* array, zvClassID classId) {
    // The class is checked before the data is read, because the pointer may be used as Stored only
    // when the elements really have that type.
    if (zvGetClassID(array) != classId) return nullptr;
    const auto* data = static_cast<const Stored*>(zvGetData(array));
    size_t count = zvGetNumberOfElements(array);
    // A single element is a scalar whatever the number of dimensions. The cast matters for
    // logicals: a stored byte of 5 becomes true.
    if (count == 1) return new TScalarProperty<T>(name, static_cast<T>(data[0]));
    // A 2 x 3 array gives 2 * 3 = 6 values; a 2 x 1 x 2 array has four elements but three
    // dimensions, so it falls through to null.
    if (count > 1 && zvGetNumberOfDimensions(array) == 2) {
        size_t n = zvGetDimensions(array)[0] * zvGetN(array);
        return new TVectorProperty<T>(name, data, n);
    }
    return nullptr;
}

// The host's text of a char array, its copy released at once.
std::string hostText(const ZvArray* array) {
    char* text = zvArrayToString(array);
    if (text == nullptr) return {};
    std::string out(text);
    zvFree(text);
    return out;
}

// A char array gives one string, even an empty one. A cell gives a vector, even with one element
// or none, so the caller can tell a list from a single text.
IPropertyInfo* makeText(const char* name, const ZvArray* array) {
    zvClassID classId = zvGetClassID(array);
    if (classId == zvCHAR_CLASS) {
        return new TScalarProperty<std::string>(name, hostText(array));
    }
    if (classId != zvCELL_CLASS) return nullptr;
    size_t count = zvGetNumberOfElements(array);
    std::vector<std::string> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const ZvArray* element = zvGetCell(array, i);
        // One element that is unset or not text refuses the whole cell, so a partial list is never
        // returned.
        if (element == nullptr || zvGetClassID(element) != zvCHAR_CLASS) return nullptr;
        texts.push_back(hostText(element));
    }
    return new TVectorProperty<std::string>(name, texts.data(), texts.size());
}

}  // namespace

void* ZorvicConverter::toHost(quendel::interfaces::IDataBuffer* buffer) {
    auto* bytes = dynamic_cast<ByteBuffer*>(buffer);
    if (bytes == nullptr) return nullptr;
    size_t n = bytes->getCount();
    ZvArray* array = zvCreateNumericMatrix(1, n, zvUINT8_CLASS, zvREAL);
    if (array == nullptr) return nullptr;
    // An empty buffer still gives a 1 x 0 array; the copy is skipped because memcpy must not be
    // given a null pointer, even for zero bytes.
    if (n > 0) std::memcpy(zvGetData(array), bytes->getData(), n);
    return array;
}

int ZorvicConverter::getHostKind() const {
    return 2;
}

quendel::interfaces::IDataBuffer* ZorvicConverter::fromHost(const void* hostValue) {
    const ZvArray* array = asArray(hostValue);
    if (array == nullptr || zvGetClassID(array) != zvUINT8_CLASS) return nullptr;
    size_t n = zvGetDimensions(array)[0] * zvGetN(array);
    // The unique_ptr owns the bytes until release passes them to the ByteBuffer's constructor.
    auto bytes = std::make_unique<std::uint8_t[]>(n);
    if (n > 0) std::memcpy(bytes.get(), zvGetData(array), n);
    return new ByteBuffer(bytes.release(), n);
}

int ZorvicConverter::getBufferKind() const {
    return 2;
}

void* ZorvicConverter::propertyToHost(quendel::interfaces::IPropertyInfo*) {
    return nullptr;
}

quendel::interfaces::IPropertyInfo* ZorvicConverter::toProperty(const char* name,
                                                                const void* hostValue) {
    const ZvArray* array = asArray(hostValue);
    if (name == nullptr || array == nullptr) return nullptr;
    IPropertyInfo* made = nullptr;
    // Each step looks at one class only, so the order decides nothing but the work done.
    if ((made = makeNumeric<double>(name, array, zvDOUBLE_CLASS))) return made;
    // Logical elements are read as bytes, while the property holds bool; hence the separate Stored
    // type.
    if ((made = makeNumeric<bool, std::uint8_t>(name, array, zvLOGICAL_CLASS))) return made;
    if ((made = makeText(name, array))) return made;
    if ((made = makeNumeric<float>(name, array, zvSINGLE_CLASS))) return made;
    if ((made = makeNumeric<std::int8_t>(name, array, zvINT8_CLASS))) return made;
    if ((made = makeNumeric<std::uint8_t>(name, array, zvUINT8_CLASS))) return made;
    if ((made = makeNumeric<std::int16_t>(name, array, zvINT16_CLASS))) return made;
    if ((made = makeNumeric<std::uint16_t>(name, array, zvUINT16_CLASS))) return made;
    if ((made = makeNumeric<std::int32_t>(name, array, zvINT32_CLASS))) return made;
    if ((made = makeNumeric<std::uint32_t>(name, array, zvUINT32_CLASS))) return made;
    if ((made = makeNumeric<std::int64_t>(name, array, zvINT64_CLASS))) return made;
    return makeNumeric<std::uint64_t>(name, array, zvUINT64_CLASS);
}

void* ZorvicConverter::messageToHost(quendel::interfaces::IMessageInfo*) {
    return nullptr;
}

void ZorvicConverter::destroy() {
    // The object must come from new, and the caller's pointer is dead after this call.
    delete this;
}

}  // namespace instrument
