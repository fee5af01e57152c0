// The fatal-signal handler in a child process: its two lines, exit code 1, batch children killed;
// and the keeper of a killed one, which ends only what proves to be the program's own.
#include "ProcessProbes.h"
#include "ProgramRunner.h"
#include "framework/tests/support/Waits.h"

#include "engine_runs/ExternalProcess.h"
#include "engine_runs/tests/support/ProgramOnNumber.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QRegularExpression>

#include <sys/types.h>
#include <unistd.h>
#include <csignal>

#include "QStringPrinter.h"

namespace harlo {
namespace {

QString Expected(int signalNumber) {
    return QStringLiteral("Signal Caught!!!=%1\nPossible, unsupported file format used.\n")
        .arg(signalNumber);
}

TEST(FatalSignal, PrintsTwoLinesAndExitsWithOne) {
    const std::pair<const char*, int> cases[] = {
        {"segv", SIGSEGV}, {"abort", SIGABRT}, {"int", SIGINT}};
    for (const auto& c : cases) {
        const ProgramRun run = RunProgram(HARLO_SIGNAL_PROBE, {c.first});
        EXPECT_EQ(run.status, QProcess::NormalExit) << c.first;
        EXPECT_EQ(run.exitCode, 1) << c.first;
        EXPECT_EQ(run.out, Expected(c.second)) << c.first;
    }
}

TEST(FatalSignal, KillsTheLiveBatchProcessesAndSkipsDestroyedOnes) {
    const ProgramRun run = RunProgram(HARLO_SIGNAL_PROBE, {"abort", "keep"});
    EXPECT_EQ(run.exitCode, 1);
    const QRegularExpressionMatch pid = QRegularExpression("^pid=(\\d+)\n").match(run.out);
    ASSERT_TRUE(pid.hasMatch()) << run.out.toStdString();
    EXPECT_EQ(run.out.mid(pid.capturedLength()), Expected(SIGABRT));
    // The killed child may stay a zombie for a moment until init reaps it.
    const qint64 child = pid.captured(1).toLongLong();
    EXPECT_TRUE(testing_process::SpinUntil([&] { return !testing_process::Runs(child); }));
}

// The children of a process, as its threads list them.
QList<qint64> ChildrenOf(qint64 pid) {
    QList<qint64> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks + "/" + task + "/children");
        if (!list.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& child : list.readAll().split(' '))
            if (child.trimmed().toLongLong() > 0) children << child.trimmed().toLongLong();
    }
    return children;
}

TEST(KilledWorkbench, ItsKeeperLeavesAProgramThatTookAStoppedGroupsNumber) {
    if (!test::RunsInOwnPidNamespace()) return;
    // The probe's stopped child has ended and the kill is still due when an unrelated program
    // takes the child's number; then the probe is killed, and its keeper ends what it noted.
    QProcess probe;
    probe.start(QStringLiteral(HARLO_SIGNAL_PROBE), {"stopped"});
    QByteArray output;
    ASSERT_TRUE(test::OutputShows(probe, output, "stopped\n")) << output.toStdString();
    const QString said = QString::fromLocal8Bit(output);
    const QRegularExpressionMatch pid = QRegularExpression("^pid=(\\d+)\nstopped\n").match(said);
    ASSERT_TRUE(pid.hasMatch()) << said.toStdString();
    const qint64 group = pid.captured(1).toLongLong();
    const QList<qint64> keepers = ChildrenOf(probe.processId());
    ASSERT_EQ(keepers.size(), 1) << "the keeper is the probe's only child left";
    test::ProgramOnNumber unrelated(group);
    ASSERT_TRUE(unrelated.isValid()) << unrelated.error().toStdString();

    ::kill(static_cast<pid_t>(probe.processId()), SIGKILL);
    ASSERT_TRUE(test::Ended(probe));
    EXPECT_TRUE(testing_process::SpinUntil([&] { return !testing_process::Runs(keepers.first()); },
                                           ExternalProcess::kStopGraceMs + test::kWaitMs));
    EXPECT_TRUE(unrelated.Runs());
}

}  // namespace
}  // namespace harlo
