/*
 * Runs the KESTR engine without a window, either once on a project or once per split of its
 * variable table. A single run upgrades the project in place, has the converter write the engine's
 * input into the project's results folder, and then starts the engine on that input. A split run
 * prepares a project copy per split and sends it through the same convert-and-run path. The steps
 * hand data on as files on disk, so a project has to be saved before the next step reads it.
 */
#include "app/KestrBatch.h"

#include "app/BatchDispatcher.h"
#include "app/BatchLogger.h"
#include "app/BatchProcesses.h"
#include "app/CachedEngineLookup.h"
#include "app/EngineNotFound.h"
#include "app/ProjectActions.h"
#include "app/RunFiles.h"
#include "app/VeldraBatch.h"
#include "channel_builder/CbRunSettings.h"
#include "engine_runs/BlockingRuns.h"
#include "engine_runs/ExternalProcessMultiRun.h"
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/InstallSettings.h"
#include "framework/PathHelpers.h"
#include "framework/ProgramTrust.h"
#include "framework/SaveFileWrite.h"
#include "framework/SplitVariableReferences.h"
#include "framework/UsageReporter.h"
#include "kestr/KestrKeywords.h"
#include "kestr/KestrProjectXml.h"
#include "kestr/plugin/KestrPlugin.h"

#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

#include <cstdio>
#include <stdexcept>

namespace harlo {
namespace {

// Must equal the id that kestrKeywordId gives an OUT_FILE line, because kestrResultsFolder picks
// its line by this number and then strips that word.
constexpr int kOutFileKeyword = 21;

bool PrintDot() {
    // A dot ends no line, so without the flush a buffered stdout could hold the dots back until
    // much later.
    std::fputs(".", stdout);
    std::fflush(stdout);
    return false;
}

// "p.harloe" -> "p_3.harloe"; the suffix is escaped, so dots and other signs in it match
// only themselves.
QString SplitCopyPath(const QString& path, int split) {
    // Only the part after the last dot counts: "a.b.harloe" with split 3 becomes "a.b_3.harloe". A
    // name without a suffix gives a null string, which the callers treat as a failed split.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty()) return QString();
    const QRegularExpression pattern(
        QStringLiteral("(.*)(\\.%1)$").arg(QRegularExpression::escape(suffix)));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch()) return QString();
    return match.captured(1) + QStringLiteral("_%1").arg(split) + match.captured(2);
}

}  // namespace

QString kestrResultsFolder(const QString& projectFile) {
    const std::shared_ptr<Logger> log = batchLogger();
    QDomDocument document;
    int mode = 1;
    // An unreadable project is logged here, while a project without an OUT_FILE line returns empty
    // silently; callers that need the folder must report that case themselves.
    if (!ReadEncryptedXmlFile(projectFile, log, document, mode) ||
        document.documentElement().isNull()) {
        log->fatal()->Write(QStringLiteral("Can't load file: '%1'. Exiting...\n").arg(projectFile));
        return QString();
    }
    const QDomElement pelix = document.documentElement().firstChildElement(QStringLiteral("PELIX"));
    const QDomNodeList cfgs = pelix.elementsByTagName(QStringLiteral("cfg"));
    for (int i = 0; i < cfgs.size(); ++i) {
        const QString line = cfgs.at(i).toElement().text().trimmed();
        // Blank lines are dropped before the keyword lookup, and the first match ends the search,
        // so later OUT_FILE lines have no effect.
        if (line.isEmpty() || kestr::kestrKeywordId(line) != kOutFileKeyword) continue;
        QString path = line;
        path.replace(QRegularExpression(QStringLiteral("^OUT_FILE\\s+")), QString());
        path = path.trimmed();
        // The line names a file, but its folder is wanted: in /w/p.harloe, "OUT_FILE out/run.txt"
        // gives "out" and so /w/out. A bare file name gives ".", the project's own folder.
        QString folder = QFileInfo(path).path();
        return MakeAbsolutePath(folder, QFileInfo(projectFile).absolutePath());
    }
    return QString();
}

