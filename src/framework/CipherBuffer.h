#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>

namespace harlo {

// Byte buffer between the encrypted-file operations and the text and XML readers and writers.
// Owns its bytes; a copy copies them. A buffer that was never filled has length 0 and no data.
class CipherBuffer {
public:
    CipherBuffer() = default;
    CipherBuffer(const void* bytes, std::uint64_t length);
    explicit CipherBuffer(const std::string& bytes);
    explicit CipherBuffer(const QByteArray& bytes);

    CipherBuffer(const CipherBuffer& other);
    CipherBuffer& operator=(const CipherBuffer& other);
    CipherBuffer(CipherBuffer&& other) noexcept;
    CipherBuffer& operator=(CipherBuffer&& other) noexcept;
    ~CipherBuffer() = default;

    std::uint64_t length() const { return length_; }
    const unsigned char* data() const { return data_.get(); }
    bool isEmpty() const { return length_ == 0 || !data_; }

    std::string toStdString() const;
    QByteArray toByteArray() const;

private:
    std::uint64_t length_ = 0;
    std::unique_ptr<unsigned char[]> data_;
};

}  // namespace harlo
