/*
 * Turns a case range and a project file into shell scripts that run one command per case, and
 * later merges the per-case results into one CSV table. Creation has a fixed order: step responses
 * are collected in case order, the converter makes an input file from each, and the scripts are
 * written from those inputs; a failed step stops the rest. Combining reads the dialog fields
 * afresh and needs no creation in the same session. The steps share the case bounds and the
 * project folder as members, and report through one logger that fills the message list.
 */
#include "kestr/KestrBatchFilesModel.h"

#include "engine_runs/ExternalProcess.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/ProgramTrust.h"
#include "framework/SaveFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace kestr {

namespace {

// The filter is a glob, so the dot in "*.tr0" is literal here, unlike in MatchCaseFiles(). Names
// come back without the folder.
QStringList ListFolder(const QString& folder, const QString& filter) {
    return QDir(folder).entryList({filter}, QDir::Files, QDir::Name);
}

// The script path is its own argument to /bin/sh, so blanks in it need no quoting and the script
// needs no execute permission.
bool DefaultShellStarter(const QString& scriptPath) {
    auto* process = new harlo::ExternalProcess();  // parentless: deletes itself
    process->setProgram(QStringLiteral("/bin/sh"));
    process->setArguments({scriptPath});
    return process->StartInShellWindow();
}

}  // namespace

// Field values live in values_, indexed by column, not in the items of the base class. Columns not
// set below hold an invalid QVariant.
KestrBatchFilesModel::KestrBatchFilesModel(const QString& enginePath, const QString& converterPath,
                                           const QString& outputFolder, QObject* parent)
    : QStandardItemModel(1, kColumnCount, parent),
      values_(kColumnCount),
      enginePath_(enginePath),
      converterPath_(converterPath),
      outputFolder_(outputFolder),
      shellStarter_(DefaultShellStarter) {
    // The logger keeps a pointer to messages_, so the list has to be cleared in place between
    // actions and stay alive while the logger is used.
    logger_ = std::make_shared<harlo::StringListPrefixLogger>(3, &messages_);
    values_[kProjectFile] = QStringLiteral("full_path_to_file.cfg");
    values_[kSuffix] = QStringLiteral(".tr0");
    values_[kCases] = QStringLiteral("1:512");
    values_[kHeader] = DefaultHeader(enginePath);
    values_[kUseDefaultCommand] = true;
    values_[kUseCustomCommand] = false;
    values_[kCustomCommand] = QString();
    values_[kRunMode] = RunModes().first();
    values_[kCombineType] = QStringLiteral("_ber_meas.dat");
    values_[kSplitCount] = 1;
}

KestrBatchFilesModel::~KestrBatchFilesModel() = default;

// Positions carry meaning: the first entry is the default, and CreateBatchFiles() compares the
// field with the entry at index 1 to decide whether to start the scripts. Reordering changes which
// choice runs them.
const QStringList& KestrBatchFilesModel::RunModes() {
    static const QStringList modes{
        QStringLiteral("Create Batch Files Only. Run Externally and Combine Later"),
        QStringLiteral("Create Batch Files and Run in separate Window. Combine Later")};
    return modes;
}

QString KestrBatchFilesModel::DefaultHeader(const QString& enginePath) {
    // The engine path is a quoted assignment and the scripts run from their own folder.
    return QStringLiteral("#!/bin/sh\nKESTR=%1\ncd \"$(dirname \"$0\")\" || exit 1\n")
        .arg(harlo::ShellQuote(QDir::toNativeSeparators(enginePath)));
}

// Relies on the header assigning KESTR, as DefaultHeader() does. The double quotes keep an engine
// path with blanks as one word.
QString KestrBatchFilesModel::DefaultCommand() {
    return QStringLiteral("\"$KESTR\"");
}

int KestrBatchFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

int KestrBatchFilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

bool KestrBatchFilesModel::hasChildren(const QModelIndex& parent) const {
    // The root holds the one row; the fields themselves have no children.
    return !parent.isValid();
}

QVariant KestrBatchFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() < 0 || index.column() >= kColumnCount ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return values_[index.column()];
}

// Stores the value unchecked; the fields are tested only when an action runs, for instance by
// CheckCaseRange().
bool KestrBatchFilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() < 0 || index.column() >= kColumnCount ||
        role != Qt::EditRole)
        return false;
    values_[index.column()] = value;
    return true;
}

