// The process-wide lock that serialises use of the serial loop-back: an exclusive lock on a
// fixed file in the temporary folder, held as long as its descriptor stays open.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace gateway {

class SerialLoopLock {
public:
    // The lock file; its folder is the system's temporary folder (TMPDIR), never a script input.
    static std::string lockPath();

    // Waits, retrying every millisecond without limit, until the lock is held; returns the
    // descriptor, or -1 when the file cannot be opened at all (a missing folder, a link).
    int take();
    // Closes a descriptor that take returned and that is still held; false for any other number.
    bool release(int handle);

private:
    std::mutex mutex_;
    std::set<int> held_;
};

}  // namespace gateway
