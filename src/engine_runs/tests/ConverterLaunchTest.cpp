/*
 * Runs the project converter's launch against a stub script and checks the result code, the log
 * lines, the arguments and PATH handed over, and the handling of a converter that is missing or
 * too slow. The stub is steered through environment variables, which the fixture sets before a
 * test and clears after it. Result 0 means success, 1 a converter that failed, and 2 one that
 * could not be run or was stopped at the time limit.
 */
#include "TestSupport.h"

#include "engine_runs/ConverterLaunch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace harlo {
namespace {

using test::CapturedLog;
using test::ReadLines;
using test::StubPath;

// Points the installation at the stand-in converter under tests/stubs/install.
struct ConverterFixture : ::testing::Test {
    // Declared before the record path, which is built from it; members are initialised in this
    // order.
    QTemporaryDir dir;
    QString record = dir.path() + "/args.txt";
    QString converter = StubPath("install/bin/HARLO_converter/run_HARLO_converter.sh");
    CapturedLog log;

    void SetUp() override {
        qputenv("HARLO_INSTALL_DIR", StubPath("install").toUtf8());
        qputenv("RECORD_FILE", record.toUtf8());
    }
    // The environment belongs to the whole test program, so a setting left behind would steer the
    // stub in later tests.
    void TearDown() override {
        for (const char* name : {"HARLO_INSTALL_DIR", "RECORD_FILE", "STUB_EXIT_CODE", "STUB_SLEEP",
                                 "STUB_CRASH", "STUB_STUBBORN", "STUB_PID"})
            qunsetenv(name);
    }
    // The default is the launch's own limit; tests of the time limit pass a short one.
    int Run(int limitMs = kConverterTimeLimitMs) {
        return runProjectConverter("in.harloe", dir.path() + "/out.xmle", {"-b"},
                                   "Generating Veldra input file", log.logger, dir.path(), limitMs);
    }
};

TEST_F(ConverterFixture, ExitCodesGiveTheThreeWayResult) {
    struct Case {
        const char* exitCode;
        int result;
        QString banner;
    };
    const Case cases[] = {
        {"0", 0,
         "INFO: ******** Generating Veldra input file: finished successfully *************\n"},
        {"3", 1, "ERROR: ******** Generating Veldra input file: failed *************\n"},
        // exit(-1) reaches the parent as 255 on this platform: a converter that could not run.
        {"255", 2,
         "ERROR: ******** Generating Veldra input file: unexpected error *************\n"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the first and last lines belong to this run alone.
        log.lines.clear();
        qputenv("STUB_EXIT_CODE", c.exitCode);
        EXPECT_EQ(Run(), c.result) << c.exitCode;
        EXPECT_EQ(log.lines.last(), c.banner);
        EXPECT_EQ(log.lines.first(),
                  "INFO: ******** Generating Veldra input file started *************\n");
    }
    // Flags come first, then the project, then the output. Three runs leave just three lines, so
    // the record holds one run's arguments.
    EXPECT_EQ(ReadLines(record), (QStringList{"-b", "in.harloe", dir.path() + "/out.xmle"}));
}

// A crash counts as a failed conversion, result 1, and not as a converter that could not run,
// result 2.
TEST_F(ConverterFixture, CrashedConverterIsAFailure) {
    qputenv("STUB_CRASH", "1");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(log.lines.last(),
              "ERROR: ******** Generating Veldra input file: failed *************\n");
}

TEST_F(ConverterFixture, ConverterFoldersGoInFrontOfPath) {
    // The run must succeed first, since the PATH checked below is the one the stub recorded.
    ASSERT_EQ(Run(), 0);
    const QString folder = QFileInfo(converter).absolutePath();
    const QString parent = QFileInfo(folder).absolutePath();
    const QString path = ReadLines(record + ".path").value(0);
    // The order matters: the parent folder first, then the converter's own, then the PATH the test
    // was started with.
    EXPECT_TRUE(path.startsWith(parent + ":" + folder + ":")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(":" + qEnvironmentVariable("PATH"))) << path.toStdString();
}

TEST_F(ConverterFixture, QuotedConverterPathStillGivesTheFolders) {
    // The quotes must be gone before the folders are taken from the path, or they would end up
    // inside PATH.
    const QProcessEnvironment env = ConverterEnvironment("\"" + converter + "\"");
    const QString folder = QFileInfo(converter).absolutePath();
    EXPECT_TRUE(
        env.value("PATH").startsWith(QFileInfo(folder).absolutePath() + ":" + folder + ":"));
}

TEST_F(ConverterFixture, MissingConverterIsNotRun) {
    // Points the installation at the temporary folder, which holds no converter.
    qputenv("HARLO_INSTALL_DIR", dir.path().toUtf8());
    EXPECT_EQ(Run(), 2);
    // One message box: which file, where it was looked for, how to install it.
    const QString where = QDir::cleanPath(dir.path());
    EXPECT_TRUE(log.lines.contains(
        "FATAL: HARLO Converter Not Found::Failed to find HARLO_Converter application: "
        "bin/HARLO_converter/run_HARLO_converter.sh is not in the installation folder " +
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..") +
        ", and HARLO_INSTALL_DIR (" + where +
        ") does not hold it either. Install the converter "
        "as " +
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..") +
        "/bin/HARLO_converter/run_HARLO_converter.sh, or set HARLO_INSTALL_DIR to a folder that "
        "holds bin/HARLO_converter/run_HARLO_converter.sh.\n"))
        << log.lines.join("").toStdString();
    EXPECT_TRUE(
        log.lines.contains("ERROR: Failed to find HARLO_converter under HARLO install folder.\n"));
}

TEST_F(ConverterFixture, ConverterPastTheLimitIsKilledBeforeItWrites) {
    const QString pidFile = dir.path() + "/converter.pid";
    qputenv("STUB_PID", pidFile.toUtf8());
    qputenv("STUB_SLEEP", "3");
    // The limit of 300 ms is a tenth of the stub's sleep, so the run is stopped long before the
    // stub could finish.
    EXPECT_EQ(Run(300), 2);
    EXPECT_TRUE(log.lines.contains("FATAL: Converter Run Error::HARLO converter failed to run."));
    // Had it survived, it would have written its output after 3 s: it is gone, so it never will.
    const qint64 pid = test::PidIn(pidFile);
    // Without a real id the next check would prove nothing, so the test stops here.
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(test::Runs(pid));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/out.xmle"));
}

TEST_F(ConverterFixture, ConverterThatIgnoresTheTerminateRequestIsKilledBeforeTheResult) {
    // Nothing runs an event loop here: the kill after the grace time cannot wait for a timer.
    const QString pidFile = dir.path() + "/converter.pid";
    // This variable carries the path of the file in which the stub notes its process id.
    qputenv("STUB_STUBBORN", pidFile.toUtf8());
    // Long enough that the stub cannot end by itself during the test; if it is gone, it was
    // killed.
    qputenv("STUB_SLEEP", "600");
    EXPECT_EQ(Run(300), 2);
    EXPECT_TRUE(log.lines.contains("FATAL: Converter Run Error::HARLO converter failed to run."));
    QFile noted(pidFile);
    ASSERT_TRUE(noted.open(QIODevice::ReadOnly));
    const qint64 pid = noted.readAll().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    // Ended and reaped before the result came back: no such process is left at all.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/out.xmle"));
}

}  // namespace
}  // namespace harlo
