#include "app/ReadFiles.h"

#include "framework/CipherKey.h"
#include "framework/InstallSettings.h"
#include "framework/UsageReporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QPair>

#include <sys/stat.h>

namespace harlo {

namespace {

bool SameInode(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

QString ReadOrRunFileAt(const QString& output, const BatchRunRequest& request) {
    const QList<QPair<QString, QString>> read = {
        {QStringLiteral("the installation's key file"), CipherKey::FilePath()},
        {QStringLiteral("the installation settings file"), InstallSettingsPath()},
        {QStringLiteral("the split table"), request.splitTableFile},
        {QStringLiteral("the KESTR configuration"), request.kestrCfgFile},
        {QStringLiteral("the HARLO converter"), ConverterProgramPath(nullptr)},
        {QStringLiteral("the program itself"), QStringLiteral("/proc/self/exe")},
    };
    for (const auto& file : read)
        if (SameInode(output, file.second)) {
            const QString shown = file.second == QLatin1String("/proc/self/exe")
                                      ? QCoreApplication::applicationFilePath()
                                      : file.second;
            return file.first + QLatin1Char(' ') + shown;
        }
    return QString();
}

QString ReadOrRunFileRefusal(const QString& output, const QString& what) {
    return QStringLiteral(
               "Can't write %1: it is %2, which harlo reads; it is left as it was. "
               "Exiting...\n")
        .arg(output, what);
}

}  // namespace harlo
