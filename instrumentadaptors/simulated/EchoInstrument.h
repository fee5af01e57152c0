#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace harlo::simulated {

// The loop-back instrument of a simulated back end: whatever is written is kept in the echo
// buffer and handed back by the next reads. Before Create and after Close there is no buffer:
// reads find no data and writes are refused.
class EchoInstrument {
public:
    static constexpr std::size_t kInitialCapacity = 10000;

    void create();   // a fresh, empty buffer of the initial capacity
    void destroy();  // frees the echo and the asynchronous buffer
    void clear();    // empty, capacity 0; the next write grows it again
    bool exists() const;

    // Appends the bytes; false when there is no buffer.
    bool append(const char* data, std::size_t size);
    // The first min(count, length) bytes, taken out; nothing for a negative count or when
    // nothing is stored.
    std::optional<std::string> takeText(int count);
    // Up to bytes bytes, taken out (fewer when fewer are stored).
    std::vector<char> takeBinary(std::size_t bytes);
    // Moves the first min(count, length) bytes into a new asynchronous buffer of count + 1
    // bytes ending with zero; returns the number moved.
    int takeAsync(int count);
    bool asyncHoldsText() const;
    // count bytes of the asynchronous buffer, or nothing when count is negative or exceeds it;
    // the asynchronous count becomes 0.
    std::optional<std::vector<char>> fetchAsync(int count);
    std::size_t length() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::vector<char>> echo_;  // capacity() is the buffer's capacity
    std::vector<char> async_;
    int asyncCount_ = 0;
};

}  // namespace harlo::simulated
