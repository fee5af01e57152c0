/*
 * Keeps written bytes in a queue: append adds at the back, and the take methods remove from the
 * front. takeAsync moves bytes into a second buffer, from which fetchAsync copies them later. Each
 * method locks the one mutex for its whole run, so single calls are atomic, but a sequence of
 * calls is not.
 */
#include "simulated/EchoInstrument.h"

#include <algorithm>

namespace harlo::simulated {

void EchoInstrument::create() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second create without destroy drops the stored bytes; the asynchronous buffer is left as
    // it is.
    echo_.emplace();
    echo_->reserve(kInitialCapacity);
}

void EchoInstrument::destroy() {
    std::lock_guard<std::mutex> lock(mutex_);
    echo_.reset();
    async_.clear();
    // clear alone would keep the capacity; this asks for the memory back.
    async_.shrink_to_fit();
    asyncCount_ = 0;
}

void EchoInstrument::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (echo_) {
        // The optional stays filled, so exists() remains true and writes are still accepted.
        echo_->clear();
        echo_->shrink_to_fit();
    }
}

bool EchoInstrument::exists() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return echo_.has_value();
}

bool EchoInstrument::append(const char* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!echo_) return false;
    echo_->insert(echo_->end(), data, data + size);  // grows the capacity as needed
    return true;
}

std::optional<std::string> EchoInstrument::takeText(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A count of 0 with bytes stored gives an empty text, not nothing.
    if (count < 0 || !echo_ || echo_->empty()) return std::nullopt;
    const std::size_t n = std::min(static_cast<std::size_t>(count), echo_->size());
    std::string text(echo_->begin(), echo_->begin() + n);
    echo_->erase(echo_->begin(), echo_->begin() + n);
    return text;
}

std::vector<char> EchoInstrument::takeBinary(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!echo_) return {};
    const std::size_t n = std::min(bytes, echo_->size());
    std::vector<char> out(echo_->begin(), echo_->begin() + n);
    echo_->erase(echo_->begin(), echo_->begin() + n);
    return out;
}

int EchoInstrument::takeAsync(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count < 0) count = 0;
    // All zeros at first, so whatever the echo cannot fill stays zero. With count 5 and 3 bytes
    // stored, the buffer has 6 bytes: 3 of data, then 3 zeros, and 3 is returned.
    async_.assign(static_cast<std::size_t>(count) + 1, 0);
    const std::size_t n = echo_ ? std::min(static_cast<std::size_t>(count), echo_->size()) : 0;
    if (n) {
        std::copy(echo_->begin(), echo_->begin() + n, async_.begin());
        echo_->erase(echo_->begin(), echo_->begin() + n);
    }
    asyncCount_ = static_cast<int>(n);
    return asyncCount_;
}

bool EchoInstrument::asyncHoldsText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Looks at the first byte alone: false when nothing was moved, and also when the data begins
    // with a zero byte.
    return !async_.empty() && async_.front() != 0;
}

std::optional<std::vector<char>> EchoInstrument::fetchAsync(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The size includes the closing zero, so count may be one more than takeAsync was asked for.
    // The bytes are copied, not removed, and can be fetched again.
    if (count < 0 || static_cast<std::size_t>(count) > async_.size()) return std::nullopt;
    asyncCount_ = 0;
    return std::vector<char>(async_.begin(), async_.begin() + count);
}

std::size_t EchoInstrument::length() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return echo_ ? echo_->size() : 0;
}

}  // namespace harlo::simulated
