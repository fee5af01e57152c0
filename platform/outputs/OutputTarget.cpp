/*
 * Works out what an output name leads to, says why it cannot be written, and opens regular files
 * in place. ResolveOutputTarget classifies the name, and ResolveWholeFile turns that into a
 * stream, a problem text or, with neither, leave to write the file. Such answers can be outdated
 * by the time of the open, so the in-place openers check again on the descriptor they got. The
 * remaining functions prepare the process itself: its standard descriptors, and the signals that
 * would end it during a write.
 */
#include "outputs/OutputTarget.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace outputs {

namespace {

// As the kernel follows them.
constexpr int kMostLinks = 40;

// Nine digits at most keep the value within 999999999, which fits an int, so the sum cannot
// overflow. The result is stored only when the whole text is digits: "12" gives 12, while "1x"
// leaves fd untouched.
bool ParseDescriptor(const std::string& text, int* fd) {
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *fd = value;
    return true;
}

// The descriptor a name spells out for this process, -1 when it spells none.
int SpelledDescriptor(const std::string& path) {
    if (path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    int fd = -1;
    for (const std::string& prefix :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
          std::string("/proc/thread-self/fd/"), "/proc/" + std::to_string(::getpid()) + "/fd/"})
        if (path.compare(0, prefix.size(), prefix) == 0 &&
            ParseDescriptor(path.substr(prefix.size()), &fd))
            return fd;
    return -1;
}

// Works on the text alone: "a/b" gives "a", "/b" gives "/" and "b" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows the links of the name itself, step by step, to the first name that spells a
// descriptor, or to the end. Magic links of /proc/N/fd read as the file behind them, so the
// spelling is looked at before each step.
int DescriptorThroughLinks(const std::string& path, bool* followed) {
    std::string at = path;
    // Step 0 looks at the given name and step 40 at the name behind the fortieth link, so a ring
    // of links ends in -1 instead of running on.
    for (int step = 0; step <= kMostLinks; ++step) {
        const int fd = SpelledDescriptor(at);
        if (fd >= 0) return fd;
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return -1;
        char target[PATH_MAX];
        // readlink adds no terminating zero, so one byte is held back for it.
        const ssize_t length = ::readlink(at.c_str(), target, sizeof target - 1);
        if (length <= 0) return -1;
        target[length] = '\0';
        *followed = true;
        // A relative target counts from the folder of the link: "logs/out" pointing to "run1"
        // leads to "logs/run1".
        at = target[0] == '/' ? std::string(target) : FolderOf(at) + "/" + target;
    }
    return -1;
}

// Inode numbers are unique only within one device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

OutputTarget ResolveOutputTarget(const std::string& path) {
    OutputTarget target;
    if (path.empty()) {
        target.problem = std::strerror(ENOENT);
        return target;
    }
    bool followed = false;
    const int spelled = DescriptorThroughLinks(path, &followed);
    struct stat own {};
    // lstat looks at the name itself, so a link whose target is gone still counts as existing.
    const bool exists = ::lstat(path.c_str(), &own) == 0;
    target.link = exists && S_ISLNK(own.st_mode);
    if (spelled >= 0) {
        target.kind = TargetKind::Stream;
        target.descriptor = spelled;
        return target;
    }
    // errno is still the one from lstat above; a call put in between could overwrite it. ENOENT is
    // no problem here, as the name may yet be created.
    if (!exists && errno != ENOENT) {
        target.problem = std::strerror(errno);
        return target;
    }
    struct stat info {};
    const bool reached = exists && ::stat(path.c_str(), &info) == 0;
    if (exists && !reached) {
        if (errno != ENOENT) {
            target.problem = std::strerror(errno);
            return target;
        }
        // The link is there but what it points to is not; the kind becomes Missing, with this flag
        // to tell the two cases apart.
        target.dangling = true;
    }
    if (!reached) {
        target.kind = TargetKind::Missing;
        return target;
    }
    // Through a link, the very file standard output or error goes to is that stream.
    if (target.link || followed) {
        // If log receives standard output and out.txt is a link to log, out.txt resolves to
        // descriptor 1, while the plain name log stays Regular. Output is tried first, so 1 wins
        // when both streams share the file.
        for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            struct stat stream {};
            if (::fstat(fd, &stream) == 0 && SameFile(stream, info)) {
                target.kind = TargetKind::Stream;
                target.descriptor = fd;
                return target;
            }
        }
    }
    if (S_ISREG(info.st_mode)) {
        target.kind = TargetKind::Regular;
        target.names = static_cast<unsigned long>(info.st_nlink);
    } else if (S_ISDIR(info.st_mode)) {
        target.kind = TargetKind::Folder;
    } else if (S_ISFIFO(info.st_mode)) {
        target.kind = TargetKind::Fifo;
    } else {
        target.kind = TargetKind::Device;
    }
    return target;
}

