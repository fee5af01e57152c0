/*
 * Runs the pre-simulation checks over a range of columns and splits and supplies the helpers they
 * share. CheckRange sets the accessor's default column and currentSplit_ before each CheckRun
 * call, and Value, ResolvedPath and FileExists then fill in split variables for that split.
 * CheckRun starts with the environment check for a local or a farm run. A fatal problem goes
 * through Fatal, directly or by way of Report, which keeps the text in lastProblem_ and logs it,
 * while the check returns false to stop the range.
 */
#include "engine_runs/PreSimulationChecker.h"

#include "framework/HarloProjectXml.h"
#include "framework/InstallSettings.h"
#include "framework/PathHelpers.h"
#include "framework/ProgramTrust.h"
#include "framework/SplitVariableReferences.h"
#include "framework/VeldraProjectAccessor.h"
#include "framework/WorkDirPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace veldra {

// The project is kept as a plain pointer and not deleted here, so it must outlive the checker. The
// accessor is made only after the null test, since making it dereferences the project.
PreSimulationChecker::PreSimulationChecker(harlo::HarloProjectXml* project, int firstColumn,
                                           int lastColumn, int firstSplit, int lastSplit,
                                           std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)),
      project_(project),
      firstColumn_(firstColumn),
      lastColumn_(lastColumn),
      firstSplit_(firstSplit),
      lastSplit_(lastSplit),
      currentSplit_(firstSplit) {
    if (!project_) throw std::invalid_argument("harlo_project parameter is null");
    accessor_ = std::make_unique<harlo::VeldraProjectAccessor>(*project_);
}

PreSimulationChecker::~PreSimulationChecker() = default;

// Both ranges include their ends: columns 1 to 2 with splits 0 to 1 run as (1,0), (1,1), (2,0),
// (2,1). The first failure ends both loops. One `ignore` flag serves the whole range, so an answer
// given for one split holds for the later ones.
bool PreSimulationChecker::CheckRange(int simulationType, bool oneStep, Highlight highlight,
                                      Message message) {
    const int savedColumn = accessor_->DefaultColumn();
    bool ignore = false;
    // Starts false, so an empty range, with its last value below its first, returns false.
    bool result = false;
    for (int column = firstColumn_; column <= lastColumn_; ++column) {
        accessor_->SetDefaultColumn(column);
        for (int split = firstSplit_; split <= lastSplit_; ++split) {
            currentSplit_ = split;
            result = CheckRun(ignore, simulationType, oneStep, highlight, message);
            if (!result) break;
        }
        if (!result) break;
    }
    // Done after success and failure alike, because the loop has moved the accessor's default
    // column.
    accessor_->SetDefaultColumn(savedColumn);
    return result;
}

// Items are not trimmed, and empty text gives one empty item, not an empty list. "{'a','b'}" gives
// a and b without the quotes. "[1 2]" and "1 2" give two items, while "{1 2}" stays one, as text
// in braces is split only at commas.
QStringList PreSimulationChecker::ParseValueList(const QString& text) {
    static const QRegularExpression braces(QStringLiteral("^\\{([^\\}]*)\\}$"));
    static const QRegularExpression brackets(QStringLiteral("^\\[([^\\]]*)\\]$"));
    QRegularExpressionMatch match = braces.match(text);
    if (match.hasMatch()) {
        QString inside = match.captured(1);
        inside.remove(QLatin1Char('\''));
        return inside.split(QLatin1Char(','));
    }
    match = brackets.match(text);
    const QString body = match.hasMatch() ? match.captured(1) : text;
    return body.contains(QLatin1Char(',')) ? body.split(QLatin1Char(','))
                                           : body.split(QLatin1Char(' '));
}

// Works on a copy, so a failed substitution returns the text as it came, not half changed.
QString PreSimulationChecker::Substituted(const QString& text) const {
    QString result = text;
    const harlo::SplitVariablesTable* table = project_->splitVariablesTable();
    if (!harlo::SubstituteSplitVariables(result, table, currentSplit_, logger_.get()))
        return text;
    return result;
}

// The order matters: split variables first, as one may bring in the tilde, then the tilde, and
// last the project folder for a path that is still relative. An empty text stays empty and is not
// joined to a folder.
QString PreSimulationChecker::ResolvedPath(const QString& text) const {
    const QString projectFolder = QFileInfo(project_->filePath()).absolutePath();
    const QString workDir =
        harlo::MakeAbsolutePath(Substituted(project_->veldraWorkDir()), projectFolder);
    QString path = Substituted(text);
    if (harlo::IsWorkDirTildePath(path))
        path = harlo::ExpandTildeWithWorkDir(path, workDir, logger_.get());
    if (path.isEmpty()) return path;
    return harlo::MakeAbsolutePath(path, projectFolder);
}

// Takes the text before substitution, as ResolvedPath does that. A folder passes as well as a
// file.
bool PreSimulationChecker::FileExists(const QString& text) const {
    return !text.isEmpty() && QFileInfo::exists(ResolvedPath(text));
}

QString PreSimulationChecker::RawValue(int guiIndex, const QString& component) const {
    return accessor_->ParamValue(guiIndex, component, -1, false);
}

