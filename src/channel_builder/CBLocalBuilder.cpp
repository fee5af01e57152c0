/*
 * Prepares and runs the synthesis of one channel on this host through an external engine. The
 * constructor throws unless the tools, the engine and the result folder can be used. Prepare
 * validates the components, writes the channel to an XML input file and names the outputs after a
 * key computed from its content. Synthesise takes that result and starts the engine only when a
 * wanted output is missing, which works because equal content leads to the same folder.
 */
#include "channel_builder/CBLocalBuilder.h"

#include "channel_builder/ChannelComponents.h"
#include "channel_builder/ContentKeys.h"
#include "channel_builder/LocalTools.h"
#include "engine_runs/BlockingRuns.h"
#include "engine_runs/ExternalProcess.h"
#include "framework/FileHelpers.h"
#include "framework/ProgramTrust.h"
#include "framework/SplitVariableReferences.h"
#include "framework/SplitVariablesTable.h"
#include "framework/UsageReporter.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <cstdio>
#include <new>
#include <stdexcept>

namespace cb_data {
namespace {

// A folder does not count, so a setting that names the directory of a tool instead of the tool is
// rejected.
bool IsExistingFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Options are compared as text: a value such as "true" reads as off.
const QString kYes = QStringLiteral("1");

}  // namespace

// The checks stop at the first problem, so an object that exists has passed them all. abortFlag is
// kept as a pointer and read during the run: it may be null, otherwise it must outlive the
// builder. The base name loses only its last suffix, so "a.b.xml" gives "a.b".
CBLocalBuilder::CBLocalBuilder(const harlo::ChannelBuilderEntry& entry,
                               const QString& componentName, const QString& splitPath,
                               bool* abortFlag, const CbRunSettings& settings,
                               std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)),
      settings_(settings),
      componentName_(componentName),
      splitBaseName_(QFileInfo(splitPath).completeBaseName()),
      abortFlag_(abortFlag),
      entry_(entry) {
    if (!IsExistingFile(settings_.tlineRunnerPath))
        throw std::invalid_argument(
            "Can't find TOVANRun.exe executable. Please re-install the product.");
    if (!IsExistingFile(settings_.tlineToolPath))
        throw std::invalid_argument(
            "Can't find TOVAN.exe executable. Please re-install the product.");
    // Synthesise calls DovelLaunch again with the same two settings, so the checks below concern
    // the program it will start. Keep both calls alike.
    const DovelCommand launch = DovelLaunch(settings_.dovelEnginePath, settings_.projectFolder);
    const QString dovel = launch.program;
    if (!IsExistingFile(dovel))
        throw std::invalid_argument(
            "CBLocalBuilder constr: parameter dovel_exe should point to dovel_exe executable.");
    // A project can come from anyone: the engine it names runs only where the installation or
    // the user said so.
    if (!harlo::ProgramRunsWithoutAsking(dovel))
        throw std::invalid_argument((DovelNotAllowedTitle() + QStringLiteral("::") +
                                     DovelNotAllowedText(dovel) + QLatin1Char('\n'))
                                        .toLocal8Bit()
                                        .toStdString());
    // Permission for the program does not cover its runtime folder, which has a check and a
    // message of its own.
    if (!harlo::RuntimeFolderRunsWithoutAsking(DovelRuntimeFolder(launch)))
        throw std::invalid_argument((DovelNotAllowedTitle() + QStringLiteral("::") +
                                     DovelRuntimeNotAllowedText(dovel, DovelRuntimeFolder(launch)) +
                                     QLatin1Char('\n'))
                                        .toLocal8Bit()
                                        .toStdString());
    const QString results = ResolveForSplitOne(settings_.resultsPath);
    // The raw setting is tested for emptiness before anything is created. mkpath also succeeds on
    // a folder that already exists, so repeated runs pass.
    if (settings_.resultsPath.isEmpty() || !QDir().mkpath(results))
        throw std::invalid_argument(
            ("CBLocalBuilder constr: failed to create directory using the parameter 'Result "
             "Directory' " +
             settings_.resultsPath)
                .toStdString());
}

// Variables take their values for split 1, whichever split is being built. Without a document the
// references stay in the path. Substitution comes before the expansion, so a home path brought in
// by a variable is expanded too.
QString CBLocalBuilder::ResolveForSplitOne(const QString& path) const {
    QString resolved = path;
    if (entry_.document && !harlo::FindVariableReferences(resolved).empty()) {
        harlo::SplitVariablesTable table;
        table.ReadFromElement(entry_.document->documentElement());
        harlo::SubstituteSplitVariables(resolved, &table, 1, logger_.get());
    }
    return settings_.ExpandHomePath(resolved);
}

QString CBLocalBuilder::Option(const QString& label) const {
    return harlo::VeldraProjectAccessor::ParamValueByLabel(entry_, label);
}

// A null flag means no abort can be requested; otherwise the flag is read afresh on each call, so
// the caller can raise it in the middle of a run.
bool CBLocalBuilder::AbortRequested() const {
    return abortFlag_ && *abortFlag_;
}

