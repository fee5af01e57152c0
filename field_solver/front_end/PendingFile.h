#pragma once

// A file written under a temporary name beside its final path and renamed over it on commit;
// deleted otherwise, so a failed write leaves neither an empty nor a half-written file.

#include <string>

class PendingFile {
public:
    explicit PendingFile(const std::string& finalPath);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool isValid() const { return !temporary_.empty(); }
    const std::string& temporaryPath() const { return temporary_; }
    // Renames the temporary file over the final path; false when that fails.
    bool commit();

private:
    std::string final_;
    std::string temporary_;
};
