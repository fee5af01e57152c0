// Host-wide settings and accounting shared by the calls: console, scratch budget, live blocks.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>

#include "zorvic/zv.h"

namespace zorvic {

class ZORVIC_API Host {
public:
    using Console = std::function<void(const std::string&)>;

    Host();

    // Where zvxPrintf writes; standard output by default.
    void setConsole(Console console);
    void print(const std::string& text) const;

    // Most bytes of scratch that may be live at once; a request beyond it fails as a real
    // allocator would.
    void setScratchLimit(size_t bytes) { scratchLimit_ = bytes; }
    size_t scratchLimit() const { return scratchLimit_; }

    // Accounting of the call frames: bytes and blocks that become live or are given back.
    bool charge(size_t bytes, size_t blocks = 1);
    void discharge(size_t bytes, size_t blocks = 1);
    size_t liveScratchBlocks() const { return liveBlocks_; }
    size_t liveScratchBytes() const { return liveBytes_; }

private:
    Console console_;
    size_t scratchLimit_ = std::numeric_limits<size_t>::max();
    size_t liveBlocks_ = 0;
    size_t liveBytes_ = 0;
};

}  // namespace zorvic
