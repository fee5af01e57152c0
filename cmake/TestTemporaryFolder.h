// Every test program (and every program it starts, through TMPDIR) works under a temporary
// folder of its own that is removed when the program ends, so test runs leave nothing behind in
// the system's temporary folder.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace harlo::test {

class TestTemporaryFolder {
public:
    TestTemporaryFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
        if (base != nullptr) previous_ = base;
        hadPrevious_ = base != nullptr;
        // Short on purpose: sockets made below it must stay within the socket path limit.
        pattern += "/ht-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) return;
        path_ = pattern;
        // As open as the system's own: some tests act as another user for a while.
        chmod(path_.c_str(), 01777);
        setenv("TMPDIR", path_.c_str(), 1);
    }
    ~TestTemporaryFolder() {
        if (path_.empty()) return;
        if (hadPrevious_)
            setenv("TMPDIR", previous_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestTemporaryFolder(const TestTemporaryFolder&) = delete;
    TestTemporaryFolder& operator=(const TestTemporaryFolder&) = delete;

private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace harlo::test
