#pragma once

// What an output name stands for, decided once for both programs: every file they write (model
// files, logs, copies, dumps, engine inputs) asks here first, so that a link, a stream, a FIFO or
// a name that cannot be made is met the same way everywhere, with the system's own words.
//
// Plain POSIX and no Qt: the field solver links it as the workbench does.

#include <cstdio>
#include <string>
#include <vector>

namespace outputs {

enum class TargetKind {
    Missing,  // nothing there yet: a new file is made
    Regular,  // an existing file
    Folder,
    Fifo,
    Stream,    // a descriptor this process already has open: written through, never replaced
    Device,    // a device, a socket or another special file
    Unusable,  // the name itself cannot be used (see problem)
};

struct OutputTarget {
    TargetKind kind = TargetKind::Unusable;
    // The name itself is a symbolic link (a dangling one too); the kind is what it leads to.
    bool link = false;
    bool dangling = false;
    // Names of a regular file (more than one: hard links elsewhere share its content).
    unsigned long names = 0;
    // For a stream: the descriptor to write.
    int descriptor = -1;
    // For an unusable name: why, in the system's words ("File name too long").
    std::string problem;
};

// Resolves `path` once. "-", /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N and
// /proc/<this process>/fd/N are streams, and so is any name whose links lead to one of them or
// to the very file standard output or standard error goes to: a stream reached through a link
// is the stream, and the file behind it (one the shell appends to) is never replaced.
OutputTarget ResolveOutputTarget(const std::string& path);

// Why a new file cannot be made at `path`, in the system's words, checked on the whole path
// before anything is written: a path or a name too long, a folder on the way missing or not a
// folder, no write permission for the folder, a read-only file system. Empty when it can.
std::string CreationProblem(const std::string& path);

// A file written whole is made beside its name and renamed over it. How its name takes it, the
// same for every such output of both programs: a name that stands for a stream (see above) is
// written through; a symbolic link that leads anywhere else (to a file, a folder or nothing), a
// folder, a FIFO, a device, a file with more than one name, a file that cannot be written or a
// name that cannot be made is refused, in the words OpenInPlace uses, and nothing is written
// (what a link leads to never is). Neither: the file of its own is made or replaced.
struct WholeFileTarget {
    int stream = -1;      // the descriptor of a stream, else -1
    std::string problem;  // why the name is refused; empty when it is not
};
WholeFileTarget ResolveWholeFile(const std::string& path);

// The system's reason for a failed write; over the file-size limit, with the limit.
std::string WriteErrorText(int error);

// Opens a file that is written in place while the program runs (a log): only a regular file
// of one name, never through a symbolic link, never a FIFO or a device (the open does not
// wait), made when missing, not truncated. The descriptor, or -1 with the reason in *reason.
int OpenInPlace(const std::string& path, std::string* reason);
// The same as a stream, in fopen's `mode` ("w", "w+", "a", "a+"): emptied unless appended to.
// For every file the programs write directly (a table, a mesh log, a trace, a solver's input);
// null with the reason in *reason when given.
FILE* OpenFileInPlace(const std::string& path, std::string* reason = nullptr,
                      const char* mode = "w");

// Opens /dev/null on each standard descriptor that is closed, first thing at start: a file the
// program opens later would otherwise take its number, and what goes to that stream (a line, a
// table named "/dev/stdout") would land in the file.
void OpenClosedStandardStreams();

// The signals whose usual effect ends the process and that a handler may catch: the requests
// to end, the timers, the user signals, the crashes and the realtime signals. SIGPIPE and
// SIGXFSZ are not among them: a program treats them as failed writes.
const std::vector<int>& EndingSignals();

// A reader that went away (SIGPIPE) and the file-size limit (SIGXFSZ) fail the write that met
// them instead of ending the process. Caught rather than ignored, so that programs this process
// starts get the usual effect back.
void FailWritesInsteadOfEnding();

}  // namespace outputs
