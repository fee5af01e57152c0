#include "app/StartupProperties.h"

#include <QCoreApplication>
#include <QDir>
#include <QVariant>

namespace harlo {

void SetCwdOnStart(QCoreApplication& app) {
    app.setProperty("cwd_on_start", QDir::currentPath());
}

std::unique_ptr<QTemporaryDir> SetUpProcTempDir(QCoreApplication& app) {
    auto folder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/harlo-XXXXXX"));
    app.setProperty("proc_temp_dir", folder->isValid() ? folder->path() : QDir::tempPath());
    return folder;
}

}  // namespace harlo
