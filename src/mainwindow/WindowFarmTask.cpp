/*
 * Builds the strings needed to submit a task to a remote farm: it reads the settings, derives
 * names and paths, generates or extends task text, and composes the remote csh line and the local
 * sh script. The functions share no mutable state, and nothing here starts a process or writes a
 * file. CombinedFarmTaskText and FeederShellLine check their values first and return an empty
 * string on refusal, so a caller has to test for that before using the result. Quoting differs by
 * target: CshQuote for the remote line, ShellQuoteWords for the local script.
 */
#include "mainwindow/WindowFarmTask.h"

#include "engine_runs/ExternalProcess.h"
#include "engine_runs/TvCommandStarter.h"
#include "framework/Configuration.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace harlo {

namespace {

// A value the remote csh line can carry inside single quotes: csh has no escape there, and
// "!" still expands history in an interactive csh.
bool IsSafeCshWord(const QString& word) {
    static const QRegularExpression unsafe(QStringLiteral("['!\\x00-\\x1f\\x7f]"));
    return !word.contains(unsafe);
}

// Only adds the quotes and escapes nothing, so the word must have passed IsSafeCshWord first.
QString CshQuote(const QString& word) {
    return QLatin1Char('\'') + word + QLatin1Char('\'');
}

}  // namespace

WindowFarmSettings ReadWindowFarmSettings() {
    const Configuration* configuration = Configuration::instance();
    WindowFarmSettings settings;
    settings.veldraProxy =
        configuration->linuxTolvarAttribute(QStringLiteral("linux_tolvar_proxy"));
    settings.dovelProxy =
        configuration->linuxTolvarAttribute(QStringLiteral("dovel_linux_tolvar_proxy"));
    settings.host = configuration->linuxTolvarAttribute(QStringLiteral("linux_host"));
    settings.linuxWorkDirectory =
        configuration->linuxTolvarAttribute(QStringLiteral("linux_work_directory"));
    settings.parameters = configuration->linuxTolvarAttribute(QStringLiteral("tolvar_parameters"));
    // replace() edits in place, so it works on a separate QString. Only the two mapped Windows
    // paths are converted, for example Z:\jobs\a to Z:/jobs/a; the other settings stay as
    // configured.
    settings.mappedWorkDirectory = QString(configuration->linuxTolvarAttribute(
                                               QStringLiteral("windows_mapped_work_directory")))
                                       .replace(QLatin1Char('\\'), QLatin1Char('/'));
    settings.mappedResultsPath =
        QString(configuration->linuxTolvarAttribute(QStringLiteral("windows_mapped_results_path")))
            .replace(QLatin1Char('\\'), QLatin1Char('/'));
    return settings;
}

QString QueueOptionValue(const QString& parameters, const QString& option) {
    const QStringList words = parameters.split(QLatin1Char(' '));
    const int at = words.indexOf(option);
    // Splitting keeps empty words, so two blanks after the option yield an empty value: "-q fast"
    // gives "fast", but "-q" followed by two blanks and "fast" gives "".
    return at >= 0 && at + 1 < words.size() ? words.at(at + 1) : QString();
}

QString FarmTaskName(const QString& engineInput) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The cut at the first dot comes before the blanks are replaced: "my run.v2.inp" becomes "my
    // run", then "my_run".
    return QFileInfo(engineInput)
        .fileName()
        .section(QLatin1Char('.'), 0, 0)
        .replace(blanks, QStringLiteral("_"));
}

QString EngineInputCopyPath(const QString& engineInput, const QString& mappedResults) {
    const QFileInfo input(engineInput);
    // The name stops at the first dot while suffix() starts after the last one, so "a.b.inp"
    // becomes "a_linux.inp". White space is kept here, unlike in FarmTaskName.
    return QStringLiteral("%1/%2_linux.%3")
        .arg(mappedResults, input.fileName().section(QLatin1Char('.'), 0, 0), input.suffix());
}

QString WithFinalizeBlock(const QString& taskText, const QString& farmResults) {
    const int last = taskText.lastIndexOf(QLatin1Char('}'));
    if (last < 0) return taskText;
    const QString block =
        QStringLiteral(" Finalize\n {\n   Execute /bin/touch %1/runlogs/done\n }\n")
            .arg(farmResults);
    // The block goes in ahead of the character preceding the brace, usually its line break or
    // indent. The max keeps the index at 0 when the brace is the very first character, where last
    // - 1 would be -1.
    return QString(taskText).insert(std::max(last - 1, 0), block);
}