// Returns an empty text when nothing stands in the way. It creates nothing and only looks.
std::string CreationProblem(const std::string& path) {
    if (path.empty()) return std::strerror(ENOENT);
    // Programs make paths absolute before they open them: the absolute form must fit too.
    std::string absolute = path;
    // With a null buffer getcwd allocates the result, hence the free. If it fails, the relative
    // form is measured instead.
    if (path[0] != '/') {
        char* here = ::getcwd(nullptr, 0);
        if (here != nullptr) absolute = std::string(here) + "/" + path;
        std::free(here);
    }
    // PATH_MAX counts the terminating zero, NAME_MAX below does not, hence >= here and > there.
    if (absolute.size() >= PATH_MAX) return std::strerror(ENAMETOOLONG);
    for (size_t start = 0; start < absolute.size();) {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos) end = absolute.size();
        if (end - start > NAME_MAX) return std::strerror(ENAMETOOLONG);
        start = end + 1;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        // An existing file that is no folder passes on to the checks of its folder, which must be
        // writable in that case too.
        if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    // The nearest folder that exists gets the new file or the folders missing before it.
    std::string folder = FolderOf(path);
    // For "a/b/c.txt" with only "a" present, "a/b" fails with ENOENT and the search stops at "a".
    // Each turn shortens the name, so it ends at "/" or "." at the latest.
    for (;;) {
        if (::stat(folder.c_str(), &info) == 0) break;
        if (errno != ENOENT) return std::strerror(errno);
        if (folder == "/" || folder == ".") return std::strerror(ENOENT);
        folder = FolderOf(folder);
    }
    if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
    // Adding an entry to a folder takes both write and search permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

namespace {

// The refusals of a name that is no file of its own, shared by the in-place and the whole
// writes.
const char kSymbolicLink[] = "it is a symbolic link; it is written only as a file of its own";
const char kFifo[] = "it is a FIFO, not a regular file";
const char kSpecial[] = "it is a special file, not a regular file";

std::string HardLinks(unsigned long names) {
    return "it is a file with " + std::to_string(names) +
           " names, hard links; writing it would change the other names too";
}

}  // namespace

// The caller checks stream and problem. Streams are settled first, so a name that leads to
// standard output is accepted even through a link.
WholeFileTarget ResolveWholeFile(const std::string& path) {
    WholeFileTarget whole;
    if (path.empty()) {
        whole.problem = "the name is empty";
        return whole;
    }
    const OutputTarget target = ResolveOutputTarget(path);
    // A name ending in "/" names a folder, whether one is there or not.
    if (target.kind != TargetKind::Stream && path.back() == '/') {
        whole.problem = std::strerror(EISDIR);
        return whole;
    }
    switch (target.kind) {
    case TargetKind::Stream:
        whole.stream = target.descriptor;
        return whole;
    case TargetKind::Unusable:
        whole.problem = target.problem;
        return whole;
    default:
        break;
    }
    // Links are tested before the kinds because the kind describes what lies behind them: a link
    // to a folder is refused as a link, and so is a dangling one. A missing name, or a writable
    // regular file with a single name, goes on to CreationProblem.
    if (target.link)
        whole.problem = kSymbolicLink;
    else if (target.kind == TargetKind::Folder)
        whole.problem = std::strerror(EISDIR);
    else if (target.kind == TargetKind::Fifo)
        whole.problem = kFifo;
    else if (target.kind == TargetKind::Device)
        whole.problem = kSpecial;
    else if (target.kind == TargetKind::Regular && target.names > 1)
        whole.problem = HardLinks(target.names);
    else if (target.kind == TargetKind::Regular && ::access(path.c_str(), W_OK) != 0)
        whole.problem = std::strerror(errno);
    else
        whole.problem = CreationProblem(path);
    return whole;
}

std::string WriteErrorText(int error) {
    std::string text = std::strerror(error);
    rlimit limit{};
    // EFBIG can also come from the file system's own maximum, so the limit is named only when one
    // is set. It is in bytes, whatever unit the shell's ulimit uses.
    if (error == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        text += ": the file-size limit (ulimit -f) is " +
                std::to_string(static_cast<unsigned long long>(limit.rlim_cur)) + " bytes";
    return text;
}

namespace {

// Returns a descriptor, or -1 with the reason set. The file is not emptied here, so one that is
// refused keeps its content. O_NOFOLLOW covers the last part of the path; links among its folders
// are followed.
int OpenRegularInPlace(const std::string& path, int access, std::string* reason) {
    // Not blocking: a FIFO without a reader fails at once, one with a reader is refused below.
    const int fd = ::open(path.c_str(),
                          access | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved at once, because lstat below may change errno.
        const int error = errno;
        struct stat info {};
        const bool there = ::lstat(path.c_str(), &info) == 0;
        // ELOOP also arises from too many links among the folders, so the name must itself prove
        // to be a link before it is called one.
        if (error == ELOOP && there && S_ISLNK(info.st_mode))
            *reason = kSymbolicLink;
        else if (error == ENXIO && there && S_ISFIFO(info.st_mode))
            *reason = kFifo;
        else
            *reason = std::strerror(error);
        return -1;
    }
    struct stat info {};
    std::string refused;
    // The checks use the descriptor, so they judge the very file that was opened even if the name
    // has been changed since.
    if (::fstat(fd, &info) != 0)
        refused = std::strerror(errno);
    else if (S_ISFIFO(info.st_mode))
        refused = kFifo;
    else if (!S_ISREG(info.st_mode))
        refused = kSpecial;
    else if (info.st_nlink > 1)
        refused = HardLinks(static_cast<unsigned long>(info.st_nlink));
    // O_NONBLOCK was needed for the open alone. The current flags are read first so that O_APPEND
    // survives.
    if (refused.empty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        refused = std::strerror(errno);
    if (!refused.empty()) {
        ::close(fd);
        *reason = refused;
        return -1;
    }
    return fd;
}

}  // namespace

// Old content stays and writing starts over it at byte 0; shortening the file is up to the caller.
// Unlike in OpenFileInPlace, reason must not be null.
int OpenInPlace(const std::string& path, std::string* reason) {
    return OpenRegularInPlace(path, O_WRONLY, reason);
}

// A mode that begins with 'a' keeps the content and appends; other modes empty the file. "w+"
// opens for reading and writing and truncates, "ab" opens write-only with O_APPEND.
FILE* OpenFileInPlace(const std::string& path, std::string* reason, const char* mode) {
    std::string unused;
    if (reason == nullptr) reason = &unused;
    const bool append = mode[0] == 'a';
    const int access =
        (std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY) | (append ? O_APPEND : 0);
    const int fd = OpenRegularInPlace(path, access, reason);
    if (fd < 0) return nullptr;
    // Emptied only after the checks have passed, since O_TRUNC in the open would already have
    // wiped a file refused for its hard links. On success the FILE owns the descriptor, and fclose
    // closes it.
    FILE* file = append || ::ftruncate(fd, 0) == 0 ? ::fdopen(fd, mode) : nullptr;
    if (file == nullptr) {
        *reason = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

// Belongs before the program opens its own files: with descriptor 1 closed, the next file opened
// could get that number and receive what is meant for standard output.
void OpenClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, the lower ones being open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// Built on first use and shared afterwards. SIGPIPE and SIGXFSZ are left out, as
// FailWritesInsteadOfEnding deals with them, and so is SIGKILL, which no handler can catch.
const std::vector<int>& EndingSignals() {
    static const std::vector<int> signals = [] {
        std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                 SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM,
                                 SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
        list.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
        list.push_back(SIGPWR);
#endif
        // The C library may settle the real-time range at run time, so these numbers are added by
        // a loop, not listed as constants.
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) list.push_back(s);
        return list;
    }();
    return signals;
}

namespace {
// An empty handler differs from SIG_IGN across exec: a handled signal returns to its default in
// the new program, while an ignored one would stay ignored there.
extern "C" void FailTheWrite(int) {}
}  // namespace

// Afterwards a write to a closed pipe fails with EPIPE and one past the size limit with EFBIG, so
// callers must check their writes; WriteErrorText words the second case.
void FailWritesInsteadOfEnding() {
    struct sigaction action {};
    action.sa_handler = FailTheWrite;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: only the write that met the signal fails.
    action.sa_flags = SA_RESTART;
    for (const int s : {SIGPIPE, SIGXFSZ}) ::sigaction(s, &action, nullptr);
}

}  // namespace outputs
