// An error raised by a kernel through the host; it unwinds the kernel to the host's frame.
#pragma once

#include <stdexcept>
#include <string>

#include "zorvic/zv.h"

namespace zorvic {

// Default visibility and an out-of-line key function keep one type identity for the throw in
// the host library and every catch, whatever library the unwinding passes through.
class ZORVIC_API HostError : public std::runtime_error {
public:
    HostError(std::string identifier, const std::string& message);
    ~HostError() override;

    const std::string& identifier() const { return identifier_; }

private:
    std::string identifier_;
};

}  // namespace zorvic
