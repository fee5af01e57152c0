#pragma once

namespace harlo {

class ExternalProcess;

// The process-wide list of the headless runs' child process objects, kept as weak references
// so that an object destroyed by its run is skipped. Appended to on the GUI thread only.
void registerBatchProcess(ExternalProcess* process);
// Stops every live child of the list with what it started (see ExternalProcess::Stop).
void stopBatchProcesses();

// Prints the two crash lines, ends every running child with what it started (a terminate
// request, a kill after the grace time), removes the files the run made for itself beside the
// project and the per-process temporary folder, and ends the process with 1.
[[noreturn]] void onFatalSignal(int signalNumber);
// For every signal of outputs::EndingSignals that the parent did not set to be ignored.
void installFatalSignalHandlers();

// While one lives, an ending signal other than a crash waits, and is handled as the last one
// ends: a run makes a file of its own, writes it and notes it under one, so that no signal finds
// the file made but not yet noted, or the temporary file of its write beside it. Never held
// across a child's run, which a signal must end at once.
class EndingSignalsDeferred {
public:
    EndingSignalsDeferred();
    ~EndingSignalsDeferred();
    EndingSignalsDeferred(const EndingSignalsDeferred&) = delete;
    EndingSignalsDeferred& operator=(const EndingSignalsDeferred&) = delete;
};

// No console to reattach to on this platform: the parent's streams are already ours.
void attachParentConsole();

}  // namespace harlo
