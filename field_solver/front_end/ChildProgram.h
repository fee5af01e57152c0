#pragma once

// Runs an outside program from an argument list (no shell) and waits for it.

#include <string>
#include <vector>

struct ChildProgram {
    std::vector<std::string> argv;  // argv[0] is the program path
    bool quiet = false;             // standard output to /dev/null
    std::string libraryPath;        // LD_LIBRARY_PATH of the child only; empty leaves it alone
};

// A program name without a '/' looked up in the absolute folders of PATH only; a path is kept
// as given. Empty when no such program is found.
std::string programInPath(const std::string& name);

// The program's exit status; -1 when it could not be started or did not exit normally. When
// it fails, `failure` (if given) says how: "was not found", "ended with exit status 1", ...
int runChildProgram(const ChildProgram& program, std::string* failure = nullptr);
