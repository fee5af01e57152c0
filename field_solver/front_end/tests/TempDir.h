#pragma once

// An owned, fresh, empty folder under the system temp folder ($TMPDIR, else /tmp); it and all
// it holds go when the object does, so test runs leave nothing behind.

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool isValid() const { return !path_.empty(); }
    // Absolute path, empty when the folder could not be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
