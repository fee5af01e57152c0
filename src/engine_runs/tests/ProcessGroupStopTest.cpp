// Stopping a child stops what it started: an engine launcher and its engine both end, at once
// when they take the terminate request, after the grace time when they ignore it.
#include "TestSupport.h"
#include "support/ProgramOnNumber.h"

#include "engine_runs/ExternalProcessMultiRun.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace harlo {
namespace {

using test::PidIn;
using test::Runs;
using test::SpinUntil;
using test::StubPath;

class StoppedLauncher : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ticks_ = dir_.filePath("ticks.txt");
    }
    // Starts the launcher and waits until its engine writes.
    void StartLauncher(ExternalProcess& process, const QString& mode) {
        process.setProgram(StubPath("engine_launcher.sh"));
        process.setArguments({ticks_, mode});
        ASSERT_TRUE(process.Start());
        ASSERT_TRUE(SpinUntil([&] {
            return PidIn(ticks_ + ".launcher") > 0 && PidIn(ticks_ + ".engine") > 0 &&
                   QFileInfo(ticks_).size() > 0;
        }));
        launcher_ = PidIn(ticks_ + ".launcher");
        engine_ = PidIn(ticks_ + ".engine");
        ASSERT_TRUE(Runs(launcher_) && Runs(engine_));
    }
    bool BothGone() const { return !Runs(launcher_) && !Runs(engine_); }

    QTemporaryDir dir_;
    QString ticks_;
    qint64 launcher_ = 0;
    qint64 engine_ = 0;
};

TEST_P(StoppedLauncher, StopEndsTheLauncherAndItsEngine) {
    QObject owner;
    ExternalProcessMultiRun process(&owner);
    StartLauncher(process, GetParam());
    process.Stop();
    // A stubborn pair is killed after the grace time.
    ASSERT_TRUE(SpinUntil([&] { return process.isFinished() && BothGone(); },
                          ExternalProcess::kStopGraceMs + test::kWaitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
}

TEST_P(StoppedLauncher, DestroyedWrapperLeavesNothingRunning) {
    {
        QObject owner;
        ExternalProcessMultiRun process(&owner);
        StartLauncher(process, GetParam());
    }
    // The destructor waits for the group, so nothing is left at once.
    EXPECT_TRUE(BothGone());
}

INSTANTIATE_TEST_SUITE_P(TerminateRequest, StoppedLauncher,
                         ::testing::Values("obliging", "stubborn"));

// Outside a namespace of the test's own the machine's counter is never moved.
TEST(ProgramOnNumber, RefusesOutsideAProcessIdNamespaceOfTheTestsOwn) {
    test::ProgramOnNumber unrelated(QCoreApplication::applicationPid() + 1);
    EXPECT_FALSE(unrelated.isValid());
    EXPECT_TRUE(unrelated.error().startsWith("refused outside a process-id namespace"))
        << unrelated.error().toStdString();
}

TEST(StoppedGroup, AProgramThatTookItsNumberGetsNoKill) {
    if (!test::RunsInOwnPidNamespace()) return;
    // The stopped child ends at the terminate request and is reaped; an unrelated program then
    // leads a group of the same number before the kill is due.
    QObject owner;
    ExternalProcessMultiRun process(&owner);
    process.setProgram(QStringLiteral("sleep"));
    process.setArguments({QStringLiteral("600")});
    ASSERT_TRUE(process.Start());
    const qint64 group = process.child()->processId();
    QElapsedTimer sinceStop;
    sinceStop.start();
    process.Stop();
    ASSERT_TRUE(SpinUntil([&] { return process.isFinished(); }));
    test::ProgramOnNumber unrelated(group);
    ASSERT_TRUE(unrelated.isValid()) << unrelated.error().toStdString();
    ASSERT_LT(sinceStop.elapsed(), ExternalProcess::kStopGraceMs) << "taken after the kill was due";
    EXPECT_FALSE(
        SpinUntil([&] { return !unrelated.Runs(); }, ExternalProcess::kStopGraceMs + 1000));
}

}  // namespace
}  // namespace harlo
