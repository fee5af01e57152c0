#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace harlo {

// Writes all bytes into an open QSaveFile and renames it over the target. QSaveFile::commit
// alone does not notice a short write in its final flush (a full disk, a file-size limit) and
// would install the cut file, so every step is checked and a failure cancels the write; the old
// file then stays as it was. On failure the device's error text goes to *error when given.
bool WriteAndCommit(QSaveFile& file, const QByteArray& bytes, QString* error = nullptr);

// Why a file written whole cannot be written at `path` (outputs::ResolveWholeFile: a symbolic
// link, a folder, a FIFO, a device, a file of several names, no permission, a name that cannot
// be made), empty when it can; *stream, when given, gets the descriptor of a name that stands
// for a stream, else -1.
QString WholeFileProblem(const QString& path, int* stream = nullptr);

// Every file the workbench writes whole goes here: a name that stands for a stream (see
// OutputStreamDescriptor) is written through; a name WholeFileProblem refuses is not written;
// any other is written beside itself and renamed over, so a failed write keeps the old file.
// False with the reason in *error when given.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Replaces `target` by a byte copy of `source` through a temporary file beside the target: a
// source that cannot be read (a folder, no permission) or a failed write leaves the target as it
// was. False then, with the reason in *error when given.
bool CopyFileSafely(const QString& source, const QString& target, QString* error = nullptr);

// Clears a name the program makes its own file at (a split's copy, a copied result): whatever
// stands there goes, a symbolic link itself (a dangling one too) rather than what it leads to,
// so that the new file is made at the name and never written through a link into another file.
// True when nothing is left at the name.
bool RemoveName(const QString& path);

// The descriptor an output name stands for: "-", /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N name a stream this process already has open, and so does a link that leads
// to one of them or to the file standard output or error goes to; it is written through, never
// replaced by a new file (the file behind it may be one the shell appends to). -1 for any
// other name.
int OutputStreamDescriptor(const QString& path);
// Writes all bytes to an open descriptor at its own position (appending where it was opened to
// append). False with the system's reason when it is not open for writing or a write fails.
bool WriteToDescriptor(int fd, const QByteArray& bytes, QString* error = nullptr);

// Whether two paths name one existing file (links and "./" resolved).
bool SameFile(const QString& a, const QString& b);

}  // namespace harlo