// ItemIsEditable is left out, so an item view opens no editor of its own; setData() and setValue()
// still store values.
Qt::ItemFlags KestrBatchFilesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Works on a joined copy, so messages() keeps the plain lines with their level prefixes.
QString KestrBatchFilesModel::ResultMessageHtml() const {
    QString html = messages_.join(QStringLiteral("<br>"));
    html.replace(QStringLiteral("INFO: "), QStringLiteral("<FONT COLOR='#009900'>"));
    html.replace(QStringLiteral("DEBUG: "), QStringLiteral("<FONT COLOR='#000099'>"));
    html.replace(QStringLiteral("WARNING: "), QStringLiteral("<FONT COLOR='#660000'>"));
    html.replace(QStringLiteral("ERROR: "), QStringLiteral("<FONT COLOR='#cc0000'>"));
    html.replace(QStringLiteral("FATAL: "), QStringLiteral("<FONT COLOR='#fcc0000'>"));
    return html;
}

// The number must follow an underscore with nothing but zeros between them. For case 7 and suffix
// ".tr0", "bus_007.tr0" matches and "bus_17.tr0" does not. All matches are returned, so callers
// can tell a missing file from an ambiguous one.
QStringList KestrBatchFilesModel::MatchCaseFiles(const QStringList& names, int caseNumber,
                                                 const QString& suffix) {
    // The suffix is a pattern, so a "." in it matches any character.
    const QRegularExpression pattern(QStringLiteral(".*_0*%1").arg(caseNumber) + suffix);
    QStringList matches;
    for (const QString& name : names)
        if (pattern.match(name).hasMatch()) matches << name;
    return matches;
}

// Drops the extension, then every underscore followed by digits, wherever it stands:
// "bus_4_run_012_ber.dat" becomes "bus_run_ber_cmb.csv".
QString KestrBatchFilesModel::CombinedFileName(const QString& firstResultName) {
    static const QRegularExpression numbers(QStringLiteral("_[0-9]+"));
    const QFileInfo info(firstResultName);
    QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    name.remove(numbers);
    return name + QStringLiteral("_cmb.csv");
}

// Both ends are included: "5:5" is one case, and "5:4" is refused. caseLow_ is assigned as soon as
// the low part parses, so after a false return the two bounds may not belong together and must not
// be used.
bool KestrBatchFilesModel::CheckCaseRange() {
    const QString field = values_[kCases].toString();
    const QStringList parts = field.split(QLatin1Char(':'));
    bool lowOk = false;
    bool highOk = false;
    if (parts.size() == 2) {
        const int low = parts[0].toInt(&lowOk, 10);
        if (lowOk) caseLow_ = low;
        const int high = parts[1].toInt(&highOk, 10);
        if (lowOk && highOk && high >= low) {
            // Counted in 64 bits because two int bounds can lie further apart than an int can
            // hold. "1:512" gives 512 - 1 + 1 = 512 cases.
            if (qint64(high) - low + 1 > kMaxCases) {
                logger_->error()->Write(QStringLiteral("Too many cases in 'cases to create' "
                                                       "field: %1, at most %2 are allowed.")
                                            .arg(qint64(high) - low + 1)
                                            .arg(kMaxCases));
                return false;
            }
            caseHigh_ = high;
            return true;
        }
    }
    logger_->error()->Write(QStringLiteral("Wrong 'cases to create' field: "));
    logger_->error()->Write(field);
    logger_->error()->Write(QStringLiteral("use 'low:high' format."));
    return false;
}

// Tests the form of the path, not whether the file exists. A path ending in "/" has an empty file
// name and is refused. On success projectFolder_ is absolute.
bool KestrBatchFilesModel::CheckProjectPath() {
    const QString path = values_[kProjectFile].toString();
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || info.fileName().isEmpty()) {
        logger_->error()->Write(QStringLiteral("CFG_FILE field is not a valid path: "));
        logger_->error()->Write(QDir::toNativeSeparators(path));
        return false;
    }
    projectFolder_ = info.absolutePath();
    return true;
}

