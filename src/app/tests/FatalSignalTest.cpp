// The fatal-signal handler in a child process: its two lines, exit code 1, batch children killed.
#include "ProgramRunner.h"

#include <gtest/gtest.h>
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

bool Alive(qint64 pid) {
    // The killed child may linger as a zombie for a moment until init reaps it.
    for (int i = 0; i < 50; ++i) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0) return false;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ")) return false;
        usleep(100000);
    }
    return true;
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
    EXPECT_FALSE(Alive(pid.captured(1).toLongLong()));
}

}  // namespace
}  // namespace harlo
