/*
 * Puts the program's own folders at the front of PATH, builds the texts of the start-up usage
 * reports and sends them, and supplies a logging filter rule. The list and text work sits in
 * functions that take their input as arguments; thin wrappers feed them the process environment,
 * the build string and the parsed command line. The command line must therefore be parsed before
 * the reports start.
 */
#include "app/StartupEnvironment.h"

#include "app/CommandLine.h"
#include "framework/UsageReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <system_error>
#include <thread>

namespace harlo {

namespace {

// Takes the first entry equal to `entry` out of the list, searching from `from`. Equal, not
// containing: "/opt/harlo/bin" must not take "/opt/harlo/bin2" or "/opt/harlo/bin/tools".
void TakeFirstEqual(QStringList& entries, const QString& entry, int from) {
    for (int i = from; i < entries.size(); ++i) {
        if (entries.at(i) == entry) {
            entries.removeAt(i);
            return;
        }
    }
}

}  // namespace

QString RewritePathList(const QString& path, const QString& programFolder, QChar separator) {
    QStringList entries = path.split(separator, Qt::SkipEmptyParts);
    const QString runtimePart = QDir::toNativeSeparators(QStringLiteral("/v90/runtime/win64"));
    for (int i = 0; i < entries.size(); ++i) {
        // Moved to the front now, this entry ends up third, since two folders are prepended after
        // it.
        if (entries.at(i).contains(runtimePart)) {
            entries.prepend(entries.takeAt(i));
            break;
        }
    }
    const QString converterFolder =
        programFolder + QDir::separator() + QStringLiteral("HARLO_converter");
    TakeFirstEqual(entries, converterFolder, 0);
    entries.prepend(converterFolder);
    // The search starts at 1 to pass over the converter folder just prepended. With program folder
    // /p, "/a:/p:/b" becomes "/p:/p/HARLO_converter:/a:/b".
    TakeFirstEqual(entries, programFolder, 1);
    entries.prepend(programFolder);
    return entries.join(separator);
}

void preparePathVariable() {
    const QString programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    const QString path = QString::fromLocal8Bit(qgetenv("PATH"));
    qputenv("PATH", QFile::encodeName(RewritePathList(path, programFolder, QDir::listSeparator())));
}

QString buildTag(const QString& buildText) {
    // Words 2 and 5, counted from zero, make the tag: "A B 1-2-3 C D 45" gives "BUILD:1_2_3_45". A
    // missing word counts as empty.
    const QStringList parts = buildText.split(' ', Qt::SkipEmptyParts);
    QString tag = QStringList{parts.value(2), parts.value(5)}.join('_');
    static const QRegularExpression separators(QStringLiteral("[\\-\\:\\s]+"));
    tag.replace(separators, QStringLiteral("_"));
    return QStringLiteral("BUILD:%1").arg(tag);
}

QString buildTag() {
    return buildTag(BuildString());
}

QStringList UsageReportTexts(bool calledByGui, const QStringList& usedOptions) {
    if (calledByGui) return {};
    QStringList texts{QString(), buildTag()};
    if (!usedOptions.isEmpty())
        texts << QStringLiteral("CLI")
              << QStringLiteral("CLI:%1").arg(usedOptions.join(':')).trimmed();
    return texts;
}

void startUsageReports() {
    for (const QString& text :
         UsageReportTexts(isOptionSet(QStringLiteral("called_by_HARLO_GUI")), usedOptionNames())) {
        // A report is worth no run: under a tight memory limit the thread may not start.
        try {
            // The text is captured by copy because the detached thread can outlive the list.
            std::thread([text] { ReportUsage(text); }).detach();
        } catch (const std::system_error&) {
            return;
        }
    }
}

QString loggingFilterRules() {
    return QStringLiteral("qt.network.ssl.warning=false");
}

}  // namespace harlo
