#include "app/StartupProperties.h"

#include "app/ProcessFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QVariant>

namespace harlo {

void SetCwdOnStart(QCoreApplication& app) {
    app.setProperty("cwd_on_start", QDir::currentPath());
}

std::unique_ptr<QTemporaryDir> SetUpProcTempDir(QCoreApplication& app) {
    // A process that was killed could not remove its folder; this start does, once it is sure
    // the owner is gone.
    RemoveStaleProcessFolders(QDir::tempPath());
    auto folder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/harlo-XXXXXX"));
    app.setProperty("proc_temp_dir", folder->isValid() ? folder->path() : QDir::tempPath());
    if (folder->isValid()) {
        // Known to the signal handler before the mark shows the folder in use.
        SetSignalRemovedFolder(folder->path());
        MarkProcessFolder(folder->path());
    }
    return folder;
}

}  // namespace harlo
