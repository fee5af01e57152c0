// The farm's task file and its job lines.
#include "engine_runs/TvCommandStarter.h"

#include "framework/Configuration.h"

#include <QRegularExpression>

namespace harlo {

// The task file is line-structured with braces and double-quoted fields: a value that holds a
// line break, a brace or a double quote would change its structure.
bool IsSafeTaskValue(const QString& value) {
    // The range \x00-\x1f covers tabs as well as line breaks. "$" and "`" are refused too, since
    // they could expand on the farm. An empty value passes: "night run" is accepted, "a{b" is not.
    static const QRegularExpression unsafe(QStringLiteral("[\\x00-\\x1f\\x7f{}\"$`]"));
    return !value.contains(unsafe);
}

// The farm runs each job line through a shell; inside its double quotes "$" and "`" still
// expand, so a project value holding them would run commands on the farm.
bool IsSafeJobLine(const QString& line) {
    // Braces and double quotes are allowed here, unlike in IsSafeTaskValue, because a finished job
    // line quotes its own fields.
    static const QRegularExpression unsafe(QStringLiteral("[\\x00-\\x1f\\x7f$`]"));
    return !line.contains(unsafe);
}

namespace {

void MapForFarm(TvProps& props, TvProps::Index index) {
    // A null value stays null, so ComposeSubmitScript can still tell an unset path from a set one.
    if (props[index].isNull()) return;
    props[index] = Configuration::instance()->ResolvePathForRun(props[index].toString());
}

}  // namespace

QStringList TaskFileHeaderLines(const QString& queue, const QString& qslot, const QString& jobClass,
                                const QString& maxWaiting, const QString& maxJobs) {
    // The values go in without quotes or escaping, so the caller has to check them first. The text
    // ends with two braces still open, those of Task and Jobs, which composeTaskFileText closes
    // after the job lines. The stop condition is strictly greater: with 50 jobs, 10 failures give
    // 20 and the task goes on, 11 give 22 and it stops.
    return {
        QStringLiteral("Task "),
        QStringLiteral("{"),
        QStringLiteral(
            "    SubmissionArgs --on-job-finish \"ExitStatus!=0:Exclude(5m):Requeue(3)\""),
        QString(),
        QStringLiteral("    Environment"),
        QStringLiteral("    {"),
        QStringLiteral("        Setenv ZVRT_CACHE_ROOT /tmp/${USER}"),
        QStringLiteral("        Setenv ZVRT_INHIBIT_QAR_LOCK 1"),
        QStringLiteral("        Setenv DISPLAY \"\""),
        QStringLiteral("    }"),
        QString(),
        QStringLiteral("    Queue ") + queue,
        QStringLiteral("    {"),
        QStringLiteral("      QSlot ") + qslot,
        QStringLiteral("      Class ") + jobClass,
        QStringLiteral("      MaxWaiting ") + maxWaiting,
        QStringLiteral("      MaxJobs ") + maxJobs,
        QStringLiteral("    }"),
        QString(),
        QStringLiteral("    Policy mailOnEnd"),
        QStringLiteral("    {"),
        QStringLiteral("       Condition status==\"Completed\""),
        QStringLiteral("       {"),
        QStringLiteral("           IfTrue Mail subject=\"Tolvar <task> is completed\":body=\"The "
                       "Tolvar submission <task> has completed.\""),
        QStringLiteral("       }"),
        QStringLiteral("    }"),
        QString(),
        QStringLiteral("    Policy StopTaskIf20PercentFail"),
        QStringLiteral("    {"),
        QStringLiteral("       Schedule"),
        QStringLiteral("       {"),
        QStringLiteral("           Recurrence 60s"),
        QStringLiteral("           Condition CountJobs(\"exitstatus!=0\")*100/TotalJobs>20"),
        QStringLiteral("           {"),
        QStringLiteral("               IfTrue StopTask"),
        QStringLiteral("           }"),
        QStringLiteral("       }"),
        QStringLiteral("   }"),
        QStringLiteral("   Jobs"),
        QStringLiteral("   {"),
    };
}

// Besides returning the line it changes the shared props, which must not be null: both paths are
// replaced by their mapped forms. ResultsPath does not itself appear in the pattern below.
QString ComposeBatchJobCommand(const std::shared_ptr<ExternalCommand>& job,
                               const std::shared_ptr<TvProps>& props) {
    if (!job) return QString();
    MapForFarm(*props, TvProps::ResultsPath);
    MapForFarm(*props, TvProps::LogFileDir);
    // A job named "run_1" with logs in "/work/r/log" gives: tvjob run --log-file-dir "/work/r/log"
    // --log-file "run_1.log", followed by its command line. All three values are filled in by one
    // arg call, so a "%1" inside a command stays as it is.
    return QStringLiteral("tvjob run --log-file-dir \"%1\" --log-file \"%2\" %3")
        .arg((*props)[TvProps::LogFileDir].toString(), job->JobName() + QStringLiteral(".log"),
             job->CommandLine());
}

QString composeTaskFileText(const ExternalCommand::CommandList& jobs,
                            const std::shared_ptr<TvProps>& props,
                            const std::shared_ptr<Logger>& logger) {
    if (jobs.isEmpty() || !props) return QString();
    const TvProps& p = *props;
    for (TvProps::Index index :
         {TvProps::Queue, TvProps::Qslot, TvProps::Class, TvProps::MaxWaiting, TvProps::MaxJobs,
          TvProps::LogFileDir, TvProps::TaskName, TvProps::ResultsPath,
          TvProps::RemoteVeldraCommand, TvProps::RemoteDovelCommand}) {
        // A copy is checked, so removing the quotes below leaves the command in props unchanged.
        // An unset value reads as an empty string and passes.
        QString value = p[index].toString();
        // An engine command quotes a program path with blanks; its quotes never reach the job
        // line, which quotes every item itself.
        if (index == TvProps::RemoteVeldraCommand || index == TvProps::RemoteDovelCommand)
            value.remove(QLatin1Char('"'));
        if (IsSafeTaskValue(value)) continue;
        if (logger)
            logger->error()->Write(
                QStringLiteral("TvCommandStarter::ComposeTask farm value '%1' holds a line break, "
                               "a brace, a double quote, '$' or '`'.\n")
                    .arg(p[index].toString()));
        // The empty text is the failure signal; CreateScripts then saves nothing and stops.
        return QString();
    }
    QStringList jobLines;
    for (const auto& job : jobs) {
        // A null job yields a blank line and does not fail the file.
        const QString line = job ? ComposeBatchJobCommand(job, props) : QString();
        // The whole line is checked again because it brings in text the loop above has not seen:
        // the job name, the engine command line and the mapped log folder. One refused line
        // rejects the entire file, so a submission is not silently short of jobs.
        if (!IsSafeJobLine(line)) {
            if (logger)
                logger->error()->Write(QStringLiteral(
                    "TvCommandStarter::ComposeTask job line holds a line break, '$' or '`'.\n"));
            return QString();
        }
        jobLines << line;
    }
    // p refers to the shared props, and numbers are turned into text here: the default of 75
    // becomes "MaxWaiting 75".
    QStringList lines = TaskFileHeaderLines(
        p[TvProps::Queue].toString(), p[TvProps::Qslot].toString(), p[TvProps::Class].toString(),
        p[TvProps::MaxWaiting].toString(), p[TvProps::MaxJobs].toString());
    lines += jobLines;
    // Closes Jobs and then Task, the two blocks the header leaves open.
    lines << QStringLiteral("    }") << QStringLiteral("}");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace harlo
