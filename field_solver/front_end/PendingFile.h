#pragma once

// A file written under a temporary name beside its final path and renamed into place only when
// it is complete, so that a failed run never leaves a half-written file under the real name.

#include <cstdio>
#include <ctime>
#include <string>

// Removes every pending temporary file when the process is ended by SIGINT, SIGTERM, SIGHUP or
// SIGQUIT, goes over its file-size or CPU limit (SIGXFSZ, SIGXCPU), or dies of SIGSEGV, SIGBUS,
// SIGFPE or SIGABRT, then lets the signal take its usual effect. The program calls it once at
// start.
void removePendingFilesOnSignals();

// A run ended by SIGKILL leaves its pending files behind. Removes the pending files of
// `finalPath` (its name, '.', six letters or digits) that this user owns, that were last
// written before `before` and that no live writer holds locked; returns how many.
int removeStalePendingFiles(const std::string& finalPath, time_t before);

class PendingFile {
public:
    explicit PendingFile(std::string finalPath);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // False when the temporary file could not be made (the final path's folder is not
    // writable) or the final path is a file its owner may not write (it is never replaced).
    bool isValid() const { return file_ != nullptr; }
    FILE* file() const { return file_; }
    const std::string& path() const { return final_; }
    const std::string& temporaryPath() const { return temporary_; }
    // Closes the file and renames it into place; false (and nothing in place) when anything
    // written failed.
    bool commit();
    // Closes and removes the temporary file.
    void drop();

private:
    std::string final_;
    std::string temporary_;
    FILE* file_ = nullptr;
    int slot_ = -1;  // entry in the signal handler's list
};