QString applyKestrCfg(const QString& cfgFile, const QString& projectFile) {
    if (cfgFile.isEmpty()) return QString();
    const std::shared_ptr<Logger> log = batchLogger();
    const QString failed = QStringLiteral("Failed to load config file %1 to HARLO project %2.\n")
                               .arg(cfgFile, projectFile);
    std::unique_ptr<HarloProjectXml> project;
    try {
        project = std::make_unique<HarloProjectXml>(projectFile, log);
    } catch (const std::invalid_argument&) {
        log->fatal()->Write(failed);
        return QString();
    }
    kestr::KestrPlugin plugin;
    plugin.setLogger(log);
    QDomDocument& document = *project->document();
    // The order matters: the plugin first takes the project's present settings, the cfg file is
    // then loaded over them, and only that result goes back into the document. A failing step
    // stops the chain, so a cfg file that cannot be loaded is never dumped.
    const bool applied = plugin.populateFromProject(document, projectFile) &&
                         plugin.loadConfigFile(cfgFile) &&
                         plugin.dumpToProject(document, projectFile);
    // The widget is deleted here by hand, before the result is tested, so that the failure return
    // below does not leak it.
    delete plugin.widget();
    if (!applied) {
        log->fatal()->Write(failed);
        return QString();
    }
    const QFileInfo projectInfo(projectFile);
    // The name joins both base names: /w/p.harloe with fast.cfg gives /w/p_cfg_fast.harloe. The
    // given project file is not the target, and applying the same cfg file again yields the same
    // name.
    const QString target = projectInfo.absoluteDir().filePath(
        QStringLiteral("%1_cfg_%2.%3")
            .arg(projectInfo.completeBaseName(), QFileInfo(cfgFile).completeBaseName(),
                 projectInfo.suffix()));
    const QString written = project->SaveEncryptedCopy(target);
    if (written.isEmpty()) {
        log->fatal()->Write(
            QStringLiteral("Failed to save HARLO project %1 with applied kestr config %2 file to "
                           "%3 .\n")
                .arg(projectFile, cfgFile, target));
        return QString();
    }
    log->info()->Write(QStringLiteral("Successfully saved HARLO project %1 with applied kestr "
                                      "config %2 file to %3 .\n")
                           .arg(projectFile, cfgFile, written));
    return written;
}

