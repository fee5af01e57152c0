#pragma once

// The .imp file of a run, read whole into memory before the reader sees it: a file the reader
// could never finish (/dev/zero, a pipe that never ends, a file of gigabytes, one line without
// end) is refused with the line where it went wrong, and the run's own outputs can never be
// one of its inputs.

#include <cstdio>
#include <string>
#include <vector>

// Largest .imp file and longest line taken; no cross-section needs more.
constexpr long long kMaxInputBytes = 64LL * 1024 * 1024;
constexpr long long kMaxInputLineLength = 65536;

// Reads `path` into `text`. 0, or an error code with a line for the user in `message` (a
// folder, an empty file, a NUL byte, an overlong line, a file beyond the size limit).
int loadInputFile(const std::string& path, std::string* text, std::string* message);

// True when both paths name the same existing file (same device and inode: hard links and
// symbolic links included).
bool isSameFile(const std::string& a, const std::string& b);

// True when `path` names an existing folder.
bool isFolder(const std::string& path);

// What a file that is not a regular one is ("a FIFO", "a folder", "a character device", "a
// block device", "a socket"); empty for a regular file.
std::string nonRegularFileKind(unsigned int mode);

// Opens `path` for reading only when it is a regular file, without ever waiting on it (a FIFO
// without a writer, a device). Null on failure: `kind` then names what the path is when it is
// no regular file, else it is empty and errno holds the system's reason.
FILE* openRegularFile(const std::string& path, const char* mode, std::string* kind);

// Each existing file of `paths` (with the role and the .imp line that named it) that is not a
// regular file: 0, or -2312 with a line for the user in `message`.
struct NamedInput {
    std::string path;
    std::string role;  // "the process file"
    int line;          // 0 when unknown
};
int checkInputsAreRegularFiles(const std::vector<NamedInput>& inputs, std::string* message);
