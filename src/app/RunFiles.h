#pragma once

#include <QString>
#include <QStringList>

// Files a headless run makes for itself beside the project (a working copy, its backup, the
// engine input made from it): each is noted by its exact path once this run has made it, and
// goes when the run ends, or when a handled signal ends it. Nothing else is ever removed here.
//
// A run ended by SIGKILL cannot remove them, so every folder that holds one also holds the
// run's mark, ".harlo-run-XXXXXX": its own line, then the name of each file it noted there. The
// mark stays locked while the run lives; a later run removes what a mark lists only when the
// mark proves it is a dead run's (below).
namespace harlo {

// Notes a file this run has just made. Table full: the file is not noted (and stays).
void NoteRunFile(const QString& path);
// Whether the path is one this run made for itself.
bool IsRunFile(const QString& path);
// Removes every noted file and forgets it, then this run's marks.
void RemoveRunFiles();
// The same with system calls only, for the fatal-signal handler.
void RemoveRunFilesOnSignal();

// Removes, in `folder`, what killed runs left: for each mark that this user owns, that is a
// regular file with no other link, that begins with the run's line and that no live run holds
// locked, the files it lists that are regular files of this user with no other link (a symlink
// or a hard-linked file in a listed name stays), then the mark. A file that no mark lists is
// never touched, whatever its name. Returns the paths removed.
QStringList RemoveStaleRunFiles(const QString& folder);

}  // namespace harlo
