#pragma once

#include "app/BatchRunRequest.h"

#include <QString>
#include <QStringList>

namespace harlo {

// The project operations of the batch actions; they log through the batch logger and answer
// 0 / -1 (or an empty path). A project the project reader refuses throws out of them.

// Reads the request's project, upgrades it through the converter and writes the upgraded
// project to `outputFile` (encrypted), merging the request's split-table file when one is
// named. Updating a file in place leaves "<project>.bak" beside it.
int updateProject(const BatchRunRequest& request, const QString& outputFile);
int dumpSplitTable(const BatchRunRequest& request, const QString& csvFile);
// A temporary copy of the request's project with its split-table file merged in; its path is
// added to `temporaryFiles`, whose owner removes the files.
QString mergeSplitTableIntoCopy(const BatchRunRequest& request, QStringList& temporaryFiles);

// True when the file reads (plain or enciphered under this installation's key) as a project or
// a legacy engine document; otherwise the reader's messages, with the reason, are logged.
bool readsAsProject(const QString& path);

// The path whose folder the copy action creates for its destination (split 1).
QString ResolveCopyDestination(const QString& destination);

}  // namespace harlo
