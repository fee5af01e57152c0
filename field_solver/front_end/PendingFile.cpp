#include "PendingFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

PendingFile::PendingFile(std::string finalPath) : final_(std::move(finalPath)) {
    std::string pattern = final_ + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    // mkstemp makes the file private; the finished file gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "w+");
    if (file_ == nullptr) {
        close(fd);
        unlink(pattern.c_str());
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
    if (!written || !closed || std::rename(temporary_.c_str(), final_.c_str()) != 0) {
        unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    return true;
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
}