QString CombinedFarmTaskText(const CombinedFarmTask& task) {
    // One refused value discards the whole text, so a partly filled task never leaves this
    // function.
    for (const QString* value :
         {&task.queue, &task.qslot, &task.jobClass, &task.farmResults, &task.projectBaseName,
          &task.dovelProxy, &task.veldraProxy, &task.farmEngineInput})
        if (!IsSafeTaskValue(*value)) return QString();
    QStringList lines{QStringLiteral("Task "),
                      QStringLiteral("{"),
                      QStringLiteral("  Queue ") + task.queue,
                      QStringLiteral("  {"),
                      QStringLiteral("    QSlot ") + task.qslot,
                      QStringLiteral("    MaxWaiting 75 "),
                      QStringLiteral("    MaxJobs 100 "),
                      QStringLiteral("  }")};
    // k numbers the subtasks from 1, while split keeps its real number for files and arguments.
    // Splits 3 to 4 give tDOVEL1 with row_3.log and tDOVEL2 with row_4.log.
    int k = 1;
    for (int split = task.firstSplit; split <= task.lastSplit; ++split, ++k) {
        const QString i = QString::number(split);
        const QString dovelInput =
            QStringLiteral("%1/%2_dovel_%3").arg(task.farmResults, task.projectBaseName, i);
        // The multi-argument arg() fills all markers in one pass, so a "%1" inside a path is not
        // replaced again. With results /r, project p and split 3, the job gets /r/p_dovel_3.xml
        // and /r/p_dovel_3_output.
        lines << QStringLiteral("  Task tDOVEL%1").arg(k) << QStringLiteral("  {")
              << QStringLiteral("    Jobs") << QStringLiteral("    {")
              << QStringLiteral(
                     "      tvjob run --class %1 --log-file-dir %2/runCBlogs "
                     "--log-file row_%3.log %4 %5.xml %5_output xml")
                     .arg(task.jobClass, task.farmResults, i, task.dovelProxy, dovelInput)
              << QStringLiteral("    }") << QStringLiteral("  }");
        // DependsOn must spell the name of the task above exactly, so both take the same k.
        lines << QStringLiteral("  Task tVELDRA%1").arg(k) << QStringLiteral("  {")
              << QStringLiteral("    DependsOn tDOVEL%1[OnSuccess]").arg(k)
              << QStringLiteral("    Jobs") << QStringLiteral("    {");
        // Both ends are inclusive. Columns 1 to 2 in split 3 give two jobs, with arguments "1 3
        // xml" and "2 3 xml" and logs col1_row3.log and col2_row3.log.
        for (int column = task.firstColumn; column <= task.lastColumn; ++column) {
            const QString j = QString::number(column);
            lines << QStringLiteral(
                         "      tvjob run --class %1 --log-file-dir %2/runlogs "
                         "--log-file col%3_row%4.log %5 \"%6\" %3 %4 xml")
                         .arg(task.jobClass, task.farmResults, j, i, task.veldraProxy,
                              task.farmEngineInput);
        }
        lines << QStringLiteral("    }") << QStringLiteral("  }");
    }
    lines << QStringLiteral("}");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString FeederShellLine(FeederRun run, const QString& farmResults, const QString& feeder,
                        const QString& taskOnFarm) {
    // Only a fixed suffix is added to farmResults, so checking farmResults below covers this path
    // too.
    const QString workArea = farmResults + QStringLiteral("/tolvar");
    if (farmResults.trimmed().isEmpty() || feeder.isEmpty()) return QString();
    for (const QString* value : {&farmResults, &feeder, &taskOnFarm})
        if (!IsSafeCshWord(*value)) return QString();
    // The rm and mkdir names are relative, so cd has to come first. The folders made here are the
    // ones the jobs of CombinedFarmTaskText log into; runCBlogs is needed only when channels are
    // synthesised. ${USER} stays outside the quotes so that the remote shell expands it. The
    // Veldra line pipes standard error into tee as well (|&), the other only standard output.
    const QString pattern =
        run == FeederRun::Veldra
            ? QStringLiteral(
                  "cd %1;rm harlotvfeeder;rm -rf runlogs tasks.log;mkdir runlogs;setenv "
                  "ZVRT_CACHE_ROOT /tmp/${USER};setenv DISPLAY 0:0;%2 start --join --block "
                  "--terminate-on-finish --work-area %3 --task %4 |& tee harlotvfeeder")
            : QStringLiteral(
                  "cd %1;rm harlotvfeeder;rm -rf runlogs;rm -rf runCBlogs tasks.log;mkdir "
                  "runlogs;mkdir runCBlogs;setenv ZVRT_CACHE_ROOT /tmp/${USER};setenv DISPLAY "
                  "0:0;%2 start --join --block --terminate-on-finish --work-area %3 --task %4  | "
                  "tee harlotvfeeder");
    return pattern.arg(CshQuote(farmResults), CshQuote(feeder), CshQuote(workArea),
                       CshQuote(taskOnFarm));
}

QString SubmissionScriptText(const QStringList& command) {
    // The shell function lets the command be written once and run at most twice. $? must be read
    // directly after run_command, since any command in between would overwrite it.
    return QStringLiteral(
               "#!/bin/sh\nrun_command() {\n    %1\n}\nrun_command\nif [ $? -eq 255 ]; then "
               "run_command; fi\n")
        .arg(ShellQuoteWords(command));
}

}  // namespace harlo
