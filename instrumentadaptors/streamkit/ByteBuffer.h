// The byte buffer every streaming plug-in carries. Its members are exported from each plug-in,
// and plug-ins recognise one another's buffers by the class name.
#pragma once

#include <cstdint>

#include "quendel/interfaces/IDataBuffer.h"

namespace instrument {

class __attribute__((visibility("default"))) ByteBuffer : public quendel::interfaces::IDataBuffer {
public:
    // A copy refers to the same bytes; of a buffer and its copies only one may be destroyed.
    ByteBuffer(const ByteBuffer& other);
    // Takes over bytes allocated with new[].
    ByteBuffer(std::uint8_t* data, std::uint64_t count);
    // count bytes, not cleared.
    explicit ByteBuffer(std::uint64_t count);
    // Shares the other's bytes; what this buffer referred to before stays with its other owner.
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
