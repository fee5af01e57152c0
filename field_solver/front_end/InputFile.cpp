/*
 * Checks, opens and reads input files, refusing directories, FIFOs, devices and sockets. The text
 * loader opens through the regular-file opener, which tests the descriptor it has just opened,
 * then scans the bytes block by block before keeping them. A separate check goes over a list of
 * named inputs by path without opening them. Failures come back as negative codes, with a message
 * when the caller passes a string for it.
 */
#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    // unique_ptr skips its deleter for a null pointer, so a failed open never reaches fclose.
    void operator()(FILE* f) const { std::fclose(f); }
};

// Hands the code back so that a caller can fill the message and return in one statement.
int refuse(std::string* message, int code, long long line, const std::string& what) {
    if (message != nullptr)
        *message = "ORLA input error: line " + std::to_string(line) + ": " + what + "\n";
    return code;
}

}  // namespace

// An empty result means a regular file; callers test for that rather than for a particular kind.
std::string nonRegularFileKind(unsigned int mode) {
    if (S_ISREG(mode)) return std::string();
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

FILE* openRegularFile(const std::string& path, const char* mode, std::string* kind) {
    if (kind != nullptr) kind->clear();
    // Non-blocking, so that a FIFO without a writer (or a device) never holds the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Asking the descriptor, not the path, makes the answer hold for the very file that will be
    // read, even if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0) {
        // close may overwrite errno, which the caller turns into its message.
        const int reason = errno;
        close(fd);
        errno = reason;
        return nullptr;
    }
    const std::string what = nonRegularFileKind(info.st_mode);
    if (!what.empty()) {
        close(fd);
        if (kind != nullptr) *kind = what;
        errno = EINVAL;
        return nullptr;
    }
    // Non-blocking was wanted for the open alone; the stream reads in the ordinary way.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close. The descriptor is read-only, so mode has to be a reading one.
    FILE* file = fdopen(fd, mode);
    if (file == nullptr) {
        const int reason = errno;
        close(fd);
        errno = reason;
    }
    return file;
}

int checkInputsAreRegularFiles(const std::vector<NamedInput>& inputs, std::string* message) {
    for (const NamedInput& input : inputs) {
        struct stat info {};
        // A missing file is its reader's to report; stat never waits on a FIFO.
        if (input.path.empty() || stat(input.path.c_str(), &info) != 0) continue;
        const std::string what = nonRegularFileKind(info.st_mode);
        if (what.empty()) continue;
        if (message != nullptr)
            *message =
                "ORLA input error: " +
                (input.line > 0 ? "line " + std::to_string(input.line) + ": " : std::string()) +
                input.role + " " + input.path + " is " + what +
                ", not a regular file: only files are read\n";
        // The first offending input ends the check, so later ones go unreported.
        return -2312;
    }
    return 0;
}

int loadInputFile(const std::string& path, std::string* text, std::string* message) {
    text->clear();
    std::string kind;
    std::unique_ptr<FILE, FileCloser> in(openRegularFile(path, "rb", &kind));
    if (!in) {
        if (message != nullptr)
            *message =
                !kind.empty()
                    ? "ORLA input error: " + path + " is " + kind + ", not a .imp file\n"
                    : "Can't open file " + path + " to read (" + std::strerror(errno) + ")\n";
        return -2312;
    }
    // Read in blocks and look at each as it comes, so that an endless source ends at its first
    // fault instead of filling memory.
    long long line = 1, lineLength = 0, bytes = 0;
    char block[65536];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, in.get());
        for (size_t i = 0; i < got; ++i) {
            const char c = block[i];
            // Newlines count here, and a file of exactly kMaxInputBytes still passes.
            if (++bytes > kMaxInputBytes)
                return refuse(message, -2322, line,
                              "the file is larger than " + std::to_string(kMaxInputBytes >> 20) +
                                  " MB; no cross-section needs that much");
            if (c == '\0')
                return refuse(message, -2322, line,
                              "the file holds a NUL byte: it is no text file");
            if (c == '\n') {
                ++line;
                lineLength = 0;
            } else if (++lineLength > kMaxInputLineLength) {
                return refuse(message, -2322, line,
                              "the line is longer than " + std::to_string(kMaxInputLineLength) +
                                  " characters");
            }
        }
        // Appended only once the whole block has passed, so after a refusal text holds just the
        // earlier blocks.
        text->append(block, got);
        // A short count means end of file or a read error, which ferror tells apart below. A file
        // of 70000 bytes gives 65536, then 4464 and stops; one of exactly 65536 needs a second
        // pass that gets 0.
        if (got < sizeof block) break;
    }
    if (std::ferror(in.get())) {
        if (message != nullptr) *message = "ORLA input error: " + path + " cannot be read\n";
        return -2314;
    }
    if (text->empty()) return refuse(message, -2322, 1, "the file is empty");
    return 0;
}

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (a.empty() || b.empty() || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return false;
    // Device and inode together identify a file, so links and different spellings of one path
    // compare equal.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