// Fills stepResponses_ with one path per case in rising order. GenerateCaseInputs() counts along
// that order to get the case number back, so the first case without exactly one match ends the
// search with false.
bool KestrBatchFilesModel::CollectStepResponses() {
    stepResponses_.clear();
    if (!CheckCaseRange() || !CheckProjectPath()) return false;
    suffix_ = values_[kSuffix].toString();
    // An empty suffix would turn the filter into a bare "*" and let unrelated files with the case
    // number in their names match.
    if (suffix_.isEmpty()) {
        logger_->error()->Write(
            QStringLiteral("File suffix field is empty. Please fill it with suffix for step "
                           "responce files e.g. '.tr0' or '.csv'\n"));
        return false;
    }
    logger_->info()->Write(QStringLiteral("Searching step response files ('*%1') in folder '%2'\n")
                               .arg(suffix_, projectFolder_));
    const QStringList names = ListFolder(projectFolder_, QStringLiteral("*") + suffix_);
    if (names.isEmpty()) {
        logger_->error()->Write(
            QStringLiteral(
                "No step response files matching suffix '%1' were found in folder '%2'\n")
                .arg(suffix_, projectFolder_));
        return false;
    }
    for (int c = caseLow_; c <= caseHigh_; ++c) {
        const QStringList matches = MatchCaseFiles(names, c, suffix_);
        if (matches.isEmpty()) {
            logger_->error()->Write(
                QStringLiteral("No step response files were found for case = %1").arg(c));
            return false;
        }
        if (matches.size() > 1) {
            logger_->error()->Write(
                QStringLiteral("Multiple step response files were found for case = %1").arg(c));
            return false;
        }
        stepResponses_ << projectFolder_ + QLatin1Char('/') + matches.first();
    }
    return true;
}

