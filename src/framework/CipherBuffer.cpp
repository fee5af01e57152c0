/*
 * Builds, copies, moves and converts an owned byte array with its length. The other constructors
 * that take bytes delegate to the pointer and length one, so null or empty input leaves the same
 * state: length 0 and no data.
 */
#include "framework/CipherBuffer.h"

#include <cstring>
#include <limits>

namespace harlo {

CipherBuffer::CipherBuffer(const void* bytes, std::uint64_t length) {
    if (!bytes || length == 0) return;
    data_.reset(new unsigned char[length]);
    std::memcpy(data_.get(), bytes, length);
    length_ = length;
}

CipherBuffer::CipherBuffer(const std::string& bytes) : CipherBuffer(bytes.data(), bytes.size()) {}

CipherBuffer::CipherBuffer(const QByteArray& bytes)
    : CipherBuffer(bytes.constData(), static_cast<std::uint64_t>(bytes.size())) {}

CipherBuffer::CipherBuffer(const CipherBuffer& other) : CipherBuffer(other.data(), other.length_) {}

// The copy is made before this buffer changes, so a failed allocation leaves the old contents in
// place.
CipherBuffer& CipherBuffer::operator=(const CipherBuffer& other) {
    if (this != &other) *this = CipherBuffer(other);
    return *this;
}

CipherBuffer::CipherBuffer(CipherBuffer&& other) noexcept
    : length_(other.length_), data_(std::move(other.data_)) {
    // Moving the pointer leaves it null but not the length, so the length is cleared to match.
    other.length_ = 0;
}

CipherBuffer& CipherBuffer::operator=(CipherBuffer&& other) noexcept {
    if (this != &other) {
        data_ = std::move(other.data_);
        length_ = other.length_;
        other.length_ = 0;
    }
    return *this;
}

std::string CipherBuffer::toStdString() const {
    if (isEmpty()) return {};
    // The explicit length keeps zero bytes inside the data.
    return std::string(reinterpret_cast<const char*>(data_.get()), length_);
}

QByteArray CipherBuffer::toByteArray() const {
    // QByteArray counts in int; a larger buffer cannot be handed over whole.
    if (isEmpty() || length_ > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return {};
    return QByteArray(reinterpret_cast<const char*>(data_.get()), static_cast<int>(length_));
}

}  // namespace harlo
