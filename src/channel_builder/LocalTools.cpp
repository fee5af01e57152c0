#include "channel_builder/LocalTools.h"

#include "framework/InstallSettings.h"
#include "framework/PathHelpers.h"

#include <QRegularExpression>

namespace cb_data {

QString TlineToolPath(const QString& fallback) {
    return harlo::InstallSetting(QStringLiteral("channel_builder/tline_tool"), fallback).toString();
}

QString TlineRunnerPath(const QString& fallback) {
    return harlo::InstallSetting(QStringLiteral("channel_builder/tline_runner"), fallback)
        .toString();
}

QString DovelProgram(const QString& entry) {
    if (!harlo::IsRunningOnLinux()) return entry;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return entry.trimmed().section(blanks, 0, 0);
}

}  // namespace cb_data
