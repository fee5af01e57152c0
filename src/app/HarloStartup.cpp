#include "app/HarloStartup.h"

#include "outputs/OutputTarget.h"

#include "app/BatchDispatcher.h"
#include "app/BatchProcesses.h"
#include "app/CommandLine.h"
#include "app/ProcessFolder.h"
#include "app/StartupEnvironment.h"
#include "app/StartupGui.h"
#include "app/StartupProperties.h"
#include "engine_runs/ProjectLoadConverter.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QTextCodec>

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

namespace {

// The program takes its arguments as text in the system's encoding and names files by that
// text again; an argument whose bytes do not come back the same (not UTF-8 under a UTF-8
// locale) would name another file. Such a name is refused before anything is read or written.
bool ArgumentsKeepTheirBytes(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QString::fromLocal8Bit(bytes);
        if (QFile::encodeName(text) == bytes) continue;
        QByteArray shown;
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            shown += byte >= 0x20 && byte < 0x7f ? QByteArray(1, c)
                                                 : "\\x" + QByteArray::number(byte, 16);
        }
        std::fprintf(stderr,
                     "harlo: the argument \"%s\" is not text in this system's character "
                     "encoding (%s): a file of that name cannot be reached through it, and no "
                     "other file is. Give the name in that encoding, or rename the file. "
                     "Exiting...\n",
                     shown.constData(), QTextCodec::codecForLocale()->name().constData());
        return false;
    }
    return true;
}

}  // namespace

StartupResult HarloStartup::Run(int& argc, char** argv) {
    attachParentConsole();
    // Before anything is opened: a closed standard stream would give its number to a file.
    outputs::OpenClosedStandardStreams();
    qSetGlobalQHashSeed(0);
    installFatalSignalHandlers();
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the writers report
    // with the file's name, instead of the signal ending the program without a word; and a
    // reader of the output that went away (`| head`) does not end a run half-way, leaving its
    // files and engine behind: the run goes on to its end.
    outputs::FailWritesInsteadOfEnding();
    ChooseHeadlessPlatformWithoutDisplay();
    app_ = std::make_unique<QApplication>(argc, argv);
    if (!ArgumentsKeepTheirBytes(argc, argv)) return {true, 1};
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
