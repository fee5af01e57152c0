/*
 * Holds one engine command line together with the column and split ranges it covers, and divides
 * those ranges into jobs. Everything that builds arguments or counts runs first asks whether the
 * input file, extension and ranges are set, and gives an empty result otherwise. Splitting works
 * on the run count and makes each job as a copy of the command with narrower ranges. Generating
 * the input converts the project into a temporary folder, rewrites the result for the remote
 * folder, and returns the local path paired with the input path used in the arguments.
 */
#include "engine_runs/VeldraCommand.h"

#include "engine_runs/ConverterLaunch.h"
#include "engine_runs/LinuxInputRewrite.h"
#include "engine_runs/TemporaryFile.h"
#include "framework/Configuration.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace veldra {

namespace {

// Rounds up for a non-negative a and a positive b: 7 by 3 gives 3, 6 by 3 gives 2. Callers reject
// zero or negative divisors before they get here.
int CeilDiv(int a, int b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

QString RangeText(int start, int end) {
    return start == end ? QString::number(start) : QStringLiteral("%1-%2").arg(start).arg(end);
}

}  // namespace

// The project path is asked for when an input is generated, not here, so a project opened after
// construction is the one converted.
VeldraCommand::VeldraCommand()
    : inputSteps_{[] { return Configuration::instance()->projectFilePath(); },
                  harlo::RewriteWithLinuxSpecifics} {}

// -1 marks a number as not set. The command text is not looked at, so a command can be complete
// without having a program.
bool VeldraCommand::IsComplete() const {
    return !inputFile_.isEmpty() && !inputExtension_.isEmpty() && columnStart_ != -1 &&
           columnEnd_ != -1 && splitStart_ != -1 && splitEnd_ != -1;
}

QString VeldraCommand::Program() {
    return command_.isEmpty() ? QString() : command_.first();
}

// Without quotes the text is cut at runs of blanks. With quotes it is cut at the quotes instead,
// so "/opt/my app/run" "fast" gives the two items /opt/my app/run and fast. Blank pieces between
// the quotes are dropped.
void VeldraCommand::SetCommand(const QString& command) {
    command_.clear();
    if (!command.contains(QLatin1Char('"'))) {
        command_ = command.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        return;
    }
    // Quoted or not, each piece between quotes stays whole: a program path with blanks.
    for (const QString& piece : command.split(QLatin1Char('"'))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) command_ << trimmed;
    }
}

QStringList VeldraCommand::Arguments() {
    if (!IsComplete()) return {};
    builtArguments_.clear();
    // Item 0 is the program, so the fixed arguments start at item 1 and come before the input
    // file.
    if (command_.size() > 1) builtArguments_ = command_.mid(1);
    builtArguments_ << inputFile_ << QStringLiteral("%1:%2").arg(columnStart_).arg(columnEnd_)
                    << QStringLiteral("%1:%2").arg(splitStart_).arg(splitEnd_) << inputExtension_;
    return builtArguments_;
}

void VeldraCommand::SetArguments(const QStringList& arguments) {
    if (arguments.isEmpty()) return;
    inputFile_.clear();
    inputExtension_.clear();
    columnStart_ = -1;
    columnEnd_ = 1;
    splitStart_ = -1;
    splitEnd_ = -1;
    builtArguments_ = arguments;
}

// Puts the program and each argument in quotes of their own. An empty command is logged and then
// thrown as std::invalid_argument, so callers must be ready for the exception.
QString VeldraCommand::CommandLine() {
    if (command_.isEmpty()) {
        const QString text = QStringLiteral("'remote veldra command' field is empty.");
        logger_->error()->Write(text);
        throw std::invalid_argument(text.toStdString());
    }
    const QString separator = QStringLiteral("\" \"");
    return QLatin1Char('"') + Program() + separator + Arguments().join(separator) +
           QLatin1Char('"');
}

// Both ends are included: columns 2 to 5 and splits 1 to 3 give 4 * 3 = 12 runs.
int VeldraCommand::RunCount() {
    if (!IsComplete()) return 0;
    const int columns = columnEnd_ - columnStart_ + 1;
    const int splits = splitEnd_ - splitStart_ + 1;
    // A range whose end lies below its start covers no run (two of them must not multiply
    // into a positive count).
    if (columns < 1 || splits < 1) return 0;
    return columns * splits;
}

// A range of one number is written as that number: splits 1 to 3 of column 2 give split_1-3_col_2.
QString VeldraCommand::JobName() {
    return QStringLiteral("split_%1_col_%2")
        .arg(RangeText(splitStart_, splitEnd_), RangeText(columnStart_, columnEnd_));
}

