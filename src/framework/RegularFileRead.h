#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The one way harlo reads a file it is given from outside (a project, a split table, a KESTR
// configuration, the key file, the installation settings): only a regular file, only up to a
// size limit, so that a FIFO, a device or a huge file is refused at once instead of hanging the
// program or filling its memory. The limits are listed in README.md.
namespace harlo {

// Projects, engine and channel documents, and every other text or XML file read whole.
constexpr qint64 kMaxDocumentBytes = 256 * 1024 * 1024;
// The installation settings file (an INI file of a few dozen lines).
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;
// The cipher key file: three short lines.
constexpr qint64 kMaxKeyFileBytes = 4096;
// Step-response waveforms (HSPICE transient files, CSV), which a long simulation makes large.
constexpr qint64 kMaxWaveformBytes = 1024LL * 1024 * 1024;

struct RegularFileRead {
    QByteArray bytes;
    // Why the file was not read, as words that follow "<path>: " ("it is a FIFO (named pipe),
    // not a regular file"); empty when it was.
    QString problem;
    bool ok() const { return problem.isEmpty(); }
};

// Why `path` cannot be read as a regular file of at most `limit` bytes, judged from its status
// alone (links followed), without opening it; empty when a read may be tried.
QString RegularFileProblem(const QString& path, qint64 limit);

// Reads the whole of `path`. Refuses at once what RegularFileProblem refuses; the file is opened
// without waiting (a FIFO put in its place meanwhile does not block) and checked again once
// open, and a file that grew past the limit is refused too.
RegularFileRead ReadRegularFile(const QString& path, qint64 limit);

// The first `count` bytes of a regular file within `limit` (fewer when it is shorter).
RegularFileRead ReadRegularFileHead(const QString& path, qint64 limit, qint64 count);

// Opens `file` read-only on `path` under the same checks, for a reader that streams it; the
// problem when it refuses (the file is then closed), empty when `file` is open.
QString OpenRegularFile(QFile& file, const QString& path, qint64 limit,
                        QIODevice::OpenMode mode = QIODevice::ReadOnly);

}  // namespace harlo
