#include "streamkit/ByteBuffer.h"

namespace instrument {

ByteBuffer::ByteBuffer(const ByteBuffer& other) : data_(other.data_), count_(other.count_) {}

ByteBuffer::ByteBuffer(std::uint8_t* data, std::uint64_t count) : data_(data), count_(count) {}

ByteBuffer::ByteBuffer(std::uint64_t count) : data_(new std::uint8_t[count]), count_(count) {}

ByteBuffer::~ByteBuffer() {
    delete[] data_;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    data_ = other.data_;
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
