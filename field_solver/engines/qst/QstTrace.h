#pragma once

// Traces and the fatal answer of the QST solver. Every trace line goes out in one locked write,
// so the lines of the threads of the surface fill never interleave. Trace files (the ".m" dumps)
// land in the run's output folder, never in whatever the current directory happens to be.

#include <cstdio>
#include <string>

// Outcome of broken input that the solver cannot repair: the message is printed and the run
// ends with status 1 (the entry maps this code).
constexpr int kQstFatal = -9001;  // kOrlaExitStatusOne

// Trace level of ORLA_QST_DEBUG; read again at each entry and each new geometry record.
int qstTraceLevel();
void qstReadTraceLevel();
void qstSetTraceLevel(int level);

// printf-style line to standard error (or standard output), written whole under one lock.
void qstTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void qstTraceStdout(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "ORLA Error: [QST] <text>" on standard error; returns kQstFatal for the caller to pass up.
int qstError(const char* text);

// Folder of the trace dumps: the folder of the run's model file, set by the entry operations.
void qstSetTraceFolder(const std::string& folder);
std::string qstTraceFilePath(const char* name);
// Folder part of a path ("." when it has none).
std::string qstFolderOf(const std::string& path);

// Processor time of the process in seconds.
double qstCpuSeconds();

// Value of an environment variable as an integer or a real; false when it is not set.
bool qstEnvInt(const char* name, int* value);
bool qstEnvReal(const char* name, double* value);
