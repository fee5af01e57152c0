// The byte buffer every streaming plug-in carries. Its members are exported from each plug-in,
// and plug-ins recognise one another's buffers by the class name.
#pragma once

#include <cstdint>

#include "quendel/interfaces/IDataBuffer.h"

namespace instrument {

class __attribute__((visibility("default"))) ByteBuffer : public quendel::interfaces::IDataBuffer {
public:
    // A copy owns bytes of its own (equal to the other's), so every copy is destroyed on its
    // own; sharing them would release the same bytes twice.
    ByteBuffer(const ByteBuffer& other);
    // Takes over bytes allocated with new[].
    ByteBuffer(std::uint8_t* data, std::uint64_t count);
    // count bytes, not cleared.
    explicit ByteBuffer(std::uint64_t count);
    // Takes a copy of the other's bytes and releases its own.
    ByteBuffer& operator=(const ByteBuffer& other);

    std::uint64_t getCount() const override;
    void destroy() override;
    std::uint8_t* getData();

private:
    ~ByteBuffer() override;

    std::uint8_t* data_;
    std::uint64_t count_;
};

}  // namespace instrument
