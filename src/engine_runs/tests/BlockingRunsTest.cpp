/*
 * Checks the two blocking calls that keep the event loop running: one waits for a child process
 * and asks at intervals whether to abort, the other waits for a task on another thread. Real shell
 * children are used, with scripts and intervals chosen so that the number of questions is known.
 * Guarded pointers and process ids then show what became of the process object and of its child.
 */
#include "TestSupport.h"

#include "engine_runs/BlockingRuns.h"
#include "engine_runs/ExternalProcess.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <thread>

namespace harlo {
namespace {

using test::ReadLines;

// Without a parent the process is a one-shot, which RunProcessAndWait deletes itself; with a
// parent it stays the parent's to delete.
ExternalProcess* ShellProcess(const QString& script, QObject* parent = nullptr) {
    auto* process = new ExternalProcess(parent);
    process->setProgram("/bin/sh");
    process->setArguments({"-c", script});
    return process;
}

TEST(RunProcessAndWait, ExitCodeWithinFirstIntervalComesBackWithoutAskingAbort) {
    int asks = 0;
    // The guarded pointer turns null when the object is deleted, which makes the deletion inside
    // the call visible afterwards.
    QPointer<ExternalProcess> process = ShellProcess("exit 3");
    // The comma counts the question and then answers false, so a single question would show in
    // asks.
    EXPECT_EQ(RunProcessAndWait(process, test::kWaitMs, [&] { return ++asks, false; }), 3);
    EXPECT_EQ(asks, 0);
    // A one-shot process ends its life inside the call.
    EXPECT_TRUE(process.isNull());
}

TEST(RunProcessAndWait, KeepsAskingUntilTheChildEndsOnItsOwn) {
    QTemporaryDir dir;
    const QString marker = dir.filePath("go");
    int asks = 0;
    // The child ends only after the fifth question, so the count is exact.
    ExternalProcess* process =
        ShellProcess(QString("while [ ! -f '%1' ]; do sleep 0.02; done; exit 4").arg(marker));
    const int code = RunProcessAndWait(process, 400, [&] {
        if (++asks == 5) {
            // Opening for writing creates the empty marker file, which ends the child's loop.
            QFile(marker).open(QIODevice::WriteOnly);
            // The fifth answer comes once the child has ended, however slowly it sees the
            // marker: no further interval can pass before its end is taken in.
            const qint64 child = process->child()->processId();
            QElapsedTimer waited;
            waited.start();
            while (test::Runs(child) && waited.elapsed() < test::kWaitMs) QThread::msleep(5);
        }
        return false;
    });
    EXPECT_EQ(code, 4);
    EXPECT_EQ(asks, 5);
}

TEST(RunProcessAndWait, AbortKillsTheChildAndReturnsMinusOne) {
    QObject owner;
    ExternalProcess* process = ShellProcess("exec sleep 30", &owner);
    QElapsedTimer clock;
    clock.start();
    int asks = 0;
    // Answers yes at the second question, after about 100 ms.
    EXPECT_EQ(RunProcessAndWait(process, 50, [&] { return ++asks == 2; }), -1);
    EXPECT_EQ(asks, 2);
    // Far below the 30 s the child would sleep, so the call cannot have waited for its natural
    // end.
    EXPECT_LT(clock.elapsed(), 10000);
    // A process with a parent survives; its child was killed, not left to run out.
    ASSERT_NE(process->child(), nullptr);
    EXPECT_TRUE(test::Ended(*process->child()));
    EXPECT_EQ(process->child()->exitStatus(), QProcess::CrashExit);
}

TEST(RunProcessAndWait, AbortOfOneShotProcessLeavesNoChildBehind) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    // The exec replaces the shell with sleep under the same process id, so the id written to the
    // file is that of the process to be killed.
    QPointer<ExternalProcess> process =
        ShellProcess(QString("echo $$ > '%1'; exec sleep 30").arg(pidFile));
    const int code = RunProcessAndWait(process, 50, [&] { return QFile::exists(pidFile); });
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(process.isNull());
    const QStringList pid = ReadLines(pidFile);
    ASSERT_EQ(pid.size(), 1);
    // Signal 0 sends nothing and just tests whether the id exists. A dead child that was not yet
    // reaped would still count as existing, so -1 shows that it was reaped too.
    EXPECT_EQ(::kill(pid.first().toInt(), 0), -1) << "child still alive";
}

TEST(RunProcessAndWait, OwnerDeletedDuringTheWaitEndsItWithoutTouchingTheProcess) {
    auto* owner = new QObject;
    QPointer<ExternalProcess> process = ShellProcess("exec sleep 30", owner);
    // The owner goes while the loop waits, as a closed window takes its reused process.
    QTimer::singleShot(0, owner, [owner] { delete owner; });
    int asks = 0;
    EXPECT_EQ(RunProcessAndWait(process, 50, [&] { return ++asks, false; }), -1);
    EXPECT_TRUE(process.isNull());
    // No question was asked, so the deletion itself ended the wait before the first 50 ms were
    // over.
    EXPECT_EQ(asks, 0);
}

// A missing process and a refused start give -1, while a program that cannot be started gives 1,
// so callers can tell the two apart.
TEST(RunProcessAndWait, NoProcessOrRefusedOrFailedStart) {
    EXPECT_EQ(RunProcessAndWait(nullptr, 10, [] { return false; }), -1);

    test::CapturedLog log;
    auto* nothing = new ExternalProcess(nullptr);
    nothing->setLogger(log.logger);
    EXPECT_EQ(RunProcessAndWait(nothing, 10, [] { return false; }), -1);
    EXPECT_TRUE(log.lines.contains("ERROR: No program or command to start was specified.\n"));

    auto* missing = new ExternalProcess(nullptr);
    missing->setProgram("/nonexistent/harlo-no-such-program");
    EXPECT_EQ(RunProcessAndWait(missing, 10, [] { return false; }), 1);
}

TEST(RunProcessAndWait, EmptyAbortCallbackIsAProgrammingError) {
    QObject owner;
    ExternalProcess* process = ShellProcess("exit 0", &owner);
    // The child may well end within the first 10 ms, before any question is due; the exception is
    // expected all the same.
    EXPECT_THROW(RunProcessAndWait(process, 10, {}), std::bad_function_call);
}

TEST(RunProcessAndWait, WindowEventsRunDuringTheWait) {
    QObject window;
    bool timerFired = false;
    bool queuedCallRan = false;
    QTimer::singleShot(20, &window, [&] { timerFired = true; });
    QMetaObject::invokeMethod(
        &window, [&] { queuedCallRan = true; }, Qt::QueuedConnection);
    // The child lives 0.5 s, which leaves ample time for the 20 ms timer, and the 10 s interval
    // keeps the abort question out of the way.
    EXPECT_EQ(RunProcessAndWait(ShellProcess("sleep 0.5; exit 0"), 10000, [] { return false; }), 0);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(queuedCallRan);
}

TEST(RunTaskWithEventLoop, ImmediateTaskStillEndsTheWaitWithItsResult) {
    for (bool value : {true, false}) {
        // Repeated, so a quit that arrives before the loop starts would show as a hang.
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(RunTaskWithEventLoop([value] { return value; }), value);
    }
}

// The timer belongs to the calling thread, so it can fire during the call only if that thread
// handles events while the task sleeps. 300 ms against 20 ms leaves room for a slow machine.
TEST(RunTaskWithEventLoop, EventsRunWhileTheTaskWorks) {
    QObject window;
    bool timerFired = false;
    QTimer::singleShot(20, &window, [&] { timerFired = true; });
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id worker;
    EXPECT_TRUE(RunTaskWithEventLoop([&] {
        // Written on the other thread and read after the call has returned, when the task is over.
        worker = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
    }));
    EXPECT_TRUE(timerFired);
    EXPECT_NE(worker, caller);
}

TEST(RunTaskWithEventLoop, EmptyTaskIsAProgrammingError) {
    // An empty function must throw in the caller's thread, where the test can catch it.
    EXPECT_THROW(RunTaskWithEventLoop({}), std::bad_function_call);
}

}  // namespace
}  // namespace harlo