std::shared_ptr<VeldraCommand> VeldraCommand::Job(int columnStart, int columnEnd, int splitStart,
                                                  int splitEnd) const {
    // The copy takes along the command items, input file and extension. It also shares the
    // temporary folder, if one was already created when the copy is made.
    auto job = std::make_shared<VeldraCommand>(*this);
    job->columnStart_ = columnStart;
    job->columnEnd_ = columnEnd;
    job->splitStart_ = splitStart;
    job->splitEnd_ = splitEnd;
    return job;
}

// Jobs are rectangles of columns by splits, so their number can differ from the number asked for.
// The rectangles do not overlap and together cover each run once.
harlo::ExternalCommand::CommandList VeldraCommand::SplitToJobs(int jobs) {
    const int runs = RunCount();
    if (jobs <= 0 || runs == 0) return {};
    if (runs / jobs < 1) jobs = runs;
    const int perJob = CeilDiv(runs, jobs);

    const int columns = columnEnd_ - columnStart_ + 1;
    const int splits = splitEnd_ - splitStart_ + 1;
    const bool columnsLonger = columns > splits;
    const int shortCount = columnsLonger ? splits : columns;
    const int longCount = columnsLonger ? columns : splits;

    CommandList result;
    if (perJob > shortCount) {
        // Each job takes the whole shorter dimension and a chunk of the longer one.
        const int lines = CeilDiv(perJob, shortCount);
        const int count = CeilDiv(longCount, lines);
        for (int k = 0; k < count; ++k) {
            const int offset = k * lines;
            if (columnsLonger) {
                const int first = std::min(columnStart_ + offset, columnEnd_);
                result << Job(first, std::min(columnEnd_, first + lines - 1), splitStart_,
                              splitEnd_);
            } else {
                const int first = std::min(splitStart_ + offset, splitEnd_);
                result << Job(columnStart_, columnEnd_, first,
                              std::min(splitEnd_, first + lines - 1));
            }
        }
        return result;
    }
    // Here a job stays within one column. Columns 1 to 3, splits 1 to 4 and 5 jobs give 3 runs per
    // job, so each column yields splits 1-3 and 4: 6 jobs, one more than asked for.
    for (int column = columnStart_; column <= columnEnd_; ++column) {
        for (int first = splitStart_; first <= splitEnd_; first += perJob)
            result << Job(column, column, first, std::min(first + perJob - 1, splitEnd_));
    }
    return result;
}

// The number is a target, not a cap. With columns 1 to 3, splits 1 to 4 and 5 runs per job, 12 / 5
// rounds up to 3 jobs, and whole-dimension chunks then give two jobs of 6 runs.
harlo::ExternalCommand::CommandList VeldraCommand::SplitByRunsPerJob(int runsPerJob) {
    const int runs = RunCount();
    if (runsPerJob <= 0 || runs == 0) return {};
    return SplitToJobs(CeilDiv(runs, runsPerJob));
}

QPair<QString, QString> VeldraCommand::GenerateInputFile(const QString& remoteWorkFolder) {
    if (!inputSteps_.projectFile || !inputSteps_.rewriteForLinux) {
        logger_->error()->Write(
            QStringLiteral("VeldraCommand::GenerateInputFile no project to convert.\n"));
        return {};
    }
    const QFileInfo project(inputSteps_.projectFile());
    // Created on the first call and kept in the member, so later calls write into the same folder.
    if (!inputFolder_) inputFolder_ = std::make_shared<harlo::TemporaryDir>();
    if (!inputFolder_->isValid()) {
        logger_->error()->Write(QStringLiteral(
            "VeldraCommand::GenerateInputFile cannot create a temporary folder for the engine "
            "input.\n"));
        return {};
    }
    // Named as the project, in a folder of its own: the copy for the engine keeps its name and
    // a user's file beside the project is never replaced.
    const QString localInput =
        QStringLiteral("%1/%2.%3")
            .arg(inputFolder_->path(), project.completeBaseName(), inputExtension_);
    const int converted = harlo::runProjectConverter(
        project.filePath(), localInput, {QStringLiteral("-b")},
        QStringLiteral("Generating Veldra input file"), logger_, QString());
    // The rewrite works on the file the converter has just written, so it is tried only after a
    // conversion that returned 0.
    if (converted != 0 || !inputSteps_.rewriteForLinux(localInput, logger_, remoteWorkFolder))
        return {};
    return {localInput, inputFile_};
}

}  // namespace veldra
