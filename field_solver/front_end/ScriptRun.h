#pragma once

// Runs an outside program without a shell: the arguments go to it as a list, so no text of an
// input file or setting is ever read as command syntax.

#include <string>
#include <vector>

// Runs program with args (argv[0] is the program) in workDir, with extraEnvironment ("NAME=value"
// entries that replace or add to a copy of this process's environment; this process's own
// environment is left alone) and standard error written to errorPath. The exit status, or -1
// when it could not be started or did not exit normally.
int runScript(const std::string& program, const std::vector<std::string>& args,
              const std::string& workDir, const std::vector<std::string>& extraEnvironment,
              const std::string& errorPath);
