// What a headless run of the built program makes of its engine: every line the engine writes
// is logged whole and visible, and what the engine leaves running in its process group ends
// with it.
#include "ProcessProbes.h"
#include "ProgramRunner.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <csignal>

#include "QStringPrinter.h"

namespace harlo {
namespace {

// The installation's engine: a script that does what ENGINE_MODE says.
constexpr char kEngine[] =
    "#!/bin/sh\n"
    "case \"$ENGINE_MODE\" in\n"
    "nul) printf 'before-nul\\000after-nul visible?\\nsecond line\\n'\n"
    "     printf 'esc\\033[0m and del\\177\\r\\n' ;;\n"
    "seq) seq 1 200000; printf 'no line end' ;;\n"
    // The engine ends only once its child is sleep, not the shell's fork before the exec.
    "helpers) sleep 300 & p=$!; echo $p > \"$ENGINE_PIDS.group\"\n"
    "         until [ \"$(cat /proc/$p/comm 2>/dev/null)\" = sleep ]; do :; done\n"
    "         setsid sleep 300 & echo $! > \"$ENGINE_PIDS.session\" ;;\n"
    "esac\n"
    "exit 0\n";

class EngineOutput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid() && dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("engines")));
        QFile engine(dir_.filePath("engines/run_tarsa.py"));
        ASSERT_TRUE(engine.open(QIODevice::WriteOnly));
        engine.write(kEngine);
        engine.close();
        ASSERT_TRUE(engine.setPermissions(engine.permissions() | QFileDevice::ExeOwner));
        QSettings ini(dir_.filePath("harlo.ini"), QSettings::IniFormat);
        ini.setValue("engines/veldra_scripts_dir", dir_.filePath("engines"));
        ini.sync();
        env_.insert("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini"));
        env_.insert("HOME", dir_.path());
        project_ = dir_.filePath("link.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project_,
                                                   std::make_shared<DevNullLogger>(), true));
    }
    ProgramRun Run(const QString& mode) {
        QProcessEnvironment env = env_;
        env.insert("ENGINE_MODE", mode);
        env.insert("ENGINE_PIDS", dir_.filePath("pids"));
        return RunHarlo({"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1", project_},
                        env);
    }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QString project_;
};

TEST_F(EngineOutput, ControlBytesAreShownAndNoLineIsLost) {
    const ProgramRun run = Run("nul");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("\nINFO: before-nul\\x00after-nul visible?\n"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\nINFO: second line\n")) << run.out.toStdString();
    // A line's CR LF end is a line end; other control bytes are shown.
    EXPECT_TRUE(run.out.contains("\nINFO: esc\\x1b[0m and del\\x7f\n")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QChar(0)));
}

TEST_F(EngineOutput, EveryLineIsLoggedWholeWhereverAReadEnds) {
    const ProgramRun run = Run("seq");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Every logged text is followed by an empty line on the console; the progress trail of a
    // run that takes more than a second puts its dots before a line.
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        while (line.startsWith('.')) line.remove(0, 1);
    const int first = lines.indexOf("INFO: 1");
    ASSERT_GE(first, 0) << run.out.left(2000).toStdString();
    ASSERT_GT(lines.size(), first + 200000);
    int cut = 0;
    for (int n = 1; n <= 200000; ++n)
        if (lines.at(first + n - 1) != QStringLiteral("INFO: %1").arg(n)) ++cut;
    EXPECT_EQ(cut, 0);
    // The last line, without its line end, is logged when the engine ends.
    EXPECT_EQ(lines.at(first + 200000), "INFO: no line end");
}

TEST_F(EngineOutput, WhatTheEngineLeftInItsGroupEndsWithIt) {
    const ProgramRun run = Run("helpers");
    const qint64 inGroup = testing_process::PidIn(dir_.filePath("pids.group"));
    const qint64 ownSession = testing_process::PidIn(dir_.filePath("pids.session"));
    struct EndsTheDaemon {
        qint64 pid;
        ~EndsTheDaemon() {
            if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    } daemon{ownSession};
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_GT(inGroup, 0);
    ASSERT_GT(ownSession, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("ending what it left running in its process "
                                                "group: %1 (sleep)")
                                     .arg(inGroup)))
        << run.err.toStdString();
    // Killed processes go but for the kernel's tear-down.
    EXPECT_TRUE(testing_process::SpinUntil([&] { return !testing_process::Runs(inGroup); }));
    // One that left the group for a session of its own is not the run's to end.
    EXPECT_TRUE(testing_process::Runs(ownSession));
}

}  // namespace
}  // namespace harlo
