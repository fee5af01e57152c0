/*
 * Routes kernel output to a replaceable console and keeps the running totals of scratch memory.
 */
#include "zorvic/Host.h"

#include <cstdio>
#include <utility>

namespace zorvic {

Host::Host() : console_([](const std::string& text) { std::fputs(text.c_str(), stdout); }) {}

void Host::setConsole(Console console) {
    console_ = std::move(console);
}

void Host::print(const std::string& text) const {
    // An empty Console silences output.
    if (console_) console_(text);
}

bool Host::charge(size_t bytes, size_t blocks) {
    // Comparing by subtraction avoids overflow in liveBytes_ + bytes. With limit 100 and 70 live,
    // 30 passes and 31 fails.
    if (bytes > scratchLimit_ || liveBytes_ > scratchLimit_ - bytes) return false;
    liveBytes_ += bytes;
    liveBlocks_ += blocks;
    return true;
}

void Host::discharge(size_t bytes, size_t blocks) {
    liveBytes_ -= bytes;
    liveBlocks_ -= blocks;
}

}  // namespace zorvic