// Needs the bounds and the list left by CollectStepResponses(), and records each converter output
// in caseInputs_ under its case number. A failure returns at once, leaving only the cases done
// before it in the map.
bool KestrBatchFilesModel::GenerateCaseInputs() {
    caseInputs_.clear();
    const QString project = values_[kProjectFile].toString();
    static const QRegularExpression projectSuffix(QStringLiteral("\\.harloe*$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    // Without a project suffix every case would get the converter's input path as its output,
    // overwriting the project; such a field is refused.
    static const QRegularExpression exactSuffix(QStringLiteral("\\.harloe?$"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (!exactSuffix.match(project).hasMatch()) {
        logger_->error()->Write(QStringLiteral(
            "CFG_FILE field must name a project file ending in .harlo or .harloe: "));
        logger_->error()->Write(QDir::toNativeSeparators(project));
        return false;
    }
    // Both "bus.harlo" and "bus.harloe" become "bus_%1.kxmle", so case 3 writes "bus_3.kxmle".
    QString nameTemplate = project;
    nameTemplate.replace(projectSuffix, QStringLiteral("_%1.kxmle"));
    if (stepResponses_.isEmpty()) {
        logger_->error()->Write(QStringLiteral("the requested step response files is empty."));
        return false;
    }
    const QString outputFolder = Configuration::instance()->ResolveWorkDirPath(outputFolder_, 1);
    // The list holds no case numbers; c advances with the loop and pairs the first entry with
    // caseLow_.
    int c = caseLow_;
    for (const QString& stepResponse : stepResponses_) {
        const QString output = nameTemplate.arg(c);
        const QStringList arguments{QStringLiteral("-t"),
                                    QStringLiteral("PELIX"),
                                    QStringLiteral("-b"),
                                    QStringLiteral("--use_tr0_r"),
                                    stepResponse,
                                    QStringLiteral("--use_tr0_f"),
                                    stepResponse,
                                    QStringLiteral("--out_file_suf"),
                                    QStringLiteral("_%1").arg(c),
                                    project,
                                    output};
        const QString converter = harlo::ProgramToStart(converterPath_);
        if (!harlo::IsStartableProgram(converter)) {
            logger_->error()->Write(harlo::ProgramNotFoundText(converterPath_) + '\n');
            return false;
        }
        // execute() blocks until the converter ends and returns a negative value when it cannot
        // start or crashes, so the non-zero test covers those too. An exit code of 0 is not
        // enough: the output must also exist.
        const int exitCode = QProcess::execute(converter, arguments);
        if (exitCode != 0 || !QFileInfo::exists(output)) {
            logger_->error()->Write(QStringLiteral("Failed to generate "));
            logger_->error()->Write(output);
            return false;
        }
        caseInputs_[c] = output;
        // This marker keeps the path of the step response for the File column that
        // WriteCombinedFile() may add. A failed save does not stop the creation.
        if (!outputFolder.isEmpty() && QDir().mkpath(outputFolder))
            harlo::SaveStringToFile(QDir::toNativeSeparators(stepResponse),
                                    QStringLiteral("%1/used_tr0_%2").arg(outputFolder).arg(c),
                                    logger_);
        ++c;
    }
    return true;
}

// The text goes into the script unquoted, so a custom command can carry its own options.
QString KestrBatchFilesModel::CommandOfCases() const {
    return values_[kUseCustomCommand].toBool() ? values_[kCustomCommand].toString()
                                               : DefaultCommand();
}

// Leaves in mainScript_ the script that starts the whole run: the only script when there is one,
// otherwise an extra one that starts the parts.
bool KestrBatchFilesModel::WriteBatchFiles() {
    const int caseCount = caseHigh_ - caseLow_ + 1;
    // Checked ahead of the writing, so a gap leaves no new script behind and caseInputs_[c] below
    // cannot insert an empty entry.
    for (int c = caseLow_; c <= caseHigh_; ++c) {
        if (!caseInputs_.contains(c)) {
            logger_->error()->Write(QStringLiteral("Missing CFG file for case %1").arg(c));
            return false;
        }
    }
    // More files than cases would leave some without a command. The inner max keeps the range
    // valid for std::clamp, and a field that is not a number reads as 0 and becomes 1.
    const int files = std::clamp(values_[kSplitCount].toInt(), 1, std::max(caseCount, 1));
    const QString project = values_[kProjectFile].toString();
    QStringList written;
    for (int b = 1; b <= files; ++b) {
        // A single file for "bus.harlo" is "bus.harlo.sh"; several are "bus.harlo1.sh",
        // "bus.harlo2.sh" and so on, which keeps the plain name free for the main script.
        const QString path =
            project + (files == 1 ? QString() : QString::number(b)) + QStringLiteral(".sh");
        // Cases are dealt out in turn: with cases 1 to 5 and two files, the first runs 1, 3 and 5
        // and the second 2 and 4.
        QStringList lines{values_[kHeader].toString()};
        for (int c = caseLow_ + b - 1; c <= caseHigh_; c += files)
            lines << QStringLiteral("%1 %2").arg(CommandOfCases(),
                                                 harlo::ShellQuote(caseInputs_[c]));
        if (!harlo::SaveStringToFileMaybeEncrypted(lines.join(QLatin1Char('\n')), path, logger_,
                                                   false))
            return false;
        logger_->info()->Write(QStringLiteral("Batch Files: file was successfully generated: "));
        logger_->info()->Write(path);
        written << path;
    }
    if (files == 1) {
        mainScript_ = written.first();
        return true;
    }
    // The parts run side by side; the main script waits for all of them.
    QStringList lines{QStringLiteral("#!/bin/sh")};
    for (const QString& path : written)
        lines << QStringLiteral("/bin/sh %1 &").arg(harlo::ShellQuote(path));
    lines << QStringLiteral("wait");
    mainScript_ = project + QStringLiteral(".sh");
    if (!harlo::SaveStringToFileMaybeEncrypted(lines.join(QLatin1Char('\n')), mainScript_, logger_,
                                               false))
        return false;
    logger_->info()->Write(QStringLiteral("Batch Files:: file was successfully generated: ") +
                           mainScript_);
    return true;
}

// Each step uses what the one before left in the members, so their order is fixed. Messages and
// script path are cleared first and describe this call alone.
bool KestrBatchFilesModel::CreateBatchFiles() {
    messages_.clear();
    mainScript_.clear();
    if (!CollectStepResponses()) return false;
    if (!GenerateCaseInputs()) return false;
    if (!WriteBatchFiles()) return false;
    // A failed start is logged but the result stays true, because the scripts are written by then
    // and can be run by hand.
    if (values_[kRunMode].toString() == RunModes().value(1)) {
        // An empty function may have been set; calling it would throw, so it counts as a failed
        // start.
        if (shellStarter_ && shellStarter_(mainScript_)) {
            logger_->info()->Write(mainScript_);
            logger_->info()->Write(QStringLiteral(" was started successfully."));
        } else {
            logger_->error()->Write(QStringLiteral("Failed to start "));
            logger_->error()->Write(mainScript_);
        }
    }
    return true;
}

// The project path is checked first because its folder receives the combined file and is searched
// when there is no output folder. The case range is the one entered now, not that of the last
// creation.
bool KestrBatchFilesModel::CombineResults() {
    messages_.clear();
    if (!CheckProjectPath()) return false;
    const QString folder = QFileInfo(outputFolder_).isDir() && !outputFolder_.isEmpty()
                               ? outputFolder_
                               : projectFolder_;
    const QString type = values_[kCombineType].toString();
    logger_->info()->Write(QStringLiteral("Combining '%1' files in folder %2")
                               .arg(type, QDir::toNativeSeparators(folder)));
    if (!CheckCaseRange()) return false;
    const QStringList names = ListFolder(folder, QStringLiteral("*") + type);
    if (names.isEmpty()) {
        logger_->error()->Write(QStringLiteral("no %1 files in folder %2").arg(type, folder));
        return false;
    }
    QStringList resultFiles;
    for (int c = caseLow_; c <= caseHigh_; ++c) {
        const QStringList matches = MatchCaseFiles(names, c, type);
        // Built only for the message; it mirrors the pattern in MatchCaseFiles() and has to change
        // with it.
        const QString expression = QStringLiteral(".*_0*%1").arg(c) + type;
        if (matches.size() != 1) {
            logger_->error()->Write(
                (matches.isEmpty() ? QStringLiteral("No '%1' files were found for case = ")
                                   : QStringLiteral("Multiple '%1' files were found for case = "))
                    .arg(expression) +
                QString::number(c));
            return false;
        }
        resultFiles << folder + QLatin1Char('/') + matches.first();
    }
    // Sorted by name, so used_tr0_10 comes before used_tr0_2; that does no harm, as markers are
    // picked by number. The list may be empty.
    QStringList markers;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("used_tr0_*")}, QDir::Files, QDir::Name))
        markers << folder + QLatin1Char('/') + name;
    const QString combined =
        projectFolder_ + QLatin1Char('/') + CombinedFileName(resultFiles.first());
    if (!WriteCombinedFile(combined, resultFiles, markers)) return false;
    logger_->info()->Write(
        QStringLiteral("Successfully combined to file %1").arg(QDir::toNativeSeparators(combined)));
    return true;
}

// resultFiles must hold one path per case starting at caseLow_, since the case number is counted
// along and not read from the name.
bool KestrBatchFilesModel::WriteCombinedFile(const QString& path, const QStringList& resultFiles,
                                             const QStringList& markers) {
    // Gathered whole and written at the end: a result that cannot be read, or a failed write,
    // leaves no cut file and keeps an earlier combined file.
    QByteArray bytes;
    QTextStream stream(&bytes, QIODevice::WriteOnly);
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]"));
    bool headerWritten = false;
    bool fileColumn = false;
    int c = caseLow_;
    for (const QString& resultPath : resultFiles) {
        // Advanced before the checks below, so a skipped file still uses up its number and later
        // cases keep theirs.
        const int caseNumber = c++;
        QFile in(resultPath);
        if (resultPath.isEmpty() || !in.open(QIODevice::ReadOnly | QIODevice::Text)) {
            logger_->error()->Write(QStringLiteral("Can't open file "));
            logger_->error()->Write(resultPath);
            return false;
        }
        const QStringList lines =
            QString::fromUtf8(in.readAll()).split(lineEnds, Qt::SkipEmptyParts);
        // An empty file or a header without values adds no row and is not an error.
        if (lines.size() < 2) continue;
        if (!headerWritten) {
            // The first usable result supplies the header. If it already starts with "File,"
            // nothing is added; otherwise every row gets a File cell in front.
            if (!lines[0].startsWith(QLatin1String("File,"))) {
                stream << "File,";
                fileColumn = true;
            }
            stream << lines[0].trimmed() << '\n';
            headerWritten = true;
        }
        if (fileColumn) {
            // The end anchor keeps case 1 from taking used_tr0_12.
            const QRegularExpression marker(QStringLiteral("used_tr0_%1$").arg(caseNumber));
            for (const QString& markerPath : markers) {
                if (!marker.match(markerPath).hasMatch()) continue;
                QFile markerFile(markerPath);
                if (markerFile.open(QIODevice::ReadOnly | QIODevice::Text))
                    stream << QString::fromUtf8(markerFile.readAll()).trimmed();
                break;
            }
            // Written even when no marker was found, so the values stay under their headings.
            stream << ',';
        }
        stream << lines[1].trimmed() << '\n';
    }
    // The stream buffers its text; without the flush, bytes could lack the last rows.
    stream.flush();
    QString reason;
    if (!harlo::WriteFileWhole(path, bytes, &reason)) {
        logger_->error()->Write(
            QStringLiteral("Can't open for writing new combined results file "));
        logger_->error()->Write(path + QStringLiteral(": ") + reason);
        return false;
    }
    return true;
}

}  // namespace kestr
