#pragma once

// A file written under a temporary name beside its final path and renamed into place only when
// it is complete, so that a failed run never leaves a half-written file under the real name.
//
// The temporary file lives in a folder of the program's own beside the final path, named
// ".<final name>.orlaRun-pending-XXXXXX" (".orlaRun-pending-XXXXXX" when the final name is
// long), next to a mark file that says whose pending file it is and stays locked while its
// writer lives. Only such a folder whose mark proves it is the program's is ever cleaned up;
// a user's file is never taken for one, whatever its name.

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// Removes every pending temporary file when the process is ended by any signal a handler can
// catch (a request to end, a timer, a user signal, a crash), then lets the signal take its
// usual effect; signals that come during the clean-up wait for it. SIGPIPE and SIGXFSZ end
// nothing: a closed standard output or a file over the file-size limit fails its writes
// instead. The program calls it once at start.
void removePendingFilesOnSignals();
// The system's reason for a failed write; over the file-size limit with the limit.
std::string writeErrorText(int error);

// A run ended by SIGKILL leaves its pending folders behind. Removes the pending folders beside
// `finalPaths` that this user owns, whose mark names one of these files, was written before
// `before` and is held by no live writer; returns how many. Nothing else is touched: a folder
// holding anything but the program's two files stays.
int removeStalePendingFiles(const std::vector<std::string>& finalPaths, const timespec& before);

// A file descriptor under a stream, and the errno of the stream's first failed write or close
// (a full disk shows only when the buffer goes out, long after the write that filled it).
struct WriteChannel {
    int fd = -1;
    int error = 0;
};
// A stream over the channel's descriptor, which it takes over; null when none can be made.
FILE* openWriteChannel(WriteChannel* channel, const char* mode);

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
    // written failed, with the system's reason in failure().
    bool commit();
    // The system's reason (strerror) of the last failed commit, or why the file could not be
    // made; empty after a good commit.
    const std::string& failure() const { return failure_; }
    // The system's reason (strerror) of the first write into the file that failed; empty when
    // none did.
    std::string writeFailure() const;
    // Closes and removes the temporary file.
    void drop();

private:
    void removeFolder();

    WriteChannel channel_;

    std::string final_;
    std::string folder_;
    std::string temporary_;
    std::string failure_;
    FILE* file_ = nullptr;
    int markFd_ = -1;
    int slot_ = -1;  // entry in the signal handler's list
};