// Every early return hands back the default-constructed result; the real one is filled in only
// after all steps have worked. The order matters: validate, resolve, set the parameters, copy the
// channel, then compute the key from the written file.
CbSplitResult CBLocalBuilder::Prepare() {
    const CbSplitResult failed;
    std::unique_ptr<ChannelComponents> components =
        ChannelComponents::Read(entry_.channel, logger_);
    if (!components) return failed;
    logger_->info()->Write(QStringLiteral("CB validating %1...\n").arg(splitBaseName_));
    // A local run needs the model files on this host, so kCheckUnreachable stops it as well:
    // members answering 2, 1 and 2 give 1, the smallest.
    if (components->Validate(settings_) != kCheckPassed) {
        logger_->error()->Write(QStringLiteral("Local Channel Builder Synthesis (validation) "
                                               "failed for component %1.\n")
                                    .arg(componentName_));
        return failed;
    }
    if (!components->ResolvePaths(settings_)) {
        logger_->error()->Write(QStringLiteral("Local Channel Builder Synthesis (absolute file "
                                               "resolution) failed for component %1.\n")
                                    .arg(componentName_));
        return failed;
    }
    logger_->info()->Write(QStringLiteral("CB validation passed: %1").arg(splitBaseName_));

    // Both parameters are set in the project's entry before the channel is copied, so that the
    // copy carries them. Synthesise starts the engine in the output folder, which is what "./"
    // then refers to.
    harlo::VeldraProjectAccessor::SetParamValueByLabel(
        entry_, settings_.ExpandHomePath(settings_.localWorkFolder),
        QStringLiteral("Working Directory"));
    harlo::VeldraProjectAccessor::SetParamValueByLabel(entry_, QStringLiteral("./"),
                                                       QStringLiteral("Result Directory"));

    // The input carries absolute model paths and the tables of the physical lines.
    QDomDocument input;
    // The deep copy belongs to the new document, so the cascade list is rewritten there and the
    // project keeps its own.
    const QDomNode copy = input.importNode(entry_.channel, true);
    if (copy.isNull() || input.appendChild(copy).isNull()) return failed;
    if (!WriteCascadeList(input, input.documentElement(), components.get())) return failed;

    // Joined before resolving, so a variable reference in the component name is substituted too.
    const QString builderFolder =
        ResolveForSplitOne(settings_.resultsPath + QLatin1Char('/') + componentName_);
    if (!QDir().mkpath(builderFolder)) {
        logger_->error()->Write(
            QStringLiteral("Failed to create the path: '%1'").arg(builderFolder));
        return failed;
    }
    // The input lies beside the keyed folders, not in one, because the key is computed from this
    // file.
    const QString inputPath =
        builderFolder + QLatin1Char('/') + splitBaseName_ + QStringLiteral("_dovel.xml");
    if (!harlo::SaveStringToFile(input.toString(1), inputPath, logger_)) {
        logger_->error()->Write(QStringLiteral("Failed to write to the file: '%1'").arg(inputPath));
        return failed;
    }
    logger_->info()->Write(QStringLiteral("CB file created: %1\n").arg(inputPath));

    // An empty key means the calculation failed; the run still goes on, with its outputs directly
    // in the builder folder.
    const QString key = ComputeChannelKey(settings_, inputPath, logger_);
    const QString outputFolder =
        key.isEmpty() ? builderFolder : builderFolder + QLatin1Char('/') + key;
    const QString outputBase =
        outputFolder + QLatin1Char('/') + splitBaseName_ + QStringLiteral("_output");

    bool ok = false;
    // The count is needed for the Touchstone suffix below; empty or non-numeric text clears ok.
    const int ports = Option(QStringLiteral("Number of Ports")).toInt(&ok, 10);
    if (!ok || ports == 0) {
        logger_->error()->Write(
            QStringLiteral("Channel Synthesis Error::Invalid (0) number of "
                           "ports of the synthesized channel\n"));
        return failed;
    }
    // Here ready means prepared, not synthesised. With split base name "s1" and 4 ports the
    // outputs are "s1_output.s4p" and "s1_output.csv".
    CbSplitResult result;
    result.ready = true;
    result.active = true;
    result.portCount = ports;
    result.touchstonePath = QStringLiteral("%1.s%2p").arg(outputBase).arg(ports);
    result.stepResponsePath = outputBase + QStringLiteral(".csv");
    result.inputPath = inputPath;
    return result;
}

