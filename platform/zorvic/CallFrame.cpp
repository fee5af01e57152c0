/*
 * Tracks the scratch blocks and temporary arrays of one gateway call. Constructing a frame makes
 * it current for the thread and destroying it restores the previous one, so nested frames must end
 * in reverse order. Scratch sizes are charged to the shared Host and given back on release,
 * adoption or reclaim. Blocks and arrays that nobody has taken over are freed with the frame.
 */
#include "zorvic/CallFrame.h"

#include <cstdlib>
#include <utility>

#include "zorvic/HostError.h"

namespace zorvic {
namespace {

thread_local CallFrame* currentFrame = nullptr;

}  // namespace

CallFrame::CallFrame(Host& host) : host_(host), previous_(currentFrame) {
    currentFrame = this;
}

CallFrame::~CallFrame() {
    reclaimBlocks();
    currentFrame = previous_;
}

CallFrame& CallFrame::current() {
    if (currentFrame == nullptr) {
        throw HostError("ZORVIC:noCall", "Host call made outside a gateway call.");
    }
    return *currentFrame;
}

void* CallFrame::allocate(size_t bytes, bool zeroed) {
    // Zero bytes count as one, so success yields a non-null pointer and null can only mean
    // failure.
    size_t size = bytes == 0 ? 1 : bytes;
    // The budget is charged first and refunded if the allocator fails, so the host's totals match
    // blocks_ on both paths.
    if (!host_.charge(size)) return nullptr;
    void* block = zeroed ? std::calloc(1, size) : std::malloc(size);
    if (block == nullptr) {
        host_.discharge(size);
        return nullptr;
    }
    blocks_.emplace(block, size);
    return block;
}

void* CallFrame::reallocate(void* block, size_t bytes) {
    if (block == nullptr) return allocate(bytes, false);
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        throw HostError("ZORVIC:badFree", "Memory was not allocated by zvMalloc in this call.");
    }
    size_t size = bytes == 0 ? 1 : bytes;
    size_t old = it->second;
    // Only the difference is charged, with a block count of 0 because the number of live blocks
    // stays the same: growing 100 bytes to 160 charges 60.
    if (size > old && !host_.charge(size - old, 0)) return nullptr;
    void* moved = std::realloc(block, size);
    if (moved == nullptr) {
        if (size > old) host_.discharge(size - old, 0);
        return nullptr;  // the old block stays live and tracked
    }
    if (size < old) host_.discharge(old - size, 0);
    // realloc may return the same address, and emplace does nothing when the key exists. Erasing
    // first makes sure the new size is recorded.
    blocks_.erase(it);
    blocks_.emplace(moved, size);
    return moved;
}

void CallFrame::release(void* block) {
    if (block == nullptr) return;
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        throw HostError("ZORVIC:badFree", "Memory was not allocated by zvMalloc in this call.");
    }
    host_.discharge(it->second);
    blocks_.erase(it);
    std::free(block);
}

// Drops the block from the books without freeing it. It no longer counts as scratch, and the
// caller must arrange for its release.
bool CallFrame::adopt(void* block) {
    auto it = blocks_.find(block);
    if (it == blocks_.end()) return false;
    host_.discharge(it->second);
    blocks_.erase(it);
    return true;
}

// Safe to repeat: the map is cleared, so the destructor finds nothing after an explicit call.
size_t CallFrame::reclaimBlocks() {
    size_t count = blocks_.size();
    for (auto& [block, size] : blocks_) {
        host_.discharge(size);
        std::free(block);
    }
    blocks_.clear();
    return count;
}

Array* CallFrame::keep(std::unique_ptr<Array> array) {
    // The raw pointer is saved before the move because it serves as both map key and return value.
    Array* raw = array.get();
    temporaries_.emplace(raw, std::move(array));
    return raw;
}

// A null or unknown pointer simply yields null; the lookup never dereferences it.
std::unique_ptr<Array> CallFrame::claim(Array* array) {
    auto it = temporaries_.find(array);
    if (it == temporaries_.end()) return nullptr;
    std::unique_ptr<Array> owned = std::move(it->second);
    temporaries_.erase(it);
    return owned;
}

}  // namespace zorvic
