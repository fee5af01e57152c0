#include "framework/tests/support/ConverterInstall.h"

#include <QDir>
#include <QFile>

namespace harlo {

ConverterInstall::ConverterInstall() {
    // Kept apart from the value, because qgetenv gives an empty array for an unset variable too.
    hadPrevious_ = qEnvironmentVariableIsSet("HARLO_INSTALL_DIR");
    previous_ = qgetenv("HARLO_INSTALL_DIR");
    if (!dir_.isValid()) return;
    root_ = dir_.path();
    const QString folder = root_ + QStringLiteral("/bin/HARLO_converter");
    QFile script(folder + QStringLiteral("/run_HARLO_converter.sh"));
    // The folder must exist before the script can be opened in it.
    valid_ = QDir().mkpath(folder) && script.open(QIODevice::WriteOnly) &&
             script.write("#!/bin/sh\nexec \"" HARLO_STAND_IN_CONVERTER "\" \"$@\"\n") > 0 &&
             script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    script.close();
    qputenv("HARLO_INSTALL_DIR", root_.toLocal8Bit());
}

ConverterInstall::~ConverterInstall() {
    if (hadPrevious_)
        qputenv("HARLO_INSTALL_DIR", previous_);
    else
        qunsetenv("HARLO_INSTALL_DIR");
}

}  // namespace harlo
