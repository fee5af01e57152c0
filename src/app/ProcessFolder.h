#pragma once

#include <QString>

// The per-process temporary folder ("harlo-XXXXXX" in the system temporary folder): marked
// with its owner, removed on the handled signals, and, when a killed process could not remove
// it, by the next start once its owner is known to be gone.
namespace harlo {

// Name of the owner mark inside the folder: "<pid> <start time> <pid namespace>\n".
QString ProcessFolderMarkName();

// Writes the owner mark of this process into the folder; false when it cannot be written.
bool MarkProcessFolder(const QString& folder);

// Removes the folders "harlo-XXXXXX" in `parent` that are ours and whose owner is gone: owned by
// this user, not a link, marked by a process of this process's namespace that no longer runs
// (no such process, or one started at another time). Anything else is left alone. Returns the
// folders removed.
QStringList RemoveStaleProcessFolders(const QString& parent);

// The folder that the fatal-signal handler removes with its content; empty: none.
void SetSignalRemovedFolder(const QString& folder);
// Removes that folder with its content using system calls only; for the signal handler.
void RemoveSignalRemovedFolder();

}  // namespace harlo