CbSplitResult CBLocalBuilder::Synthesise(const CbSplitResult& prepared) {
    logger_->info()->Write(
        QStringLiteral("CB Synthesis using input file: %1\n").arg(prepared.inputPath));
    CbSplitResult result = prepared;
    // From here on ready means that the outputs are there, so it is cleared first and each early
    // return below reports a failure by leaving it so.
    result.ready = false;
    const QString done = QStringLiteral("CB Synthesis DONE for input file: %1\n");

    if (prepared.active) {
        // Cleared by an output that is switched on but missing: with the .csv present and the .snp
        // absent, the engine runs for both. With both options off nothing is missing, and the
        // split counts as done.
        bool allThere = true;
        if (Option(QStringLiteral("Save Step .csv")) == kYes) {
            if (QFileInfo::exists(prepared.stepResponsePath))
                logger_->info()->Write(QStringLiteral("Channel Synthesis skipping: the output "
                                                      "file already exists: %1\n")
                                           .arg(prepared.stepResponsePath));
            else
                allThere = false;
        }
        if (Option(QStringLiteral("Save full channel .snp")) == kYes) {
            if (QFileInfo::exists(prepared.touchstonePath))
                logger_->info()->Write(QStringLiteral("Channel Synthesis skipping:  the output "
                                                      "file already exists: %1\n")
                                           .arg(prepared.touchstonePath));
            else
                allThere = false;
        }
        if (allThere) {
            result.ready = true;
            logger_->info()->Write(done.arg(prepared.inputPath));
            return result;
        }
    }

    // The folder and the engine's output name both come from this path: "s1_output.csv" is passed
    // on as "s1_output", which keeps the names in line with those Prepare promised.
    const QFileInfo step(prepared.stepResponsePath);
    const QString outputFolder = step.absolutePath();
    // Prepare only names the keyed folder; it is created here, once a run is really needed, and
    // must exist before it becomes the working directory.
    if (!QDir().mkpath(ResolveForSplitOne(outputFolder))) {
        logger_->info()->Write(
            QStringLiteral("CB Synthesis failed to create output folder: %1\n").arg(outputFolder));
        return result;
    }
    // The nothrow form turns a failed allocation into a result that is not ready instead of an
    // exception.
    auto* process = new (std::nothrow) harlo::ExternalProcess(nullptr);
    if (!process) return result;
    process->setLogger(logger_);
    process->setWorkingDirectory(outputFolder);
    process->setExpectedExitCode(0);
    // The runtime folder of the entry goes first, as in every other run of the engine.
    const DovelCommand dovel = DovelLaunch(settings_.dovelEnginePath, settings_.projectFolder);
    process->setProgram(dovel.program);
    process->setArguments(dovel.leadingArguments +
                          QStringList{prepared.inputPath,
                                      outputFolder + QLatin1Char('/') + step.completeBaseName(),
                                      QStringLiteral("xml")});
    // Reported from the thread pool so that the run need not wait for it. The lambda captures
    // nothing, so it may outlive this builder.
    QThreadPool::globalInstance()->start([] { harlo::ReportUsage(QStringLiteral("DOVEL")); });

    // Returning true asks for the run to be stopped. The dots show progress on the console and are
    // flushed because no newline follows that would push them out.
    const auto abortCheck = [this] {
        std::fputs(".", stdout);
        std::fflush(stdout);
        if (!AbortRequested()) return false;
        logger_->warning()->Write(QStringLiteral("Channel Builder Synthesis WAS ABORTED.\n"));
        return true;
    };
    // Only 0 counts as success; any other value leaves ready false.
    if (harlo::RunProcessAndWait(process, 1000, abortCheck) == 0) {
        result.ready = true;
        logger_->info()->Write(done.arg(prepared.inputPath));
    }
    return result;
}

// Works on the file read back into memory and never saves it, so the engine's input keeps its real
// folders. Failures are logged and give an empty key, which Prepare handles.
QString ComputeChannelKey(const CbRunSettings& settings, const QString& inputPath,
                          const std::shared_ptr<harlo::Logger>& logger) {
    QDomDocument input;
    int mode = harlo::kReadPlain;
    if (!harlo::ReadXmlFile(inputPath, logger, input, mode)) {
        logger->error()->Write(QStringLiteral("Failed to load dovel file '%1'\n").arg(inputPath));
        return {};
    }
    // Where a run happens must not change the key.
    const harlo::ChannelBuilderEntry entry{&input, input.documentElement(), QString()};
    // The values are emptied, so two runs that differ only in their work folder get the same key.
    // A new parameter that holds a location has to join this list, or equal channels would stop
    // sharing results.
    for (const char* label :
         {"Brisvel Path=", "Working Directory", "Result Directory", "Linux Work Directory",
          "Windows Mapped Result Directory", "Windows Mapped Work Directory"})
        harlo::VeldraProjectAccessor::SetParamValueByLabel(entry, QString(), QLatin1String(label));

    std::unique_ptr<ChannelComponents> components =
        ChannelComponents::Read(input.documentElement(), logger);
    // The files are hashed before the list is written back, so that the document being keyed
    // reflects the model files' content and not just their names.
    if (!components || !components->HashComponentFiles(settings) ||
        !WriteCascadeList(input, input.documentElement(), components.get())) {
        logger->error()->Write(
            QStringLiteral("Failed to calculate hash for dovel file '%1'\n").arg(inputPath));
        return {};
    }
    return ContentKey(input);
}

}  // namespace cb_data
