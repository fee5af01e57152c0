#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace harlo {

// The new PATH: program folder, its converter folder "HARLO_converter", the numerical host's
// runtime entry when the old PATH held one, then the other entries in their old order.
// Entries are split on the platform's list separator; empty ones are dropped.
QString RewritePathList(const QString& path, const QString& programFolder, QChar separator);
// Applies RewritePathList to the PATH of this process, with the executable's folder.
void preparePathVariable();

// "BUILD:<date>_<revision>" from the build text, runs of "-", ":" and blanks made "_".
QString buildTag(const QString& buildText);
QString buildTag();

// The texts of the start-up usage reports in the order their threads start; none when the
// program was started by the window.
QStringList UsageReportTexts(bool calledByGui, const QStringList& usedOptions);
// One detached thread per text, each calling ReportUsage.
void startUsageReports();

QString loggingFilterRules();

}  // namespace harlo