QString PreSimulationChecker::Value(int guiIndex, const QString& component) const {
    return Substituted(RawValue(guiIndex, component));
}

QString NoEngineProblem() {
    return harlo::WithInstallSettingsProblem(
        QStringLiteral("VELDRA Engine Not Found::No Veldra engine is set for this project: "
                       "Environment Settings \u203a veldra is empty, and %1. Set the "
                       "engine's launch script (and its runtime folder, after a blank) "
                       "under Environment Settings \u203a veldra, or install the engine "
                       "and press \"Set Default\" there.")
            .arg(harlo::InstalledEngineFolderClause()));
}

// Returns a clause without a full stop, because the caller sets it inside its own sentence. The
// test for an empty setting is needed since QDir takes an empty name as the current folder, where
// a script of that name might lie.
QString InstalledEngineWhere() {
    const QString folder =
        harlo::InstallSetting(QStringLiteral("engines/veldra_scripts_dir")).toString();
    const QString engine = QDir(folder).filePath(QStringLiteral("run_tarsa.py"));
    if (!folder.isEmpty() && QFileInfo(engine).isFile())
        return QStringLiteral("\"Set Default\" sets the installed engine %1")
            .arg(QDir::cleanPath(engine));
    return harlo::InstalledEngineFolderClause();
}

// Only records and logs the problem; the caller must still return false.
void PreSimulationChecker::Fatal(const QString& text) {
    lastProblem_ = text;
    logger_->fatal()->Write(text);
}

// The field is marked while the fatal text is written and unmarked afterwards. `highlight` may be
// empty.
void PreSimulationChecker::Report(const Highlight& highlight, const QString& label, int place,
                                  const QString& text) {
    if (highlight) highlight(label, true, place);
    Fatal(text);
    if (highlight) highlight(label, false, place);
}

// The tests go from the setting's text to the disk, and each relies on the earlier ones having
// passed.
bool PreSimulationChecker::CheckLocalEnvironment(const Highlight& highlight) {
    // Only the Linux form: the engine here is a launcher script or a program with the
    // numerical host's runtime folder.
    const QString label = QStringLiteral("veldra");
    const QString setting = project_->document()
                                ->documentElement()
                                .firstChildElement(QStringLiteral("environment"))
                                .attribute(QStringLiteral("veldra"));
    if (setting.trimmed().isEmpty()) {
        // Nothing to run: say what is missing, where it was looked for and where it is set.
        Report(highlight, label, 0, NoEngineProblem());
        return false;
    }
    // A launcher alone, as Set Default writes it, or a launcher and its runtime folder, read
    // as every engine setting is (ProgramTrust.h).
    // A relative launcher is the project folder's, as the run takes it.
    const QString projectFolder =
        project_->filePath().isEmpty() ? QString() : QFileInfo(project_->filePath()).absolutePath();
    const harlo::EngineSetting parsed = harlo::ParseEngineSetting(setting, projectFolder);
    if (!parsed.valid) {
        Report(
            highlight, label, 0,
            QStringLiteral("Zorvic Runtime Is Missing::Please add zorvic runtime to VELDRA path"));
        return false;
    }
    const QString looked = harlo::MakeAbsolutePath(parsed.program, projectFolder);
    const QFileInfo program(looked);
    if (!program.exists()) {
        Report(highlight, label, 0,
               QStringLiteral("VELDRA Binary Not Found::%1 is not accessible: Environment Settings "
                              "\u203a veldra names it, and it was looked for as %2. Set the "
                              "engine's launch script (and its runtime folder, after a blank) "
                              "there, or install the engine and press \"Set Default\" there; %3.")
                   .arg(parsed.program, looked, InstalledEngineWhere()));
        return false;
    }
    // exists() is true for folders as well, so a setting that names only the engine's folder is
    // caught here.
    if (program.isDir()) {
        Report(highlight, label, 0,
               QStringLiteral("VELDRA Binary Is Missing In The Path::%1 is missing the executable")
                   .arg(parsed.program));
        return false;
    }
    if (!parsed.runtimeFolder.isEmpty() && !QFileInfo::exists(parsed.runtimeFolder)) {
        Report(highlight, label, 0,
               QStringLiteral("Zorvic Runtime Not Found::%1 is not accessible")
                   .arg(parsed.runtimeFolder));
        return false;
    }
    return true;
}

bool PreSimulationChecker::CheckFarmEnvironment(const Highlight& highlight) {
    const QString folder = project_->document()
                               ->documentElement()
                               .firstChildElement(QStringLiteral("environment"))
                               .firstChildElement(QStringLiteral("linux_tolvar"))
                               .attribute(QStringLiteral("linux_work_directory"));
    // A missing folder is created, parents included, so this check can change the disk. The result
    // of mkpath is not needed, because the next line tests whether the folder is there.
    if (!folder.isEmpty() && !QFileInfo::exists(folder)) QDir().mkpath(folder);
    if (folder.isEmpty() || !QFileInfo::exists(folder)) {
        Report(highlight, QStringLiteral("linux_work_directory"), 0,
               QStringLiteral("Linux Work Dir Not Found:: ") + folder +
                   QStringLiteral(" is not accessible\n"));
        return false;
    }
    return true;
}

}  // namespace veldra
