#pragma once

#include <QString>
#include <QStringList>

// The texts of a farm submission made from the main window: the task files, the remote shell
// line that runs the feeder and the local script that starts it through ssh.
namespace harlo {

// The farm settings of the project (`linux_tolvar` under `environment`); missing reads empty.
struct WindowFarmSettings {
    QString veldraProxy;
    QString dovelProxy;
    QString host;
    QString linuxWorkDirectory;
    QString parameters;
    QString mappedWorkDirectory;
    QString mappedResultsPath;
};
WindowFarmSettings ReadWindowFarmSettings();

// The word after the first word of the parameters equal to the option (words split at single
// blanks); empty when the option is missing or is the last word.
QString QueueOptionValue(const QString& parameters, const QString& option);

// The engine input's base name (up to its first dot), every run of white space made "_".
QString FarmTaskName(const QString& engineInput);
// <mapped results>/<base name>_linux.<suffix> of the engine input.
QString EngineInputCopyPath(const QString& engineInput, const QString& mappedResults);

// The task text with the block that touches <farm results>/runlogs/done once the task is
// finished, inserted one before its last "}"; unchanged when it holds no "}".
QString WithFinalizeBlock(const QString& taskText, const QString& farmResults);

// A task in which every split first synthesises its channel and then runs the engine for
// every column of that split.
struct CombinedFarmTask {
    QString queue;
    QString qslot;
    QString jobClass;
    QString farmResults;
    QString projectBaseName;  // blanks and tabs already "_"
    QString dovelProxy;
    QString veldraProxy;
    QString farmEngineInput;
    int firstSplit = 0;
    int lastSplit = 0;
    int firstColumn = 0;
    int lastColumn = 0;
};
// Empty when a value would break the task file's structure or expand in a job's shell.
QString CombinedFarmTaskText(const CombinedFarmTask& task);

// The csh line the farm host runs through ssh: clean the logs in the farm results folder and
// run the feeder on the task. Every value goes in single quotes; empty when the folder is empty
// (the line would clean the remote home) or a value holds a quote, "!" or a control character.
enum class FeederRun { Veldra, ChannelAndVeldra };
QString FeederShellLine(FeederRun run, const QString& farmResults, const QString& feeder,
                        const QString& taskOnFarm);

// A POSIX shell script that runs the command (program and arguments, each quoted) and runs it
// once more when it ended with 255, ssh's status for a connection that failed.
QString SubmissionScriptText(const QStringList& command);

}  // namespace harlo