// Converts the project and then runs the engine on the converter's output. Returns the engine's
// result, the converter's own nonzero exit code if that step failed, kWaitFailed if the converter
// could not be run, or -1 for a problem found before either start.
int runKestrOnce(const BatchRunRequest& request, int) {
    const std::shared_ptr<Logger> log = batchLogger();
    QString project = request.projectFile;
    if (!request.kestrCfgFile.isEmpty()) {
        // From here on `project` is the copy with the cfg settings, so the results folder, the
        // converter input and the engine setting all come from that copy and not from the
        // request's file.
        project = applyKestrCfg(request.kestrCfgFile, project);
        if (project.isEmpty()) return -1;
    }
    // Owns the process object as its QObject parent, so each of the many early returns below
    // deletes it.
    QObject owner;
    auto* process = new ExternalProcessMultiRun(&owner);
    registerBatchProcess(process);
    process->setLogger(log);
    process->setExpectedExitCode(0);
    process->setWorkingDirectory(QFileInfo(project).absolutePath());

    // One response file given alone serves for both edges: with only a fall file, rise takes it
    // too. The two are therefore both set or both empty, which is why testing rise alone is enough
    // when the arguments are built.
    const QString rise = request.riseStepResponseFile.isEmpty() ? request.fallStepResponseFile
                                                                : request.riseStepResponseFile;
    const QString fall = request.fallStepResponseFile.isEmpty() ? request.riseStepResponseFile
                                                                : request.fallStepResponseFile;

    const QString results = QDir::toNativeSeparators(kestrResultsFolder(project));
    if (results.isEmpty()) {
        log->fatal()->Write(QStringLiteral("Kestr results output path is empty.\n"));
        return -1;
    }
    log->info()->Write(QStringLiteral("Kestr results output path is '%1'.\n").arg(results));
    if (!QFileInfo::exists(results) && !QDir().mkpath(results)) {
        log->fatal()->Write(
            QStringLiteral("Can't created requested Kestr output path '%1'. Exiting...\n")
                .arg(results));
        return -1;
    }
    QString inputName = QFileInfo(project).fileName();
    // Accepts .harlo as well as .harloe in either case, so "p.harloe" and "P.HARLO" become
    // "p.kxmle" and "P.kxmle". The converter writes this file and the engine later reads it.
    inputName.replace(QRegularExpression(QStringLiteral("\\.harloe*$"),
                                         QRegularExpression::CaseInsensitiveOption),
                      QStringLiteral(".kxmle"));
    const QString input = QDir(results).filePath(inputName);

    const QString converter = ConverterProgramPath(log.get());
    // updateProject carries on without a converter, but here it is indispensable: the engine is
    // started on the file the converter writes.
    if (converter.isEmpty() || !QFileInfo::exists(converter)) {
        log->fatal()->Write(QStringLiteral("Can't find HARLO_converter executable. Exiting...\n"));
        return -1;
    }
    log->info()->Write(QStringLiteral("Running converter on harlo project.\n"));
    QStringList arguments{QStringLiteral("-t"), QStringLiteral("PELIX"), QStringLiteral("-b")};
    if (!rise.isEmpty())
        arguments << QStringLiteral("--use_tr0_r") << rise << QStringLiteral("--use_tr0_f") << fall;
    if (!request.resultFilesSuffix.isEmpty())
        arguments << QStringLiteral("--out_file_suf") << request.resultFilesSuffix;
    // The project to read and the file to write come last, in that order, after the options.
    arguments << project << input;
    process->setProgram(converter);
    process->setArguments(arguments);
    RecordRunFiles();
    const int converted = RunProcessAndWait(process, 1000, &PrintDot);
    // A converter that could not be run is told apart from one that ran and returned an error, so
    // that the log names the right cause.
    if (converted == ExternalProcess::kWaitFailed) {
        log->fatal()->Write(QStringLiteral("HARLO converter failed to run. Exiting...\n"));
        return ExternalProcess::kWaitFailed;
    }
    if (converted != 0) {
        log->fatal()->Write(
            QStringLiteral("HARLO converter failed to replace tr0 in harlo project. Exiting...\n"));
        return converted;
    }
    // The exists() test before the conversion is also true for a plain file, so this one makes
    // sure that the path really is a folder.
    if (!QFileInfo(results).isDir()) {
        log->fatal()->Write(
            QStringLiteral("Requested Kestr output path exists, but isn't a directory. Try to "
                           "rename or delete the file '%1'. Exiting...\n")
                .arg(results));
        return -1;
    }
    QString engine;
    QStringList leading;
    if (!request.useDefaultEngines) {
        // The installation's own engine (the one Set Default writes) always runs; one from
        // elsewhere only where the installation trusts project engines: a batch run has nobody
        // to ask. A relative one is the project folder's, never the current folder's.
        QDomDocument document;
        int readMode = 1;
        // An unreadable project and a missing kestr attribute both give an empty name, which leads
        // to the installation's engine further down.
        const QString named = ReadEncryptedXmlFile(project, log, document, readMode)
                                  ? document.documentElement()
                                        .firstChildElement(QStringLiteral("environment"))
                                        .attribute(QStringLiteral("kestr"))
                                  : QString();
        const EngineSetting setting = ParseEngineSetting(named, QFileInfo(project).absolutePath());
        // A setting that has words but cannot be parsed stops the run instead of silently falling
        // back to another engine than the one the user named.
        if (!setting.valid && !named.trimmed().isEmpty()) {
            log->fatal()->Write(EngineSettingWordsText(QStringLiteral("kestr"), named) +
                                QStringLiteral(" Exiting...\n"));
            return -1;
        }
        if (setting.valid) {
            engine = MakeAbsolutePath(setting.program, QFileInfo(project).absolutePath());
            if (IsThisProgram(engine)) {
                log->fatal()->Write(
                    QStringLiteral("The KESTR engine named by the project, %1: name the engine's "
                                   "launch script in Environment Settings \u203a kestr. "
                                   "Exiting...\n")
                        .arg(ThisProgramIsNoEngineText(engine)));
                return -1;
            }
            if (!ProgramRunsWithoutAsking(engine)) {
                log->fatal()->Write(
                    QStringLiteral(
                        "The KESTR engine named by the project is not allowed by the "
                        "installation: '%1' is not the installation's engine (Environment "
                        "Settings \u203a kestr, \"Set Default\"; or the installation setting "
                        "engines/allow_project_engines). Exiting...\n")
                        .arg(engine));
                return -1;
            }
            // The runtime folder handed to the engine follows the engine's rule.
            if (!RuntimeFolderRunsWithoutAsking(setting.runtimeFolder)) {
                log->fatal()->Write(
                    QStringLiteral(
                        "The runtime folder '%1' that the project's kestr setting hands to the "
                        "engine is not the installation's (engines/host_runtime_dir), and the "
                        "installation does not allow project engines "
                        "(engines/allow_project_engines). Exiting...\n")
                        .arg(setting.runtimeFolder));
                return -1;
            }
            // The runtime folder goes ahead of the input file on the engine's command line;
            // without one, the input is the only argument.
            if (!setting.runtimeFolder.isEmpty()) leading << CanonicalEngine(setting).runtimeFolder;
        }
    }
    // Still empty when the request asks for default engines or the project names none.
    if (engine.isEmpty()) engine = kestrEnginePath(QString(), log);
    if (engine.isEmpty() || !QFileInfo(engine).isFile() || !QFileInfo(engine).isExecutable()) {
        log->fatal()->Write(QStringLiteral("Can't find kestr executable. Exiting...\n"));
        ReportEngineNotFound(QStringLiteral("kestr"), !request.useDefaultEngines, project, engine);
        return -1;
    }
    // What was checked is what runs: no link is followed again at the start.
    engine = ProgramToStart(engine);
    log->info()->Write(QStringLiteral("KESTR program: %1\n").arg(engine));
    // The converter has finished, so the same registered process object is reused; its program and
    // arguments are replaced, while logger and working directory stay.
    process->setProgram(engine);
    process->setArguments(leading + QStringList{input});
    RecordRunFiles();
    return RunProcessAndWait(process, 1000, &PrintDot);
}

