// Test child for the fatal-signal handler: "segv|abort|int [keep]". With "keep" a batch process
// (a long sleep) is registered and started first and its pid printed; then the signal is raised.
// "stopped": a long sleep is started, its pid printed, stopped and reaped, "stopped" printed,
// and the probe waits with the kill still due, for the test to kill it so that its keeper acts.
#include "app/BatchProcesses.h"
#include "engine_runs/ExternalProcessMultiRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    harlo::installFatalSignalHandlers();
    QObject owner;
    if (std::strcmp(argv[1], "stopped") == 0) {
        harlo::ExternalProcessMultiRun process(&owner);
        process.setProgram(QStringLiteral("sleep"));
        process.setArguments({QStringLiteral("600")});
        if (!process.Start()) return 3;
        std::printf("pid=%lld\n", static_cast<long long>(process.child()->processId()));
        std::fflush(stdout);
        QEventLoop ended;
        QObject::connect(&process, &harlo::ExternalProcess::finished, &ended, &QEventLoop::quit);
        process.Stop();
        if (!process.isFinished()) ended.exec();
        std::printf("stopped\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (argc > 2 && std::strcmp(argv[2], "keep") == 0) {
        auto* process = new harlo::ExternalProcessMultiRun(&owner);
        process->setProgram(QStringLiteral("sleep"));
        process->setArguments({QStringLiteral("60")});
        harlo::registerBatchProcess(process);
        if (!process->Start()) return 3;
        // A destroyed batch process must be skipped by the handler.
        auto* gone = new harlo::ExternalProcessMultiRun(&owner);
        harlo::registerBatchProcess(gone);
        delete gone;
        std::printf("pid=%lld\n", static_cast<long long>(process->child()->processId()));
        std::fflush(stdout);
    }
    if (std::strcmp(argv[1], "segv") == 0) std::raise(SIGSEGV);
    if (std::strcmp(argv[1], "abort") == 0) std::abort();
    if (std::strcmp(argv[1], "int") == 0) std::raise(SIGINT);
    return 4;
}
