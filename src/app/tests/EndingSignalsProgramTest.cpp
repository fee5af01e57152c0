// Every signal of the program's one list of ending signals, sent to a headless run of the built
// program at a moment picked at random from the run's own progress marks: each is handled as a
// terminate request is, with its line, the engine's group ended and every file the run made for
// itself removed.
#include "ProcessProbes.h"
#include "ProgramRunner.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"
#include "outputs/OutputTarget.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/types.h>
#include <csignal>
#include <cstring>
#include <memory>
#include <random>

#include "QStringPrinter.h"

namespace harlo {
namespace {

using testing_process::EngineProcesses;
using testing_process::Runs;
using testing_process::SpinUntil;

// The run's progress marks, in the order it reaches them: its first line, the first file of
// its own beside the project (the working copy of the plain project, still being written), the
// line that says the working copy is whole, then the engine's ticks.
enum Mark { kFirstLine, kFirstOwnFile, kWorkingCopy, kFirstTick, kThirdTick, kMarkCount };
const char* const kMarkNames[] = {"its first line", "its first own file", "its working copy",
                                  "the engine's first tick", "the engine's third tick"};

// One headless run under one signal.
struct SignalledRun {
    int number = 0;
    Mark mark = kFirstLine;
    std::unique_ptr<QTemporaryDir> folder;  // the project's
    std::unique_ptr<QTemporaryDir> tmp;     // its TMPDIR
    QString ticks;
    QStringList before;
    std::unique_ptr<QProcess> process;
    QString output;
    bool sent = false;
    bool checked = false;

    QString Name() const {
        return QStringLiteral("signal %1 (%2) at %3")
            .arg(number)
            .arg(QString::fromLocal8Bit(strsignal(number)))
            .arg(kMarkNames[mark]);
    }
    void Read() {
        output += QString::fromLocal8Bit(process->readAllStandardOutput() +
                                         process->readAllStandardError());
    }
    bool Reached() const {
        const qint64 written = QFileInfo(ticks).size();
        switch (mark) {
        case kFirstLine:
            return output.contains("run_tool veldra\n");
        case kFirstOwnFile:
            return TreeListing(folder->path()).size() > before.size();
        case kWorkingCopy:
            return output.contains("runs from its enciphered working copy");
        case kFirstTick:
            return written >= 5;
        default:
            return written >= 15;
        }
    }
};

class EndingSignals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid() && dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("engines")));
        ASSERT_TRUE(testing_process::WriteEngineLauncher(dir_.filePath("engines/run_tarsa.py")));
        QSettings ini(dir_.filePath("harlo.ini"), QSettings::IniFormat);
        ini.setValue("engines/veldra_scripts_dir", dir_.filePath("engines"));
        ini.sync();
    }
    // A plain project with a split table: the run makes every file of its own beside it (the
    // working copy, its backup, the merged copy, the engine's copy and the engine input).
    // `launcher`: a program and its words that start harlo with the run's words after them.
    void Start(SignalledRun& run, const QStringList& launcher = {}) {
        run.folder = std::make_unique<QTemporaryDir>();
        run.tmp = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(run.folder->isValid() && run.tmp->isValid());
        const QString project = run.folder->filePath("link.harlo");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project,
                                                   std::make_shared<DevNullLogger>(), false));
        QFile csv(run.folder->filePath("splits.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("length\n55\n");
        csv.close();
        run.before = TreeListing(run.folder->path());
        run.ticks = dir_.filePath(QStringLiteral("ticks_%1.txt").arg(run.number));
        QProcessEnvironment extra;
        extra.insert("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini"));
        extra.insert("TMPDIR", run.tmp->path());
        extra.insert("ENGINE_TICKS", run.ticks);
        run.process = std::make_unique<QProcess>();
        run.process->setProcessEnvironment(QuietProgramEnvironment(extra));
        const QStringList words{"--run_tool",    "veldra",        "--cols", "1:1", "--splits",
                                "1:1",           "--split_table", csv.fileName(), project};
        if (launcher.isEmpty())
            run.process->start(QStringLiteral(HARLO_PROGRAM), words);
        else
            run.process->start(launcher.first(), launcher.mid(1) + words);
        ASSERT_TRUE(run.process->waitForStarted(30000));
    }
    // The run after it ended: the signal's line, exit 1, nothing of the engine's group running,
    // the project's folder and the temporary folder as they were.
    static void Check(SignalledRun& run) {
        SCOPED_TRACE(run.Name().toStdString());
        run.Read();
        EXPECT_EQ(run.process->exitStatus(), QProcess::NormalExit) << run.output.toStdString();
        EXPECT_EQ(run.process->exitCode(), 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("Signal Caught!!!=%1\n").arg(run.number)))
            << run.output.toStdString();
        EngineProcesses engine;
        engine.Read(run.ticks);
        EXPECT_FALSE(Runs(engine.launcher));
        EXPECT_FALSE(Runs(engine.engine));
        EXPECT_EQ(TreeListing(run.folder->path()), run.before);
        EXPECT_EQ(TreeListing(run.tmp->path()), QStringList());
        run.checked = true;
    }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
};

