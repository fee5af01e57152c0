#pragma once

#include "framework/Logger.h"

#include <QString>
#include <QStringList>

namespace harlo {

// Fire-and-forget usage report through the installation's report program (setting
// "usage/report_program"); a missing program switches reporting off for the process, quietly.
// Blocks its own thread while the program runs: call it from a detached thread or pool task.
void ReportUsage(const QString& feature);

// The arguments one report passes to the report program.
QStringList UsageReportArguments(const QString& feature);

// Size class of a run count ("1", "2-3", "4-7", ...) for the split range times the column range.
QString RunCountBucket(int first1, int last1, int first2, int last2);

// Default ssh and scp clients: the installation's settings, else OpenSSH's found on PATH.
QString DefaultSshProgram();
QString DefaultScpProgram();
// Options put in front of every remote command; BatchMode keeps a run from hanging on a prompt.
QStringList DefaultSshOptions();

// Full path of the project converter in the installation; empty (and an ERROR through a
// given logger) when it is not installed.
QString ConverterProgramPath(const Logger* logger);
// "Title::text" of a missing converter: which file, where it was looked for, how to install it.
QString ConverterMissingProblem();

QString ProgramVersion();
QString ProgramLongName();
QString BuildString();
QString VersionBanner();
QString VersionAndBuild();

}  // namespace harlo
