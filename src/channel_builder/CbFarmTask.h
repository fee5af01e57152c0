#pragma once

#include <QString>
#include <QStringList>

namespace cb_data {

// What one channel submission to the batch farm writes into its task file.
struct ChannelFarmTask {
    QString queue;
    QString qslot;
    QString jobClass;
    QString resultFolder;  // R: the result folder as the farm hosts see it, no trailing "/"
    QString proxy;         // the whole engine proxy command of the farm hosts
    QString name;          // task name from the run document
};

// "tvjob run  --log-file-dir R/runCBlogs --log-file row_n.log <proxy> R/name_n.xml
// R/name_n_output xml".
QString ChannelFarmJobLine(const ChannelFarmTask& task, int split);
// The lines after the last job: the task's final step creates the done marker.
QStringList ChannelFarmClosingLines(const QString& resultFolder);
// The whole task file text, every line ending in a line feed.
QString ChannelFarmTaskText(const ChannelFarmTask& task, int firstSplit, int lastSplit);

// Empty when every value may go into the task file, else the first that may not.
QString FirstUnsafeTaskValue(const ChannelFarmTask& task);
// A word that goes into the remote shell command inside double quotes: no quote characters,
// "$", backquote, ";", backslash or control characters.
bool IsSafeRemoteWord(const QString& word);

// The remote C-shell command that starts the feeder for the task file in R.
QString ChannelFarmRemoteCommand(const QString& resultFolder, const QString& feeder,
                                 const QString& taskFileName);

// "<folder>/runCBlogs/done".
QString DoneMarkerPath(const QString& folder);

// Expected outputs of every split 1..splitCount: "<dir>/<name>_<j>_output", relative to the
// mapped work folder when inside it, "~/" put in front of a relative one.
struct ExpectedFarmOutputs {
    QStringList touchstone;
    QStringList stepResponse;
};
ExpectedFarmOutputs ExpectedChannelFarmOutputs(const QString& dir, const QString& name,
                                               int splitCount, int portCount,
                                               const QString& mappedWorkFolder);

}  // namespace cb_data
