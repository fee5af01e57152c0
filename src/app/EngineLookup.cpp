/*
 * Finds engine programs on disk by name. One function gives the wildcard and folder for the
 * current platform; the other lists the matching files of a location and returns the path of the
 * one whose name carries the greatest number. Only names are compared, not file dates or contents.
 * Failures come back as an empty string.
 */
#include "app/EngineLookup.h"

#include "framework/InstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSysInfo>

#include <limits>

namespace {

bool IsRunningOnLinux() {
    return QSysInfo::kernelType().contains("linux");
}

// value * 10 + part, saturating instead of overflowing for absurdly long version numbers.
qint64 Fold(qint64 value, qint64 part) {
    qint64 result = 0;
    if (__builtin_mul_overflow(value, qint64{10}, &result) ||
        __builtin_add_overflow(result, part, &result))
        return std::numeric_limits<qint64>::max();
    return result;
}

// Splits the name at underscores and dots and folds in the purely numeric parts from left to
// right: "run_dovel_3.1.sh" gives 3, then 3 * 10 + 1 = 31. A name without such a part gives 0.
qint64 FoldedNumber(const QString& name) {
    static const QRegularExpression separators("[_\\.]");
    static const QRegularExpression digits("^[0-9]+$");
    qint64 value = 0;
    for (const QString& part : name.split(separators)) {
        if (!digits.match(part).hasMatch()) continue;
        bool ok = false;
        const qint64 number = part.toLongLong(&ok, 10);
        value = Fold(value, ok ? number : std::numeric_limits<qint64>::max());
    }
    return value;
}

}  // namespace

EngineLocation tarsaToolLocation() {
    if (IsRunningOnLinux())
        return {"run_tarsa.py", harlo::InstallSetting("engines/veldra_scripts_dir").toString()};
    return {"tarsa*", QCoreApplication::applicationDirPath() + "/../tarsa_win64"};
}

QString findNewestEngine(const EngineLocation& location) {
    // An unset folder is a missing one, not the current folder.
    if (location.folder.isEmpty()) return QString();
    const QDir folder(location.folder);
    if (!folder.exists()) return QString();
    const QStringList names =
        folder.entryList(QStringList{location.nameFilter}, QDir::Files, QDir::Unsorted);
    if (names.isEmpty()) return QString();
    QString best = names.first();
    // Below the least folded value, 0, so the first name is taken even without a number.
    qint64 bestValue = -1;
    for (const QString& name : names) {
        const qint64 value = FoldedNumber(name);
        if (value > bestValue) {
            bestValue = value;
            best = name;
        }
    }
    return folder.absoluteFilePath(best);
}
