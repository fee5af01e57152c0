/*
 * A heap buffer that owns its byte array and releases it in the destructor, which outside code
 * reaches through destroy. Copying duplicates the bytes, and getData gives direct access that
 * lasts until assignment or destroy.
 */
#include "streamkit/ByteBuffer.h"

#include <cstring>

namespace instrument {

ByteBuffer::ByteBuffer(const ByteBuffer& other)
    : data_(new std::uint8_t[other.count_]), count_(other.count_) {
    if (count_ > 0) std::memcpy(data_, other.data_, count_);
}

ByteBuffer::ByteBuffer(std::uint8_t* data, std::uint64_t count) : data_(data), count_(count) {}

ByteBuffer::ByteBuffer(std::uint64_t count) : data_(new std::uint8_t[count]), count_(count) {}

ByteBuffer::~ByteBuffer() {
    delete[] data_;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this == &other) return *this;
    // Allocated before the old bytes are released, so a throwing new leaves the buffer unchanged.
    auto* bytes = new std::uint8_t[other.count_];
    if (other.count_ > 0) std::memcpy(bytes, other.data_, other.count_);
    delete[] data_;
    data_ = bytes;
    count_ = other.count_;
    return *this;
}

std::uint64_t ByteBuffer::getCount() const {
    return count_;
}

void ByteBuffer::destroy() {
    delete this;
}

std::uint8_t* ByteBuffer::getData() {
    return data_;
}

}  // namespace instrument
