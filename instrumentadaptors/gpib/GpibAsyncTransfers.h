#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "jnikit/GlobalRef.h"

namespace harlo::gpib {

// The asynchronous transfers of one adaptor. Each transfer owns its buffer and the global
// reference of its target until its completion arrives (or its descriptor is closed), so no
// buffer is freed while a driver thread may still fill or read it. A finished read leaves its
// bytes with its descriptor until the Java layer fetches them, the next read or Close.
class GpibAsyncTransfers {
public:
    struct Transfer {
        int ud = 0;
        bool read = false;
        std::vector<char> buffer;
        jnikit::GlobalRef target;
    };

    // Registers a transfer and returns its id; its buffer stays where it is until it ends.
    std::uintptr_t start(int ud, bool read, std::vector<char> buffer, jnikit::GlobalRef target);
    char* buffer(std::uintptr_t id);
    // Drops a transfer whose start failed, or that the driver has stopped.
    void cancel(std::uintptr_t id);
    // Takes out the transfer a completion reports; a read keeps its first count bytes for
    // fetch. Nothing when the transfer is gone already (its descriptor was closed).
    std::unique_ptr<Transfer> complete(std::uintptr_t id, long count);
    // count bytes of the last finished read of ud; nothing when count is negative or more than
    // that read delivered. A descriptor without one falls back to the last finished read.
    std::optional<std::vector<char>> fetch(int ud, int count);
    // Forgets everything of a descriptor that the driver has taken offline.
    void close(int ud);

private:
    std::mutex mutex_;  // completions arrive on driver threads
    std::uintptr_t nextId_ = 1;
    std::map<std::uintptr_t, std::unique_ptr<Transfer>> running_;
    std::map<int, std::vector<char>> delivered_;
    std::optional<int> lastDelivered_;
};

}  // namespace harlo::gpib
