// The built program under the signals it handles: a headless engine run ends its engine
// launcher, the engine that one started and what left their group for one of its own, and no run
// leaves its temporary folder behind; a folder that a killed run could not remove goes at the next
// start.
#include "ProcessProbes.h"
#include "ProgramRunner.h"

#include "engine_runs/ExternalProcess.h"
#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"
#include "framework/tests/support/Waits.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>

#include <sys/types.h>
#include <csignal>
#include <memory>
#include <vector>

#include "QStringPrinter.h"

namespace harlo {
namespace {

using testing_process::EngineProcesses;
using testing_process::PidIn;
using testing_process::Runs;
using testing_process::SpinUntil;

// The program started and left running, with the quiet environment of the program tests.
std::unique_ptr<QProcess> StartHarlo(const QStringList& arguments,
                                     const QProcessEnvironment& extra) {
    const QProcessEnvironment env = QuietProgramEnvironment(extra);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(HARLO_PROGRAM), arguments);
    // Until QProcess has seen the start its state stays Starting, however far the program got
    // (a loaded machine left a window that had marked its folder "Starting").
    test::Started(*process);
    return process;
}

// The per-process folders "harlo-XXXXXX" in a temporary folder.
QStringList ProcessFolders(const QString& parent) {
    return QDir(parent).entryList({"harlo-*"}, QDir::Dirs | QDir::Hidden);
}

// Whether a process folder in `parent` carries its owner mark: the folder is in use.
bool MarkedFolderIn(const QString& parent) {
    const QStringList folders = ProcessFolders(parent);
    return folders.size() == 1 &&
           QFileInfo::exists(parent + "/" + folders.first() + "/.harlo-process");
}

const std::pair<int, const char*> kEndSignals[] = {
    {SIGINT, "SIGINT"}, {SIGQUIT, "SIGQUIT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

class SignalEndsRuns : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid() && dir_.isValid());
        project_ = dir_.filePath("link.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project_, quiet_, true));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("engines")));
        ASSERT_TRUE(testing_process::WriteEngineLauncher(dir_.filePath("engines/run_tarsa.py")));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("results")));
        // The installation's engine is the stand-in launcher.
        QSettings ini(dir_.filePath("harlo.ini"), QSettings::IniFormat);
        ini.setValue("engines/veldra_scripts_dir", dir_.filePath("engines"));
        ini.sync();
        env_.insert("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini"));
    }
    // A fresh temporary folder for one run of the program.
    QProcessEnvironment WithTemporaryFolder(const QTemporaryDir& tmp) const {
        QProcessEnvironment env = env_;
        env.insert("TMPDIR", tmp.path());
        return env;
    }
    static QString Output(QProcess& process) {
        return QString::fromLocal8Bit(process.readAllStandardOutput() +
                                      process.readAllStandardError());
    }
    // Waits until the run's engine has written its first tick and notes its processes; fails
    // with the program's output when the program ended first.
    static ::testing::AssertionResult EngineStarted(QProcess& harlo, const QString& ticks,
                                                    EngineProcesses& engine) {
        SpinUntil([&] { return engine.Read(ticks) || harlo.state() == QProcess::NotRunning; });
        if (engine.Read(ticks)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << Output(harlo).toStdString();
    }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QString project_;
    QProcessEnvironment env_;
    std::shared_ptr<Logger> quiet_ = std::make_shared<DevNullLogger>();
};

