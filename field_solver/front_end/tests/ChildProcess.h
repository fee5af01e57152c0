#pragma once

// Runs orlaRun or a function in a child process and collects what it printed.

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct ChildResult {
    int exitStatus = -1000;  // 0..255 when it exited, -1000 otherwise
    int signal = 0;          // terminating signal, 0 when it exited
    std::string out;
    std::string err;
};

// A fresh empty directory under the system temp folder, removed when the test program ends.
std::string makeTempDir();
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
// A .imp text whose FREQUENCY section's SOLVER line names the solver of its last SOLVER line
// (the solution settings'): a run has one solver, and fixtures change the settings' line.
std::string oneSolver(std::string imp);
// The microstrip example with `points` ("1e9 1e9 1") in place of its frequencies.
std::string microstripAt(const std::string& points);
// `text` with its first `from` replaced by `to`; a test fails where `from` is not there.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to);

ChildResult runOrlaRun(const std::vector<std::string>& args, const std::string& workDir);
// The same, with `beforeExec` run in the child just before orlaRun starts (limits, signals).
ChildResult runOrlaRun(const std::vector<std::string>& args, const std::string& workDir,
                       const std::function<void()>& beforeExec);
// Runs orlaRun until its standard output shows `marker`, then ends it with SIGKILL (as a machine
// that goes down would), and waits for it. `out` holds what it printed.
ChildResult runOrlaRunKilledAt(const std::vector<std::string>& args, const std::string& workDir,
                               const std::string& marker);
// Runs orlaRun until its standard output shows `marker`, then calls `atMarker` with the child's
// process id (to send it signals), and waits for it. With `wrapper` ("timeout", "-s", "INT",
// "3600") the child is that program, which starts orlaRun.
ChildResult runOrlaRunSignalledAt(const std::vector<std::string>& args, const std::string& workDir,
                                  const std::string& marker,
                                  const std::function<void(pid_t)>& atMarker,
                                  const std::vector<std::string>& wrapper = {});
// The same as runOrlaRun with `beforeExec`, its standard output and error read through pipes:
// what it prints reaches the test even when the child may write no file (a file-size limit).
ChildResult runOrlaRunPiped(const std::vector<std::string>& args, const std::string& workDir,
                            const std::function<void()>& beforeExec);
ChildResult runInChild(const std::function<void()>& body);

// Entries of the last frequency block of an LCF text, by name ("L1,1" ...).
std::map<std::string, double> lcfLastBlock(const std::string& lcf);
// Names in a folder, sorted, without the dot files.
std::vector<std::string> filesIn(const std::string& dir);
// Every name in a folder but "." and "..", sorted, the dot files included.
std::vector<std::string> entriesIn(const std::string& dir);
