#pragma once

#include "app/BatchRunRequest.h"

#include <QString>
#include <QStringList>

namespace harlo {

// The project operations of the batch actions; they log through the batch logger and answer
// 0 / -1 (or an empty path). A project the project reader refuses throws out of them.

// Reads the request's project, upgrades it through the converter and writes the upgraded
// project to `outputFile` (encrypted), merging the request's split-table file when one is
// named. Updating a file in place leaves "<project>.bak" beside it, or, when that name is taken,
// "<project>.bak.N" with the first free N.
int updateProject(const BatchRunRequest& request, const QString& outputFile);
// Writes the project's split table as CSV; refuses an output that is the project itself.
int dumpSplitTable(const BatchRunRequest& request, const QString& csvFile);
// A temporary copy of the request's project with its split-table file merged in; its path is
// added to `temporaryFiles`, whose owner removes the files.
QString mergeSplitTableIntoCopy(const BatchRunRequest& request, QStringList& temporaryFiles);

// Enciphers `text` (taken, and dropped once the cipher holds it) and puts it in place of `path`
// through a temporary file beside it, or writes it through the stream the name stands for. On
// failure the file is as it was and `reason` holds the system's words.
bool WriteEncipheredText(QByteArray text, const QString& path, QString& reason);

// The path whose folder the copy action creates for its destination (split 1).
QString ResolveCopyDestination(const QString& destination);

}  // namespace harlo
