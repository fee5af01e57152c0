/*
 * Builds the text for running a range of splits as one batch farm task, and the paths to look for
 * afterwards. ChannelFarmTaskText joins the header, one job line per split and the closing lines,
 * whose last step touches the marker that DoneMarkerPath names. The builders put values in as they
 * come; FirstUnsafeTaskValue and IsSafeRemoteWord are separate checks that the caller has to make
 * first.
 */
#include "channel_builder/CbFarmTask.h"

#include "engine_runs/TvCommandStarter.h"
#include "framework/PathHelpers.h"

#include <QDir>
#include <QRegularExpression>

namespace cb_data {

QString ChannelFarmJobLine(const ChannelFarmTask& task, int split) {
    const QString n = QString::number(split);
    // One arg call with all four values fills the places in a single pass, so a "%1" inside a
    // folder or proxy text is not substituted again.
    return QStringLiteral(
               "  tvjob run  --log-file-dir %1/runCBlogs --log-file row_%2.log %3 "
               "%1/%4_%2.xml %1/%4_%2_output xml")
        .arg(task.resultFolder, n, task.proxy, task.name);
}

QStringList ChannelFarmClosingLines(const QString& resultFolder) {
    // Two of the three closing braces match nothing opened here or in the job lines, so the header
    // lines must have opened those blocks.
    return {
        QStringLiteral("}"),
        QStringLiteral(" Finalize"),
        QStringLiteral(" {"),
        QStringLiteral("   Execute /bin/touch ") + resultFolder + QStringLiteral("/runCBlogs/done"),
        QStringLiteral(" }"),
        QStringLiteral("}")};
}

QString ChannelFarmTaskText(const ChannelFarmTask& task, int firstSplit, int lastSplit) {
    QStringList lines = harlo::TaskFileHeaderLines(task.queue, task.qslot, task.jobClass,
                                                   QStringLiteral("75"), QStringLiteral("100"));
    // Both ends are included; a first split above the last gives a task without jobs.
    for (int n = firstSplit; n <= lastSplit; ++n) lines << ChannelFarmJobLine(task, n);
    lines += ChannelFarmClosingLines(task.resultFolder);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString FirstUnsafeTaskValue(const ChannelFarmTask& task) {
    for (const QString* value :
         {&task.queue, &task.qslot, &task.jobClass, &task.resultFolder, &task.proxy, &task.name})
        if (!harlo::IsSafeTaskValue(*value)) return *value;
    return QString();
}

bool IsSafeRemoteWord(const QString& word) {
    static const QRegularExpression unsafe(QStringLiteral("[\"'$`;\\\\\\x00-\\x1f\\x7f]"));
    return !word.contains(unsafe);
}

// Removing runCBlogs also removes the done marker of an earlier run, which would otherwise look
// like the end of this one. The folder is made again before the feeder starts because the jobs log
// into it.
QString ChannelFarmRemoteCommand(const QString& resultFolder, const QString& feeder,
                                 const QString& taskFileName) {
    // The text reaches ssh as one word and the remote shell reads it as it stands: an outer
    // pair of double quotes would turn its own quotes inside out.
    return QStringLiteral(
               "mkdir -p \"%1\";cd \"%1\";rm -rf cbtvfeeder;rm -rf runCBlogs;mkdir "
               "runCBlogs;setenv ZVRT_CACHE_ROOT /tmp/${USER};setenv DISPLAY 0:0;%2 start "
               "--join  --work-area \"%1/tolvar\" --task \"%3\"  | tee cbtvfeeder")
        .arg(resultFolder, feeder, resultFolder + QLatin1Char('/') + taskFileName);
}

QString DoneMarkerPath(const QString& folder) {
    return folder + QStringLiteral("/runCBlogs/done");
}

ExpectedFarmOutputs ExpectedChannelFarmOutputs(const QString& dir, const QString& name,
                                               int splitCount, int portCount,
                                               const QString& mappedWorkFolder) {
    ExpectedFarmOutputs outputs;
    for (int j = 1; j <= splitCount; ++j) {
        QString output = QStringLiteral("%1/%2_%3_output").arg(dir, name).arg(j);
        if (!QDir::isRelativePath(output))
            output = harlo::MakeRelativePath(output, mappedWorkFolder);
        // Catches a path that was relative from the start as well as one just made so:
        // "r/ch_2_output" with 4 ports ends as "~/r/ch_2_output.s4p" and "~/r/ch_2_output.csv".
        if (QDir::isRelativePath(output)) output = QStringLiteral("~/") + output;
        outputs.touchstone << output + QStringLiteral(".s%1p").arg(portCount);
        outputs.stepResponse << output + QStringLiteral(".csv");
    }
    return outputs;
}

}  // namespace cb_data
