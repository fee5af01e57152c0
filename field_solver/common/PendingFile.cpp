#include "PendingFile.h"

#include "outputs/OutputTarget.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr char kPendingTag[] = ".orlaRun-pending-";
constexpr char kMarkName[] = "mark";
constexpr char kFileName[] = "file";
constexpr size_t kLongestFileName = 255;
constexpr size_t kSuffixLength = 6;  // the XXXXXX of mkdtemp

// Paths of the pending folders, readable from a signal handler: fixed slots, each claimed and
// released through its atomic flag, the path written before the flag is set.
constexpr int kSlots = 16;
constexpr size_t kPathSize = 4096;
char gPendingFolders[kSlots][kPathSize];
std::atomic<bool> gPendingUsed[kSlots];

int claimSlot(const std::string& folder) {
    // Room for "/mark" or "/file" behind the folder in the handler's buffer.
    if (folder.size() + 6 >= kPathSize) return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (gPendingUsed[i].load()) continue;
        if (!gPendingUsed[i].compare_exchange_strong(expected, true)) continue;
        std::memcpy(gPendingFolders[i], folder.c_str(), folder.size() + 1);
        return i;
    }
    return -1;
}

void releaseSlot(int slot) {
    if (slot >= 0) gPendingUsed[slot].store(false);
}

// Only async-signal-safe calls: the folder's two files, then the folder.
void removeFolderFromHandler(const char* folder) {
    // A slot whose path is being written holds only what a pending folder's name holds.
    if (folder[0] == '\0' || std::strstr(folder, kPendingTag) == nullptr) return;
    char path[kPathSize];
    const size_t n = std::strlen(folder);
    std::memcpy(path, folder, n);
    path[n] = '/';
    for (const char* name : {kFileName, kMarkName}) {
        std::memcpy(path + n + 1, name, std::strlen(name) + 1);
        unlink(path);
    }
    rmdir(folder);
}

