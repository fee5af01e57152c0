#pragma once

#include <QString>
#include <QStringList>

// Files a headless run makes for itself beside the project (a working copy, its backup, the
// engine input made from it): each is noted by its exact path once this run has made it, and
// goes when the run ends, or when a handled signal ends it. Nothing else is ever removed here.
//
// A run ended by SIGKILL cannot remove them, so every folder that holds one also holds the
// run's mark, ".harlo-run-XXXXXX": its own line, the project's name, then a record of each file
// it noted there (name, device, inode, size, modification time), written again where the file
// has changed each time the run records its files; the last record of a name counts. The mark stays locked while the run
// lives; a later run removes what a mark lists only when the mark proves it is a dead run's and
// the file is still the very one the run recorded (below).
namespace harlo {

// The project whose run this is; its name goes into the marks, and the files a mark lists must
// be named as this run names its files.
void SetRunProject(const QString& projectFile);
// Notes a file this run has just made, or records a noted file again after a change. Table
// full: the file is not noted (and stays).
void NoteRunFile(const QString& path);
// Records again every noted file that has changed since its last record: before a child runs,
// so that what a kill meanwhile leaves is recognised.
void RecordRunFiles();
// Whether `name` (no folder) has the form of a file a run of `projectFile` makes for itself.
bool HasRunFileForm(const QString& name, const QString& projectFile);
// Whether the path is one this run made for itself.
bool IsRunFile(const QString& path);
// Removes every noted file and forgets it, then this run's marks.
void RemoveRunFiles();
// The same with system calls only, for the fatal-signal handler.
void RemoveRunFilesOnSignal();

// Removes, in `folder`, what killed runs left: for each mark that this user owns, that is a
// regular file with no other link, that begins with the run's line and that no live run holds
// locked, the files it lists that have the form of that project's run files, are regular files
// of this user with no other link (a symlink or a hard-linked file in a listed name stays) and
// still have the device, inode, size and time the mark recorded; then the mark. A file that no
// mark lists, or that does not match its record, is never touched, whatever its name. Returns
// the paths removed.
QStringList RemoveStaleRunFiles(const QString& folder);

}  // namespace harlo
