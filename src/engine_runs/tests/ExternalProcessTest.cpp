/*
 * Runs small real programs and stub scripts through the process wrapper and checks what it
 * reports: the level and text of log lines, the finished signal, and the results of Start and the
 * waits. A typical test creates a parent object, attaches a capturing logger, sets a program or a
 * command line, starts it and waits for the end. Failed starts, a stopped child, an expired wait,
 * self-deletion and repeated runs are covered too.
 */
#include "TestSupport.h"

#include "engine_runs/ExternalProcessMultiRun.h"
#include "engine_runs/ExternalProcessSsh.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

namespace harlo {
namespace {

using test::CapturedLog;
using test::SpinUntil;
using test::StubPath;

TEST(ExternalProcess, OutputAndErrorArriveAsInfoAndErrorChunks) {
    // Registration lets a queued signal or a QSignalSpy store an ExitStatus argument.
    qRegisterMetaType<QProcess::ExitStatus>();
    CapturedLog log;
    QObject owner;
    ExternalProcess process(&owner);
    process.setLogger(log.logger);
    process.setProgram(StubPath("both_channels.sh"));
    ASSERT_TRUE(process.Start());
    ASSERT_TRUE(SpinUntil([&] { return process.isFinished(); }));
    // Output and error come through separate pipes, so their relative order is not fixed and only
    // their presence is checked. The start line and the exit summary do have fixed places, first
    // and last.
    EXPECT_TRUE(log.lines.contains("INFO: out-line\n")) << log.joined().toStdString();
    EXPECT_TRUE(log.lines.contains("ERROR: err-line\n")) << log.joined().toStdString();
    // Program and arguments are joined by a blank, so an empty argument list leaves one blank
    // before the line break.
    EXPECT_EQ(log.lines.first(), "INFO: starting: " + StubPath("both_channels.sh") + " \n");
    EXPECT_EQ(log.lines.last(), "INFO: Process '" + StubPath("both_channels.sh") +
                                    "' exit with status NormalExit and exit code 0\n");
}

TEST(ExternalProcess, UnexpectedExitCodeLogsSummaryAtError) {
    qRegisterMetaType<QProcess::ExitStatus>();
    CapturedLog log;
    QObject owner;
    ExternalProcess process(&owner);
    process.setLogger(log.logger);
    process.setProgram(StubPath("both_channels.sh"));
    // The stub exits with the number it is given. Code 3 must reach the signal's first argument
    // and lift the summary line from INFO to ERROR.
    process.setArguments({"3"});
    QSignalSpy spy(&process, &ExternalProcess::finished);
    ASSERT_TRUE(process.Start());
    ASSERT_TRUE(SpinUntil([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(log.lines.last().startsWith("ERROR: Process '"));
    EXPECT_TRUE(log.lines.last().endsWith("exit with status NormalExit and exit code 3\n"));
}

TEST(ExternalProcess, MissingProgramFinishesOnceAsCrash) {
    qRegisterMetaType<QProcess::ExitStatus>();
    CapturedLog log;
    QObject owner;
    ExternalProcess process(&owner);
    process.setLogger(log.logger);
    process.setProgram("/nonexistent/harlo-no-such-program");
    QSignalSpy spy(&process, &ExternalProcess::finished);
    // A start that fails still emits finished, with code 1 and CrashExit, so a listener gets an
    // end even though no program ran.
    EXPECT_FALSE(process.Start());
    // Handling pending events first gives a second, late notification the chance to show up in the
    // count.
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
    EXPECT_TRUE(log.lines.contains(
        "ERROR: Failed to start the process '/nonexistent/harlo-no-such-program'.\n"));
    EXPECT_TRUE(log.lines.contains("ERROR: Process '/nonexistent/harlo-no-such-program' exit "
                                   "with status CrashExit and exit code 1\n"));
}

TEST(ExternalProcess, ABareNameFoundOnlyThroughARelativePathEntryIsNotStarted) {
    // The current folder holds a program of that name and PATH begins with ".": a start that
    // looked the name up again would run it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mark = dir.filePath("ran.txt");
    QFile planted(dir.filePath("harlo-planted-tool"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("#!/bin/sh\necho ran > \"" + mark.toUtf8() + "\"\n");
    planted.close();
    // Without the execute bit a lookup would pass over the file anyway, and the test would prove
    // nothing.
    ASSERT_TRUE(planted.setPermissions(planted.permissions() | QFileDevice::ExeOwner));
    // PATH and the current folder belong to the whole test process, so both are saved here and put
    // back after the loop.
    const QByteArray path = qgetenv("PATH");
    const QString folder = QDir::currentPath();
    qputenv("PATH", ".:" + path);
    QDir::setCurrent(dir.path());
    // The program can be named in two ways, and the lookup rule has to hold for both. In the
    // command line form the message names just the first word, without "now".
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "command line" : "program");
        CapturedLog log;
        QObject owner;
        ExternalProcess process(&owner);
        process.setLogger(log.logger);
        if (commandLine)
            process.setCommandLine("harlo-planted-tool now");
        else
            process.setProgram("harlo-planted-tool");
        QSignalSpy spy(&process, &ExternalProcess::finished);
        EXPECT_FALSE(process.Start());
        // The result is ignored on purpose: this only gives a child started by mistake up to a
        // second to leave its mark.
        SpinUntil([&] { return QFile::exists(mark); }, 1000);
        EXPECT_FALSE(QFile::exists(mark));
        EXPECT_EQ(spy.count(), 1);
        // The folders listed between the brackets depend on the machine, so the text before and
        // after them is matched separately.
        EXPECT_TRUE(log.joined().contains(
            "ERROR: The program 'harlo-planted-tool' was not found in the absolute folders of "
            "PATH ("))
            << log.joined().toStdString();
        EXPECT_TRUE(log.joined().contains("): name it by its full path.\n"));
    }
    QDir::setCurrent(folder);
    qputenv("PATH", path);
}

TEST(ExternalProcess, RefusesToStartWithNothingToRunOrWhileRunning) {
    CapturedLog log;
    QObject owner;
    ExternalProcess process(&owner);
    process.setLogger(log.logger);
    EXPECT_FALSE(process.Start());
    EXPECT_EQ(log.lines, QStringList{"ERROR: No program or command to start was specified.\n"});

    // The same object is used again, which shows that a refused start leaves it ready for a proper
    // one. Five seconds of sleep keep the child alive during the second Start.
    process.setProgram("/bin/sleep");
    process.setArguments({"5"});
    ASSERT_TRUE(process.Start());
    EXPECT_FALSE(process.Start());
    EXPECT_EQ(log.lines.last(),
              "ERROR: Can't start new ExternalProcess, since the previous hasn't finished yet.\n");
    process.Stop();
    ASSERT_TRUE(SpinUntil([&] { return process.isFinished(); }));
    // A stopped child counts as crashed, with exit code 1, the same pair that a failed start
    // reports.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(process.exitCode(), 1);
}

TEST(ExternalProcess, ParentlessWrapperDeletesItselfAfterItsEnd) {
    // QPointer turns null when the object is deleted, so the test can watch a wrapper that nobody
    // owns.
    QPointer<ExternalProcess> process = new ExternalProcess(nullptr);
    EXPECT_TRUE(process->deletesWhenFinished());
    process->setProgram("/bin/true");
    int finishedCount = 0;
    // The lambda holds a reference to the counter. The context is declared after it and so
    // destroyed first, which cuts the connection while the counter still exists.
    QObject context;
    QObject::connect(process, &ExternalProcess::finished, &context, [&] { ++finishedCount; });
    ASSERT_TRUE(process->Start());
    // The wait is for the deletion itself, as asking the wrapper whether it has finished could
    // touch an object that is already gone.
    ASSERT_TRUE(SpinUntil([&] { return process.isNull(); }));
    EXPECT_EQ(finishedCount, 1);
}

TEST(ExternalProcess, CommandLineWinsOverProgramAndWaitsReturnTheCode) {
    CapturedLog log;
    QObject owner;
    ExternalProcess process(&owner);
    process.setLogger(log.logger);
    // Zero also answers a wait on a process without a run, so a zero alone does not prove that a
    // program ended well.
    EXPECT_EQ(process.WaitForFinished(100), 0);  // never started
    process.setProgram("/bin/false");
    // /bin/false would return 1, so the 4 below can only come from the command line.
    process.setCommandLine(StubPath("both_channels.sh") + " 4");
    ASSERT_TRUE(process.Start());
    EXPECT_EQ(process.WaitForFinished(10000), 4);
    EXPECT_EQ(log.lines.first(), "INFO: starting: " + StubPath("both_channels.sh") + " 4\n");
}

TEST(ExternalProcess, WaitPastTheLimitReportsTheMarkerCode) {
    QObject owner;
    ExternalProcess process(&owner);
    // The sleep of 5 seconds outlasts the limit of 200 ms, so the marker is returned in place of
    // an exit code.
    EXPECT_EQ(process.RunCommandAndWait("/bin/sleep 5", 200), ExternalProcess::kWaitFailed);
    // The command is passed for this one run and does not stay behind as the object's command
    // line, where it would win over a program set later.
    EXPECT_TRUE(process.commandLine().isEmpty());
    process.Stop();
}

TEST(ExternalProcessMultiRun, NeedsAParentAndRunsAgain) {
    EXPECT_THROW(
        {
            try {
                ExternalProcessMultiRun orphan(nullptr);
            } catch (const std::logic_error& e) {
                // The message is checked inside the catch, and the exception is thrown on so that
                // EXPECT_THROW can check its type.
                EXPECT_STREQ(e.what(),
                             "ExternalProcessMultiRun request non zero parent qobject in the "
                             "constructor.");
                throw;
            }
        },
        std::logic_error);
    QObject owner;
    ExternalProcessMultiRun process(&owner);
    process.setProgram(StubPath("both_channels.sh"));
    process.setArguments({"2"});
    // Two full rounds on one object show that a finished run does not block the next one.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(process.Start());
        EXPECT_EQ(process.WaitForFinished(10000), 2);
    }
}

}  // namespace
}  // namespace harlo