// Prepares and runs the splits one after another. Problems with the range or the table end the
// whole call with -1, whereas a split that cannot be prepared is logged and the loop moves on to
// the next.
int runKestrSplits(const BatchRunRequest& request) {
    const std::shared_ptr<Logger> log = batchLogger();
    int start = 0;
    int end = 0;
    if (!parseRangeOption(QStringLiteral("splits"), request.splitRange, start, end)) return -1;
    HarloProjectXml project(request.projectFile, log);
    SplitVariablesTable* table = project.splitVariablesTable();
    // Its own messages say why a split table cannot be used.
    table->setLogger(log);
    // The external table is loaded into memory only; the original project is not saved, and each
    // copy receives the table through CommitSplitTable below.
    if (!request.splitTableFile.isEmpty() &&
        !table->LoadFromVariableFile(request.splitTableFile, true)) {
        log->error()->Write(QStringLiteral("Failed to populate split table from the file %1\n")
                                .arg(request.splitTableFile));
        return -1;
    }
    // A table without variables counts as having no splits, whatever SplitCount returns. A range
    // ending at 5 on a table of 4 splits is refused before any copy is made.
    const int available = table->VariableCount() > 0 ? table->SplitCount() : 0;
    if (available < end) {
        log->error()->Write(QStringLiteral("Incorrect parameter splits='%1' exceeds the number of "
                                           "splits found in the project = %2.\n")
                                .arg(request.splitRange)
                                .arg(available));
        return -1;
    }
    int overall = 0;
    for (int split = start; split <= end; ++split) {
        // A fresh copy of the request per split keeps the suffix, the project path and the cleared
        // cfg file from carrying over into the next one.
        BatchRunRequest one = request;
        one.resultFilesSuffix = QStringLiteral("_%1").arg(split);
        QString copyPath = SplitCopyPath(request.projectFile, split);
        // A copy left by an earlier run has the same name, so it is removed before the project is
        // copied there.
        if (copyPath.isEmpty() || !RemoveName(copyPath)) {
            log->error()->Write(QStringLiteral("Failed to process split (can't rename harlo "
                                               "project file for the split) %1.\n")
                                    .arg(split));
            continue;
        }
        QString reason;
        if (!CopyFileSafely(request.projectFile, copyPath, &reason)) {
            log->error()->Write(QStringLiteral("Failed to process split (can't copy harlo project "
                                               "file for the split) %1: %2: %3.\n")
                                    .arg(split)
                                    .arg(copyPath, reason));
            continue;
        }
        if (!request.kestrCfgFile.isEmpty()) {
            const QString cfgFailed =
                QStringLiteral("Failed to process split %1 for kestr config file %2.\n");
            int mode = kReadDetect;
            // The mode found while reading decides how the substituted copy is saved, so an
            // encrypted cfg file does not end up beside the original in plain text.
            QString text = ReadTextFile(request.kestrCfgFile, log, mode);
            const QString cfgCopy = SplitCopyPath(request.kestrCfgFile, split);
            if (cfgCopy.isEmpty() || !SubstituteSplitVariables(text, table, split, log.get()) ||
                !SaveStringToFileMaybeEncrypted(text, cfgCopy, log, mode == 1)) {
                log->error()->Write(cfgFailed.arg(split).arg(request.kestrCfgFile));
                continue;
            }
            // For split 3, p.harloe and fast.cfg have become p_3.harloe and fast_3.cfg by now, and
            // this call writes p_3_cfg_fast_3.harloe.
            const QString applied = applyKestrCfg(cfgCopy, copyPath);
            if (applied.isEmpty()) {
                log->error()->Write(cfgFailed.arg(split).arg(cfgCopy));
                continue;
            }
            copyPath = applied;
            // The settings are already in the copy. If the name stayed, runKestrOnce would apply
            // the original cfg file, with its split variables not substituted, over them.
            one.kestrCfgFile.clear();
        }
        one.projectFile = copyPath;
        try {
            HarloProjectXml copy(copyPath, log);
            // The copy was made from the file on disk, which lacks a table loaded from outside, so
            // the table is committed before ApplySplit uses it. The KESTR helper is likewise added
            // first, and Save comes last because later steps read the file.
            copy.CommitSplitTable(*table);
            copy.AddHelper(std::make_unique<kestr::KestrProjectXml>(log));
            if (!copy.ApplySplit(CbRunSettings(), split, nullptr) || !copy.Save()) {
                log->error()->Write(QStringLiteral("Failed to process split %1.\n").arg(split));
                continue;
            }
        } catch (const std::invalid_argument&) {
            log->error()->Write(QStringLiteral("Failed to process split %1.\n").arg(split));
            continue;
        }
        const QString results = kestrResultsFolder(copyPath);
        if (!results.isEmpty()) {
            // runKestrOnce would create this folder too, but the record of the split's assignments
            // is written before that call and needs it now.
            QDir().mkpath(results);
            SaveStringToFile(table->SplitAssignments(split),
                             QDir(results).filePath(QStringLiteral("used_tr0_%1").arg(split)), log);
        }
        log->info()->Write(QStringLiteral("Running for split %1:\n").arg(split));
        const int result = runKestrOnce(one, split);
        log->info()->Write(
            QStringLiteral("Running for split %1: %2.\n")
                .arg(split)
                .arg(result != 0 ? QStringLiteral("Failed") : QStringLiteral("Succeeded")));
        // Keeps the last nonzero run result: runs returning 0, 2 and 0 give 2, so a later success
        // does not hide a failed run.
        if (result != 0) overall = result;
    }
    return overall;
}

int runKestrBatch(BatchRunRequest& request) {
    const std::shared_ptr<Logger> log = batchLogger();
    // Splits branch off before updateProject, so the user's project is neither upgraded nor
    // rewritten in a split run.
    if (!request.splitRange.isEmpty()) return runKestrSplits(request);
    if (!request.splitTableFile.isEmpty()) {
        log->error()->Write(
            QStringLiteral("--splits parameter is missing when running with --split_table->\n"));
        return -1;
    }
    // Passing the project as its own output makes this an in-place update, with the lock and the
    // backup that updateProject adds for that case. It also returns 0 when the file already holds
    // the upgraded content.
    if (updateProject(request, request.projectFile) != 0) {
        log->fatal()->Write(QStringLiteral("Failed to upgrade harlo project. Exiting...\n"));
        return -1;
    }
    return runKestrOnce(request, -1);
}

}  // namespace harlo
