// What the host keeps for one gateway call: its scratch blocks and the arrays it made.
// The C calls of the array API carry no context, so the frame of the running call is found
// through a per-thread pointer; frames nest (a call made while another runs on the thread).
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "zorvic/Array.h"
#include "zorvic/Host.h"

namespace zorvic {

class ZORVIC_API CallFrame {
public:
    explicit CallFrame(Host& host);
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // The frame of the call running on this thread; throws HostError when there is none.
    static CallFrame& current();

    Host& host() const { return host_; }

    void* allocate(size_t bytes, bool zeroed);
    void* reallocate(void* block, size_t bytes);
    void release(void* block);
    // Hands a scratch block over to an array; false when the block is not this call's.
    bool adopt(void* block);
    size_t liveBlocks() const { return blocks_.size(); }
    // Frees every block still live; returns how many there were.
    size_t reclaimBlocks();

    Array* keep(std::unique_ptr<Array> array);
    // Takes an array made during this call out of the frame; null when it was not.
    std::unique_ptr<Array> claim(Array* array);

private:
    Host& host_;
    CallFrame* previous_;
    std::unordered_map<void*, size_t> blocks_;
    std::unordered_map<Array*, std::unique_ptr<Array>> temporaries_;
};

}  // namespace zorvic