TEST_F(SignalEndsRuns, HeadlessRunEndsTheEngineLauncherAndItsEngine) {
    // The second request of "TERM TERM" and "INT INT" comes while the first is being handled.
    struct Case {
        int number;
        const char* name;
        bool twice;
    };
    std::vector<Case> cases;
    for (const auto& [number, name] : kEndSignals) cases.push_back({number, name, false});
    cases.push_back({SIGTERM, "SIGTERM_twice", true});
    cases.push_back({SIGINT, "SIGINT_twice", true});
    for (const auto& [number, name, twice] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir tmp;
        const QString ticks = dir_.filePath(QStringLiteral("results/ticks_%1.txt").arg(name));
        QProcessEnvironment env = WithTemporaryFolder(tmp);
        env.insert("ENGINE_TICKS", ticks);
        env.insert("ENGINE_HELPER", "1");
        auto harlo =
            StartHarlo({"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1", project_}, env);
        EngineProcesses engine;
        ASSERT_TRUE(EngineStarted(*harlo, ticks, engine));
        ASSERT_TRUE(SpinUntil([&] { return PidIn(ticks + ".helper") > 0; }));
        const qint64 helper = PidIn(ticks + ".helper");

        const pid_t program = static_cast<pid_t>(harlo->processId());
        ::kill(program, number);
        QString output;
        if (twice) {
            // Once the handler has said it caught the first (it then ends the engine).
            SpinUntil([&] {
                output += QString::fromLocal8Bit(harlo->readAllStandardOutput());
                return output.contains("Signal Caught!!!") ||
                       harlo->state() == QProcess::NotRunning;
            });
            if (harlo->state() != QProcess::NotRunning) ::kill(program, number);
        }
        ASSERT_TRUE(test::Ended(*harlo));
        const qint64 written = QFileInfo(ticks).size();
        EXPECT_EQ(harlo->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(harlo->exitCode(), 1);
        output += Output(*harlo);
        EXPECT_TRUE(output.contains(QStringLiteral("Signal Caught!!!=%1\n").arg(number)))
            << output.toStdString();
        // The handler waits for the engine's group, so both are gone when the program is.
        EXPECT_FALSE(Runs(engine.launcher));
        EXPECT_FALSE(Runs(engine.engine));
        // What left the engine's group but not its session ends with it.
        EXPECT_FALSE(Runs(helper));
        if (Runs(helper)) ::kill(static_cast<pid_t>(helper), SIGKILL);
        EXPECT_TRUE(ProcessFolders(tmp.path()).isEmpty());
        EXPECT_EQ(QFileInfo(ticks).size(), written);
    }
}

TEST_F(SignalEndsRuns, AHeadlessRunLeavesTheProjectFolderAsItWas) {
    // The run's own copies, their backups and the engine input made from them go, whether the
    // run ends by itself or by a signal; what stays is what the run is meant to leave: for an
    // enciphered project, upgraded in place, its backup.
    struct Case {
        const char* name;
        bool plain;
        bool splitTable;
        bool interrupted;
        QStringList left;
    };
    const Case cases[] = {
        {"plain project", true, false, false, {}},
        {"plain project, SIGINT", true, false, true, {}},
        {"enciphered project with a split table", false, true, false, {"link.harloe.bak"}},
        {"enciphered project with a split table, SIGINT", false, true, true, {"link.harloe.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QTemporaryDir tmp;
        ASSERT_TRUE(folder.isValid() && tmp.isValid());
        const QString project = folder.filePath(c.plain ? "link.harlo" : "link.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, !c.plain));
        QStringList arguments{"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1"};
        if (c.splitTable) {
            const QString table = folder.filePath("splits.csv");
            QFile csv(table);
            ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
            csv.write("length\n55\n");
            csv.close();
            arguments << "--split_table" << table;
        }
        arguments << project;
        const QStringList before = TreeListing(folder.path());
        // The engine's output goes elsewhere: only the run's own files are looked at here.
        const QString ticks = dir_.filePath(QStringLiteral("results/listing_%1_%2.txt")
                                                .arg(c.plain ? "plain" : "enciphered")
                                                .arg(c.interrupted ? "int" : "end"));
        QProcessEnvironment env = WithTemporaryFolder(tmp);
        env.insert("ENGINE_TICKS", ticks);
        if (!c.interrupted) env.insert("ENGINE_ONCE", "1");

        auto harlo = StartHarlo(arguments, env);
        if (c.interrupted) {
            EngineProcesses engine;
            ASSERT_TRUE(EngineStarted(*harlo, ticks, engine));
            ::kill(static_cast<pid_t>(harlo->processId()), SIGINT);
        }
        ASSERT_TRUE(test::Ended(*harlo));
        const QString said = Output(*harlo);
        EXPECT_EQ(harlo->exitCode(), c.interrupted ? 1 : 0) << said.toStdString();
        EXPECT_GT(QFileInfo(ticks).size(), 0) << said.toStdString();
        QStringList expected = before + c.left;
        expected.sort();
        EXPECT_EQ(TreeListing(folder.path()), expected) << said.toStdString();
    }
}

TEST_F(SignalEndsRuns, AKilledHeadlessRunTakesTheEngineLauncherAndItsEngineWithIt) {
    // No handler runs on SIGKILL: the engine's group ends all the same, after the grace time when
    // it ignores the terminate request.
    for (const bool stubborn : {false, true}) {
        SCOPED_TRACE(stubborn ? "stubborn" : "obliging");
        QTemporaryDir tmp;
        const QString ticks =
            dir_.filePath(QStringLiteral("results/killed_%1.txt").arg(stubborn ? 1 : 0));
        QProcessEnvironment env = WithTemporaryFolder(tmp);
        env.insert("ENGINE_TICKS", ticks);
        if (stubborn) env.insert("ENGINE_STUBBORN", "1");
        env.insert("ENGINE_HELPER", "1");
        auto harlo =
            StartHarlo({"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1", project_}, env);
        EngineProcesses engine;
        ASSERT_TRUE(EngineStarted(*harlo, ticks, engine));
        ASSERT_TRUE(SpinUntil([&] { return PidIn(ticks + ".helper") > 0; }));
        const qint64 helper = PidIn(ticks + ".helper");
        // Each by its number and start, so that a later process on a number does not count.
        const qint64 pids[] = {engine.launcher, engine.engine, helper};
        qint64 starts[3];
        for (int k = 0; k < 3; ++k) starts[k] = test::StartTimeOf(pids[k]);
        const auto left = [&] {
            QStringList running;
            for (int k = 0; k < 3; ++k)
                if (Runs(pids[k], starts[k])) running << QString::number(pids[k]);
            return running;
        };

        ::kill(static_cast<pid_t>(harlo->processId()), SIGKILL);
        ASSERT_TRUE(test::Ended(*harlo));
        // The keeper ends the group and what left it for a group of its own in the session.
        EXPECT_TRUE(SpinUntil([&] { return left().isEmpty(); }))
            << "still running of launcher, engine, helper " << pids[0] << ' ' << pids[1] << ' '
            << pids[2] << ": " << left().join(' ').toStdString();
        if (Runs(helper, starts[2])) ::kill(static_cast<pid_t>(helper), SIGKILL);
    }
}

// The stand-in converter of the project update: notes its process id and waits for a release
// file before it writes its output; a stubborn one ignores the terminate request.
class SlowConverterInstall {
public:
    explicit SlowConverterInstall(bool stubborn = false) {
        const QString folder = dir_.filePath("bin/HARLO_converter");
        QFile script(folder + "/run_HARLO_converter.sh");
        const QByteArray body =
            stubborn ? QByteArray(
                           "#!/bin/sh\ntrap '' TERM\necho $$ > \"$CONVERTER_PID\"\n"
                           "while [ ! -e \"$CONVERTER_PID.release\" ]; do sleep 0.05; done\n"
                           "mkdir -p \"$(dirname \"$3\")\" && cp \"$2\" \"$3\"\n")
                     : QByteArray("#!/bin/sh\necho $$ > \"$CONVERTER_PID\"\nexec sleep 600\n");
        valid_ =
            QDir().mkpath(folder) && script.open(QIODevice::WriteOnly) && script.write(body) > 0;
        script.close();
        valid_ = valid_ && script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    bool isValid() const { return valid_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

TEST_F(SignalEndsRuns, WindowAndUpdateLeaveNoTemporaryFolder) {
    SlowConverterInstall slow;
    ASSERT_TRUE(slow.isValid());
    for (const bool update : {false, true}) {
        for (const auto& [number, name] : kEndSignals) {
            SCOPED_TRACE(std::string(update ? "--update " : "window ") + name);
            QTemporaryDir tmp;
            QProcessEnvironment env = WithTemporaryFolder(tmp);
            const QString converterPid =
                dir_.filePath(QStringLiteral("converter_%1.pid").arg(name));
            QStringList arguments;
            if (update) {
                env.insert("HARLO_INSTALL_DIR", slow.path());
                env.insert("CONVERTER_PID", converterPid);
                arguments = QStringList{"--update", project_, dir_.filePath("out.harloe")};
            }
            auto harlo = StartHarlo(arguments, env);
            // In use: the window's folder is marked; the update waits for its converter.
            ASSERT_TRUE(SpinUntil([&] {
                return harlo->state() == QProcess::NotRunning ||
                       (MarkedFolderIn(tmp.path()) && (!update || PidIn(converterPid) > 0));
            }));
            ASSERT_EQ(harlo->state(), QProcess::Running) << Output(*harlo).toStdString();

            ::kill(static_cast<pid_t>(harlo->processId()), number);
            ASSERT_TRUE(test::Ended(*harlo));
            EXPECT_EQ(harlo->exitCode(), 1) << Output(*harlo).toStdString();
            EXPECT_EQ(
                QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList());
            if (update) {
                EXPECT_FALSE(Runs(PidIn(converterPid)));
            }
            QFile::remove(converterPid);
        }
    }
}

TEST_F(SignalEndsRuns, AConverterPastItsTimeLimitIsKilledBeforeTheUpdateEnds) {
    const int limitMs = 1000;
    QSettings ini(dir_.filePath("harlo.ini"), QSettings::IniFormat);
    ini.setValue("converter/time_limit_ms", limitMs);
    ini.sync();
    SlowConverterInstall stubborn(true);
    ASSERT_TRUE(stubborn.isValid());
    QTemporaryDir tmp;
    QProcessEnvironment env = WithTemporaryFolder(tmp);
    const QString converterPid = dir_.filePath("stubborn_converter.pid");
    env.insert("HARLO_INSTALL_DIR", stubborn.path());
    env.insert("CONVERTER_PID", converterPid);
    const QString output = dir_.filePath("updated.harloe");

    auto harlo = StartHarlo({"--update", project_, output}, env);
    ASSERT_TRUE(SpinUntil([&] { return PidIn(converterPid) > 0; })) << Output(*harlo).toStdString();
    const qint64 converter = PidIn(converterPid);
    // Gone within the grace time and 5 s after the limit, counted from its own start.
    EXPECT_TRUE(SpinUntil([&] { return !Runs(converter); },
                          limitMs + ExternalProcess::kStopGraceMs + 5000));
    ASSERT_TRUE(test::Ended(*harlo));
    const QString said = Output(*harlo);
    EXPECT_NE(harlo->exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Converter Run Error::HARLO converter failed to run."))
        << said.toStdString();
    // The run is over and its converter dead: released now, it would write its output into the
    // run's temporary folder.
    QFile release(converterPid + ".release");
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.close();
    EXPECT_FALSE(Runs(converter));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST_F(SignalEndsRuns, AKilledRunsFolderGoesAtTheNextStart) {
    QTemporaryDir tmp;
    auto harlo = StartHarlo({}, WithTemporaryFolder(tmp));
    ASSERT_TRUE(SpinUntil([&] { return MarkedFolderIn(tmp.path()); }))
        << Output(*harlo).toStdString();
    const QString killed = ProcessFolders(tmp.path()).first();
    ::kill(static_cast<pid_t>(harlo->processId()), SIGKILL);
    ASSERT_TRUE(test::Ended(*harlo));
    ASSERT_EQ(ProcessFolders(tmp.path()), QStringList{killed});
    // Not ours to judge: a folder without a mark.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("harlo-nomark"));

    const ProgramRun next =
        RunHarlo({"--update", project_, dir_.filePath("next.harloe")}, WithTemporaryFolder(tmp));
    ASSERT_EQ(next.exitCode, 0) << next.out.toStdString() << next.err.toStdString();
    EXPECT_EQ(ProcessFolders(tmp.path()), QStringList{"harlo-nomark"});
}

}  // namespace
}  // namespace harlo
