#include "SerialLoopLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace gateway {

std::string SerialLoopLock::lockPath() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    return (folder / "vh.rs232loopback.lock").string();
}

int SerialLoopLock::take() {
    const std::string path = lockPath();
    for (;;) {
        // No link is followed, so a planted link cannot make the lock create or truncate
        // another file; the descriptor is not inherited by child processes.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only contention is waited out; a file that can never be opened is a failure.
            if (errno != EINTR) return -1;
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            held_.insert(fd);
            return fd;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SerialLoopLock::release(int handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.erase(handle) == 0) return false;
    ::close(handle);
    return true;
}

}  // namespace gateway
