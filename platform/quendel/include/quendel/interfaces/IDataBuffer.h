// A block of bytes passed between the framework and its plug-ins. Whoever holds it last calls
// destroy; nobody deletes it through this interface.
#pragma once

#include <cstdint>

namespace quendel::interfaces {

class IDataBuffer {
public:
    virtual std::uint64_t getCount() const = 0;
    virtual void destroy() = 0;

protected:
    virtual ~IDataBuffer() = default;
};

}  // namespace quendel::interfaces
