#pragma once

#include "framework/Logger.h"

#include <QDomDocument>

#include <functional>
#include <memory>
#include <vector>

// Writes a plug-in's section into the project document before a save; false stops the save.
using ProjectDumpCallback = std::function<bool(QDomDocument document)>;

// The main window's save of the open project: the window's own state (`prepare`), dump
// callbacks, snapshot, inherent jitter values in place, encrypted save to the project path
// (".harloe" appended when it has another suffix, so a plain source file is never
// overwritten), normalisation back to the edit form.
bool saveProject(const std::vector<ProjectDumpCallback>& dumpCallbacks,
                 const std::shared_ptr<harlo::Logger>& logger,
                 const std::function<void()>& prepare = {});
