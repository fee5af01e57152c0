#include "app/HarloStartup.h"

#include "app/BatchDispatcher.h"
#include "app/BatchProcesses.h"
#include "app/CommandLine.h"
#include "app/ProcessFolder.h"
#include "app/StartupEnvironment.h"
#include "app/StartupGui.h"
#include "app/StartupProperties.h"
#include "engine_runs/ProjectLoadConverter.h"

#include <QApplication>
#include <QHash>
#include <QLoggingCategory>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifndef HARLO_ORGANIZATION_DOMAIN
#define HARLO_ORGANIZATION_DOMAIN "ovrin.example"
#endif

namespace harlo {

namespace {

// Batch mode must run on a machine without a display; the GUI object then gets the offscreen
// platform instead of aborting on the missing display connection.
void ChooseHeadlessPlatformWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

void NameProcessAndPreparePath() {
    QCoreApplication::setOrganizationDomain(QStringLiteral(HARLO_ORGANIZATION_DOMAIN));
    QCoreApplication::setOrganizationName(QStringLiteral("ovrin"));
    QCoreApplication::setApplicationName(QStringLiteral("harlo"));
    preparePathVariable();
}

HarloStartup::HarloStartup() = default;

HarloStartup::~HarloStartup() {
    RemoveProcessTemporaryFolder();
}

void HarloStartup::RemoveProcessTemporaryFolder() {
    // A late signal must not remove a folder of that name made by someone else.
    SetSignalRemovedFolder(QString());
    procTempDir_.reset();
}

StartupResult HarloStartup::Run(int& argc, char** argv) {
    attachParentConsole();
    qSetGlobalQHashSeed(0);
    installFatalSignalHandlers();
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the writers report
    // with the file's name, instead of the signal ending the program without a word.
    ::signal(SIGXFSZ, SIG_IGN);
    // A reader of the output that went away (`| head`) does not end a run half-way, leaving its
    // files and engine behind: the run goes on to its end, as it does once Qt has started a
    // process (QProcess ignores the signal from then on).
    ::signal(SIGPIPE, SIG_IGN);
    ChooseHeadlessPlatformWithoutDisplay();
    app_ = std::make_unique<QApplication>(argc, argv);
    SetCwdOnStart(*app_);
    // --help, --version and a bad option end the process inside the command-line set-up, before
    // any cleanup could run: the process folder is made only once past it.
    setUpCommandLine(*app_);
    procTempDir_ = SetUpProcTempDir(*app_);
    NameProcessAndPreparePath();
    startUsageReports();
    // Legacy engine documents given on the command line are converted on load.
    UseConverterForProjectLoads();

    const DispatchOutcome batch = dispatchCommandLine(nullptr);
    if (batch.batchEnded) return {true, batch.exitCode};

    registerMetaTypes();
    QLoggingCategory::setFilterRules(loggingFilterRules());
    return {false, RunWorkbench(*app_)};
}

void endBatchProcess(int exitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}

}  // namespace harlo
