// What one gateway call gave back to the host.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "zorvic/Array.h"

namespace zorvic {

struct CallResult {
    bool ok = false;
    std::string identifier;  // empty for zvxErrMsgTxt
    std::string message;
    // One slot per requested output (at least one); a slot the kernel left empty is null.
    std::vector<std::unique_ptr<Array>> outputs;
    // Scratch blocks that were still live when the call ended and that the host freed.
    size_t reclaimedBlocks = 0;
};

}  // namespace zorvic