TEST_F(EndingSignals, EverySignalOfTheListEndsAHeadlessRunAsTerminateDoes) {
    // The list holds what the users sent: the user signals, the timers, the CPU limit.
    const std::vector<int>& list = outputs::EndingSignals();
    for (const int named : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGTERM})
        ASSERT_NE(std::find(list.begin(), list.end(), named), list.end()) << named;

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<SignalledRun> runs(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        runs[i].number = list[i];
        runs[i].mark = static_cast<Mark>(random() % kMarkCount);
    }
    // A few at a time: the machine is shared.
    const size_t atOnce = 6;
    for (size_t first = 0; first < runs.size(); first += atOnce) {
        const size_t last = std::min(runs.size(), first + atOnce);
        for (size_t i = first; i < last; ++i) {
            Start(runs[i]);
            if (HasFatalFailure()) return;
        }
        const bool allEnded = SpinUntil(
            [&] {
                bool done = true;
                for (size_t i = first; i < last; ++i) {
                    SignalledRun& run = runs[i];
                    if (run.checked) continue;
                    run.Read();
                    // Whether it ended is asked first: a run that ended is not signalled.
                    if (run.process->state() == QProcess::NotRunning) {
                        if (!run.sent)
                            ADD_FAILURE() << run.Name().toStdString() << ": ended before its mark\n"
                                          << run.output.toStdString();
                        Check(run);
                        continue;
                    }
                    done = false;
                    if (!run.sent && run.Reached()) {
                        ::kill(static_cast<pid_t>(run.process->processId()), run.number);
                        run.sent = true;
                    }
                }
                return done;
            },
            120000);
        ASSERT_TRUE(allEnded);
    }
}

// A signal the run was started to ignore (nohup) stays ignored; the others still end it.
TEST_F(EndingSignals, ASignalTheParentIgnoresStaysIgnored) {
    const QString bash = QStandardPaths::findExecutable("bash");
    if (bash.isEmpty()) GTEST_SKIP() << "no bash to start the run with a signal ignored";
    SignalledRun run;
    run.number = SIGTERM;
    run.mark = kThirdTick;
    Start(run, {bash, "-c", "trap '' HUP USR1; exec \"$0\" \"$@\"", QStringLiteral(HARLO_PROGRAM)});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SpinUntil([&] {
        run.Read();
        return run.process->state() == QProcess::NotRunning || QFileInfo(run.ticks).size() >= 5;
    }));
    ASSERT_EQ(run.process->state(), QProcess::Running) << run.output.toStdString();
    const pid_t program = static_cast<pid_t>(run.process->processId());
    ::kill(program, SIGHUP);
    ::kill(program, SIGUSR1);
    // Still running once the engine has ticked twice more.
    const qint64 ticked = QFileInfo(run.ticks).size();
    ASSERT_TRUE(SpinUntil([&] {
        return run.process->state() == QProcess::NotRunning ||
               QFileInfo(run.ticks).size() >= ticked + 10;
    }));
    EXPECT_EQ(run.process->state(), QProcess::Running);
    EXPECT_FALSE(run.output.contains("Signal Caught")) << run.output.toStdString();
    ::kill(program, SIGTERM);
    ASSERT_TRUE(SpinUntil([&] { return run.process->state() == QProcess::NotRunning; }));
    Check(run);
}

}  // namespace
}  // namespace harlo
