#pragma once

#include <QString>

// Files a headless run makes for itself beside the project (a working copy, its backup, the
// engine input made from it): each is noted by its exact path once this run has made it, and
// goes when the run ends, or when a handled signal ends it. Nothing else is ever removed here.
namespace harlo {

// Notes a file this run has just made. Table full: the file is not noted (and stays).
void NoteRunFile(const QString& path);
// Whether the path is one this run made for itself.
bool IsRunFile(const QString& path);
// Removes every noted file and forgets it.
void RemoveRunFiles();
// The same with system calls only, for the fatal-signal handler.
void RemoveRunFilesOnSignal();

}  // namespace harlo
