#pragma once

#include <QTemporaryDir>

#include <memory>

class QCoreApplication;

namespace harlo {

// Sets the program property "cwd_on_start" to the current folder; call before the command line
// is parsed.
void SetCwdOnStart(QCoreApplication& app);

// Makes the per-process temporary folder and sets the program property "proc_temp_dir" to it,
// or to the system temporary folder when it cannot be made. The caller keeps the returned
// folder alive for the life of `main`; destroying it removes the folder with its content, and so
// does the fatal-signal handler. Stale folders of killed processes are removed first.
std::unique_ptr<QTemporaryDir> SetUpProcTempDir(QCoreApplication& app);

}  // namespace harlo
