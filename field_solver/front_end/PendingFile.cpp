#include "PendingFile.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <utility>

namespace {

// Paths of the pending files, readable from a signal handler: fixed slots, each claimed and
// released through its atomic flag, the path written before the flag is set.
constexpr int kSlots = 16;
constexpr size_t kPathSize = 4096;
constexpr size_t kLongestFileName = 255;
char gPendingPaths[kSlots][kPathSize];
std::atomic<bool> gPendingUsed[kSlots];

int claimSlot(const std::string& path) {
    if (path.size() >= kPathSize) return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (gPendingUsed[i].load()) continue;
        std::memcpy(gPendingPaths[i], path.c_str(), path.size() + 1);
        if (gPendingUsed[i].compare_exchange_strong(expected, true)) return i;
    }
    return -1;
}

void releaseSlot(int slot) {
    if (slot >= 0) gPendingUsed[slot].store(false);
}

extern "C" void removePendingAndRaise(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (gPendingUsed[i].load()) unlink(gPendingPaths[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void removePendingFilesOnSignals() {
    for (int s :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGXCPU, SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) {
        struct sigaction action {};
        action.sa_handler = removePendingAndRaise;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(s, &action, nullptr);
    }
}

PendingFile::PendingFile(std::string finalPath) : final_(std::move(finalPath)) {
    // A file made read-only is kept, not replaced through the rename (by the mode bits too:
    // the superuser may write anything).
    struct stat existing {};
    if (stat(final_.c_str(), &existing) == 0 &&
        (access(final_.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0))
        return;
    std::string pattern = final_ + ".XXXXXX";
    // A final path that is a folder can never be replaced by the rename.
    if (stat(final_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return;
    // A name that already fills nearly all the room of a file name gets a short temporary
    // name of the run's own kind in the same folder.
    const size_t slash = final_.rfind('/');
    const size_t folderLength = slash == std::string::npos ? 0 : slash + 1;
    if (final_.size() - folderLength + 7 > kLongestFileName)
        pattern = final_.substr(0, folderLength) + "sestmp.XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    // Held until the file is closed: a later run sees that its writer is alive.
    flock(fd, LOCK_EX | LOCK_NB);
    slot_ = claimSlot(pattern);
    // mkstemp makes the file private; the finished file gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "w+");
    if (file_ == nullptr) {
        close(fd);
        unlink(pattern.c_str());
        releaseSlot(slot_);
        slot_ = -1;
        return;
    }
    temporary_ = pattern;
}

PendingFile::~PendingFile() {
    drop();
}

bool PendingFile::commit() {
    if (file_ == nullptr) return false;
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    const bool renamed = written && closed && std::rename(temporary_.c_str(), final_.c_str()) == 0;
    if (!renamed) unlink(temporary_.c_str());
    temporary_.clear();
    releaseSlot(slot_);
    slot_ = -1;
    return renamed;
}

void PendingFile::drop() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
    releaseSlot(slot_);
    slot_ = -1;
}

namespace {

bool isPendingSuffix(const char* suffix) {
    if (std::strlen(suffix) != 6) return false;
    for (const char* c = suffix; *c != '\0'; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

}  // namespace

int removeStalePendingFiles(const std::string& finalPath, time_t before) {
    const size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : finalPath.substr(0, slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? finalPath : finalPath.substr(slash + 1)) + ".";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 ||
            !isPendingSuffix(name + prefix.size()))
            continue;
        const std::string path = slash == std::string::npos ? std::string(name) : folder + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
            info.st_mtime >= before)
            continue;
        // A run that still writes it holds its lock.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0) ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}