// Every handled signal waits while the handler cleans up (a second TERM, or the INT that
// `timeout` sends the child and then its whole group); then the first one takes its usual
// effect.
extern "C" void removePendingAndRaise(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (gPendingUsed[i].load()) removeFolderFromHandler(gPendingFolders[i]);
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// What the mark of a pending folder holds: the program's own line and the final file's name.
std::string markText(const std::string& finalName) {
    return "orlaRun pending file\n" + finalName + "\n";
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool isSuffix(const char* suffix) {
    if (std::strlen(suffix) != kSuffixLength) return false;
    for (const char* c = suffix; *c != '\0'; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The folder holds nothing but the program's file and mark.
bool holdsOnlyOwnFiles(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool own = true;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
            std::strcmp(name, kMarkName) == 0)
            continue;
        struct stat info {};
        if (std::strcmp(name, kFileName) != 0 || lstat((folder + "/" + name).c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            own = false;
    }
    closedir(dir);
    return own;
}

// The final name a pending folder's mark gives, when the folder and its mark are this
// program's: a mark it wrote, naming a file whose folder name fits, in a folder holding nothing
// else. Empty otherwise.
std::string markedName(int markFd, const std::string& folderName) {
    constexpr size_t kLongestMark = 64 + kLongestFileName;
    std::string text(kLongestMark, '\0');
    const ssize_t got = read(markFd, text.data(), text.size());
    if (got <= 0) return {};
    text.resize(static_cast<size_t>(got));
    const std::string head = markText("");
    if (text.compare(0, head.size() - 1, head, 0, head.size() - 1) != 0 || text.back() != '\n')
        return {};
    const std::string name = text.substr(head.size() - 1, text.size() - head.size());
    if (name.empty() || name.find('\n') != std::string::npos || name.find('/') != std::string::npos)
        return {};
    const std::string suffix = folderName.substr(folderName.size() - kSuffixLength);
    const bool named = folderName == "." + name + kPendingTag + suffix;
    const bool unnamed = folderName == kPendingTag + suffix;
    return named || unnamed ? name : std::string();
}

// Removes a pending folder of one of `names` that this program left and no live writer holds.
bool removeIfStale(const std::string& parent, const std::string& folderName,
                   const std::vector<std::string>& names, const timespec& runStart) {
    const std::string folder = parent + folderName;
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    const std::string mark = folder + "/" + kMarkName;
    const int fd = open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat markInfo {};
    // A run that still writes holds the mark's lock; a run that started after this one is
    // not a killed one.
    if (fstat(fd, &markInfo) == 0 && S_ISREG(markInfo.st_mode) && markInfo.st_uid == geteuid() &&
        before(markInfo.st_mtim, runStart)) {
        const std::string name = markedName(fd, folderName);
        bool ours = false;
        for (const std::string& n : names) ours = ours || (!name.empty() && n == name);
        if (ours && flock(fd, LOCK_EX | LOCK_NB) == 0 && holdsOnlyOwnFiles(folder)) {
            unlink((folder + "/" + kFileName).c_str());
            unlink(mark.c_str());
            removed = rmdir(folder.c_str()) == 0;
        }
    }
    close(fd);
    return removed;
}

}  // namespace

void removePendingFilesOnSignals() {
    // A reader that went away and the file-size limit fail the writes that meet them, which
    // the writers report with the file and the reason, the old file kept; the signals would
    // end the run without a word and leave the model unwritten.
    outputs::FailWritesInsteadOfEnding();
    const std::vector<int>& cleanedUp = outputs::EndingSignals();
    struct sigaction action {};
    action.sa_handler = removePendingAndRaise;
    sigemptyset(&action.sa_mask);
    for (int s : cleanedUp) sigaddset(&action.sa_mask, s);
    for (int s : cleanedUp) {
        // A signal the parent set to be ignored stays ignored.
        struct sigaction current {};
        if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

std::string writeErrorText(int error) {
    return outputs::WriteErrorText(error);
}

PendingFile::PendingFile(std::string finalPath) : final_(std::move(finalPath)) {
    // A file made read-only is kept, not replaced through the rename (by the mode bits too:
    // the superuser may write anything).
    struct stat existing {};
    if (stat(final_.c_str(), &existing) == 0 &&
        (access(final_.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0)) {
        failure_ = "the file is read-only";
        return;
    }
    // A final path that is a folder can never be replaced by the rename.
    if (stat(final_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        failure_ = "it is a folder";
        return;
    }
    const size_t slash = final_.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : final_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? final_ : final_.substr(slash + 1);
    // A name that already fills nearly all the room of a file name gets a folder without it;
    // its mark still names the file.
    std::string pattern = parent + "." + name + kPendingTag + "XXXXXX";
    if (1 + name.size() + sizeof kPendingTag - 1 + kSuffixLength > kLongestFileName)
        pattern = parent + kPendingTag + "XXXXXX";
    // The folder is made in the handler's own slot, so that no signal finds it unlisted.
    slot_ = claimSlot(pattern);
    char* made = mkdtemp(slot_ >= 0 ? gPendingFolders[slot_] : pattern.data());
    if (made == nullptr) {
        failure_ = writeErrorText(errno);
        releaseSlot(slot_);
        slot_ = -1;
        return;
    }
    folder_ = made;
    // The mark is locked before it says anything: a later run never takes a folder whose
    // writer is alive.
    markFd_ = open((folder_ + "/" + kMarkName).c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    errno = 0;
    if (markFd_ < 0 || flock(markFd_, LOCK_EX | LOCK_NB) != 0 ||
        !writeAll(markFd_, markText(name))) {
        failure_ = errno != 0 ? writeErrorText(errno) : "its mark could not be written";
        removeFolder();
        return;
    }
    // The finished file gets the usual permissions (the umask applies to 0666).
    const std::string temporary = folder_ + "/" + kFileName;
    const int fd =
        open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    // The stream writes through the channel, which keeps the reason of the first failed write
    // (a full disk shows only when the buffer goes out).
    channel_.fd = fd;
    if (fd >= 0) file_ = openWriteChannel(&channel_, "w+");
    if (file_ == nullptr) {
        failure_ = writeErrorText(errno);
        if (fd >= 0) close(fd);
        unlink(temporary.c_str());
        removeFolder();
        return;
    }
    temporary_ = temporary;
}

PendingFile::~PendingFile() {
    drop();
}

void PendingFile::removeFolder() {
    if (!folder_.empty()) {
        unlink((folder_ + "/" + kMarkName).c_str());
        rmdir(folder_.c_str());
        folder_.clear();
    }
    if (markFd_ >= 0) {
        close(markFd_);
        markFd_ = -1;
    }
    releaseSlot(slot_);
    slot_ = -1;
}

bool PendingFile::commit() {
    failure_.clear();
    if (file_ == nullptr) return false;
    // A write that failed on the way sets the stream's error flag; its errno is the reason.
    errno = 0;
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    int reason = channel_.error != 0 ? channel_.error : errno;
    const bool closed = std::fclose(file_) == 0;
    if (reason == 0) reason = channel_.error;
    if (reason == 0 && !closed) reason = errno;
    file_ = nullptr;
    const bool renamed = written && closed && std::rename(temporary_.c_str(), final_.c_str()) == 0;
    if (reason == 0 && !renamed) reason = errno;
    if (!renamed) failure_ = reason != 0 ? writeErrorText(reason) : "the file could not be written";
    if (!renamed) unlink(temporary_.c_str());
    temporary_.clear();
    removeFolder();
    return renamed;
}

std::string PendingFile::writeFailure() const {
    return channel_.error != 0 ? writeErrorText(channel_.error) : std::string();
}

namespace {

ssize_t channelRead(void* cookie, char* buffer, size_t size) {
    return read(static_cast<WriteChannel*>(cookie)->fd, buffer, size);
}

ssize_t channelWrite(void* cookie, const char* buffer, size_t size) {
    auto* channel = static_cast<WriteChannel*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(channel->fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (channel->error == 0) channel->error = n < 0 ? errno : ENOSPC;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int channelSeek(void* cookie, off64_t* offset, int whence) {
    const off64_t at = lseek64(static_cast<WriteChannel*>(cookie)->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int channelClose(void* cookie) {
    auto* channel = static_cast<WriteChannel*>(cookie);
    const int rc = close(channel->fd);
    if (rc != 0 && channel->error == 0) channel->error = errno;
    channel->fd = -1;
    return rc;
}

}  // namespace

FILE* openWriteChannel(WriteChannel* channel, const char* mode) {
    const cookie_io_functions_t io{channelRead, channelWrite, channelSeek, channelClose};
    return fopencookie(channel, mode, io);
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
    removeFolder();
}

int removeStalePendingFiles(const std::vector<std::string>& finalPaths, const timespec& runStart) {
    // Folder (with its '/', empty for the working folder) -> the final names in it.
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;
    for (const std::string& path : finalPaths) {
        const size_t slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty()) continue;
        auto at = std::find_if(folders.begin(), folders.end(),
                               [&](const auto& f) { return f.first == parent; });
        if (at == folders.end()) at = folders.insert(folders.end(), {parent, {}});
        at->second.push_back(name);
    }
    int removed = 0;
    for (const auto& [parent, names] : folders) {
        DIR* dir = opendir(parent.empty() ? "." : parent.c_str());
        if (dir == nullptr) continue;
        std::vector<std::string> candidates;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            const size_t tag = name.rfind(kPendingTag);
            if (name[0] == '.' && tag != std::string::npos &&
                isSuffix(name.c_str() + tag + sizeof kPendingTag - 1))
                candidates.push_back(name);
        }
        closedir(dir);
        for (const std::string& candidate : candidates)
            if (removeIfStale(parent, candidate, names, runStart)) ++removed;
    }
    return removed;
}
