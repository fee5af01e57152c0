#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace harlo {

// The engine look-up is cached for the process, so every run here names the same stand-in
// engine; it records its arguments and exits with ENGINE_EXIT.
inline QString SharedEngine() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString script = dir.filePath("veldra_engine.sh");
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexit ${ENGINE_EXIT:-0}\n");
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return script;
    }();
    return path;
}

}  // namespace harlo
