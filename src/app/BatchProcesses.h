#pragma once

namespace harlo {

class ExternalProcess;

// The process-wide list of the headless runs' child process objects, kept as weak references
// so that an object destroyed by its run is skipped. Appended to on the GUI thread only.
void registerBatchProcess(ExternalProcess* process);
// Kills every live child of the list at once (no wait).
void stopBatchProcesses();

// Prints the two crash lines, stops the batch processes and ends the process with 1.
[[noreturn]] void onFatalSignal(int signalNumber);
// SIGSEGV, SIGABRT, SIGILL, SIGFPE and SIGINT, in that order.
void installFatalSignalHandlers();

// No console to reattach to on this platform: the parent's streams are already ours.
void attachParentConsole();

}  // namespace harlo
