#include "InputFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

int refuse(std::string* message, int code, long long line, const std::string& what) {
    if (message != nullptr)
        *message = "ORLA input error: line " + std::to_string(line) + ": " + what + "\n";
    return code;
}

}  // namespace

int loadInputFile(const std::string& path, std::string* text, std::string* message) {
    text->clear();
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (message != nullptr)
            *message = "ORLA input error: " + path + " is a folder, not a .imp file\n";
        return -2312;
    }
    std::unique_ptr<FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        if (message != nullptr) *message = "Can't open file " + path + " to read \n";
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
        text->append(block, got);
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
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
