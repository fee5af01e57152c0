/*
 * Tracks transfers by number under one mutex: start files a transfer in running_, and complete,
 * cancel or close takes it out again. complete also moves the bytes of a read to delivered_, where
 * fetch finds them. Because a completion carries the id and not a pointer, a late one for a
 * removed transfer finds nothing instead of freed memory.
 */
#include "gpib/GpibAsyncTransfers.h"

#include <algorithm>

namespace harlo::gpib {

std::uintptr_t GpibAsyncTransfers::start(int ud, bool read, std::vector<char> buffer,
                                         jnikit::GlobalRef target) {
    auto transfer = std::make_unique<Transfer>();
    transfer->ud = ud;
    transfer->read = read;
    transfer->buffer = std::move(buffer);
    transfer->target = std::move(target);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uintptr_t id = nextId_++;
    // The map holds pointers, so the address given out by buffer() stays valid while other
    // transfers come and go.
    running_[id] = std::move(transfer);
    return id;
}

char* GpibAsyncTransfers::buffer(std::uintptr_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = running_.find(id);
    return it == running_.end() ? nullptr : it->second->buffer.data();
}

void GpibAsyncTransfers::cancel(std::uintptr_t id) {
    // Declared before the lock and so destroyed after it: the buffer and the target are released
    // with the mutex free.
    std::unique_ptr<Transfer> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = running_.find(id);
    if (it == running_.end()) return;
    dropped = std::move(it->second);
    running_.erase(it);
}

std::unique_ptr<GpibAsyncTransfers::Transfer> GpibAsyncTransfers::complete(std::uintptr_t id,
                                                                           long count) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = running_.find(id);
    if (it == running_.end()) return nullptr;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    running_.erase(it);
    if (transfer->read) {
        const long size = static_cast<long>(transfer->buffer.size());
        std::vector<char> bytes(transfer->buffer.begin(),
                                transfer->buffer.begin() + std::clamp(count, 0L, size));
        // A read of 10 bytes that ends after 4 keeps 4; they replace what an earlier read of ud
        // left.
        delivered_[transfer->ud] = std::move(bytes);
        lastDelivered_ = transfer->ud;
    }
    return transfer;
}

std::optional<std::vector<char>> GpibAsyncTransfers::fetch(int ud, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = delivered_.find(ud);
    if (it == delivered_.end() && lastDelivered_) it = delivered_.find(*lastDelivered_);
    if (it == delivered_.end() || count < 0 ||
        static_cast<std::size_t>(count) > it->second.size()) {
        return std::nullopt;
    }
    // Copied, not taken out, so the same read can be fetched again.
    return std::vector<char>(it->second.begin(), it->second.begin() + count);
}

void GpibAsyncTransfers::close(int ud) {
    std::vector<std::unique_ptr<Transfer>> dropped;  // released after the lock
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->second->ud == ud) {
            dropped.push_back(std::move(it->second));
            it = running_.erase(it);
        } else {
            ++it;
        }
    }
    delivered_.erase(ud);
    if (lastDelivered_ == ud) lastDelivered_.reset();
}

}  // namespace harlo::gpib
