// What headless runs of the built program leave in the project's folder: an unchanged project
// gets no new backup run after run, and the files of a run ended by SIGKILL go at the next run,
// while a user's files that only look like them stay.
#include "ProcessProbes.h"
#include "ProgramRunner.h"
#include "framework/tests/support/Waits.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <memory>
#include <vector>

#include "QStringPrinter.h"

namespace harlo {
namespace {

using testing_process::EngineProcesses;
using testing_process::SpinUntil;

// Everything in a folder, hidden files too, sorted.
QStringList Listing(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A mark's record of the file `name` in `folder` as it is now, as a run writes it: the name,
// device, inode, size and modification time; empty when the file cannot be looked at.
QByteArray MarkRecord(const QString& folder, const QString& name) {
    struct stat info {};
    if (::lstat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &info) != 0) return {};
    return name.toUtf8() + '\t' + QByteArray::number(qulonglong(info.st_dev)) + '\t' +
           QByteArray::number(qulonglong(info.st_ino)) + '\t' +
           QByteArray::number(qlonglong(info.st_size)) + '\t' +
           QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '\t' +
           QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + '\n';
}

class HeadlessRunFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid() && dir_.isValid() && work_.isValid());
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("engines")));
        ASSERT_TRUE(testing_process::WriteEngineLauncher(dir_.filePath("engines/run_tarsa.py")));
        // The installation's engine is the stand-in launcher.
        QSettings ini(dir_.filePath("harlo.ini"), QSettings::IniFormat);
        ini.setValue("engines/veldra_scripts_dir", dir_.filePath("engines"));
        ini.sync();
        env_.insert("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini"));
        env_.insert("HOME", work_.path());
        env_.insert("TMPDIR", work_.path());
    }
    static QStringList RunArguments(const QString& project, const QString& splitTable = {}) {
        QStringList arguments{"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1"};
        if (!splitTable.isEmpty()) arguments << "--split_table" << splitTable;
        return arguments << project;
    }
    // A run that ends by itself: the engine writes one tick.
    ProgramRun RunToEnd(const QStringList& arguments, const QString& ticks) {
        QProcessEnvironment env = env_;
        env.insert("ENGINE_TICKS", ticks);
        env.insert("ENGINE_ONCE", "1");
        return RunHarlo(arguments, env);
    }
    // A run whose engine ticks until it is ended.
    std::unique_ptr<QProcess> Start(const QStringList& arguments, const QString& ticks) {
        QProcessEnvironment env = QuietProgramEnvironment(env_);
        env.insert("ENGINE_TICKS", ticks);
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(HARLO_PROGRAM), arguments);
        return process;
    }
    // The run's engine has written its first tick, so every file of the run is there.
    static ::testing::AssertionResult EngineStarted(QProcess& harlo, const QString& ticks) {
        EngineProcesses engine;
        SpinUntil([&] { return engine.Read(ticks) || harlo.state() == QProcess::NotRunning; });
        if (engine.Read(ticks)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << (harlo.readAllStandardOutput() + harlo.readAllStandardError()).toStdString();
    }
    // A run killed by SIGKILL once its engine has started: what it made stays behind.
    ::testing::AssertionResult KilledOnceStarted(const QStringList& arguments,
                                                 const QString& ticks) {
        auto harlo = Start(arguments, ticks);
        const ::testing::AssertionResult started = EngineStarted(*harlo, ticks);
        if (!started) return started;
        ::kill(static_cast<pid_t>(harlo->processId()), SIGKILL);
        if (!test::Ended(*harlo))
            return ::testing::AssertionFailure() << "the killed run did not end";
        return ::testing::AssertionSuccess();
    }
    // The names in `folder` that `before` does not hold.
    static QStringList Added(const QString& folder, const QStringList& before) {
        QStringList added = Listing(folder);
        for (const QString& name : before) added.removeOne(name);
        return added;
    }

    // An installation in `folder` whose converter notes each upgrade asked for (its number in
    // folder/barrier) and hands over to the real one; with `stamp`, each upgrade carries the
    // number of the process that made it, so that every upgrade changes the project; with
    // `gate`, no upgrade goes on before folder/barrier/go exists.
    void WriteBarrierConverter(const QString& folder, bool stamp, bool gate = false) {
        ASSERT_TRUE(QDir().mkpath(folder + "/barrier"));
        ASSERT_TRUE(QDir().mkpath(folder + "/bin/HARLO_converter"));
        const QString converter = folder + "/bin/HARLO_converter/run_HARLO_converter.sh";
        ASSERT_TRUE(Write(
            converter,
            QByteArray("#!/bin/sh\n"
                       "if [ \"$1\" = -u ]; then\n"
                       "  : > \"$BARRIER/$$\"\n") +
                (gate ? "  while [ ! -e \"$BARRIER/go\" ]; do sleep 0.01; done\n" : "") +
                (stamp ? "  export UPGRADE_STAMP=$$\n" : "") +
                "fi\n"
                "exec \"" +
                QFile::encodeName(install_.path()) +
                "/bin/HARLO_converter/run_HARLO_converter.sh\" \"$@\"\n"));
        ASSERT_TRUE(QFile::setPermissions(
            converter, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QTemporaryDir work_;
    QProcessEnvironment env_;
    std::shared_ptr<Logger> quiet_ = std::make_shared<DevNullLogger>();
};

TEST_F(HeadlessRunFiles, RunsOfAnUnchangedProjectAddNoBackup) {
    const QString project = dir_.filePath("link.harloe");
    ASSERT_TRUE(
        SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, true));
    const QByteArray original = Bytes(project);
    QStringList afterFirst;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const ProgramRun done =
            RunToEnd(RunArguments(project), work_.filePath(QStringLiteral("ticks_%1").arg(run)));
        ASSERT_EQ(done.exitCode, 0) << done.out.toStdString() << done.err.toStdString();
        if (run == 1) afterFirst = Listing(dir_.path());
        EXPECT_EQ(Listing(dir_.path()), afterFirst);
    }
    // The first run upgrades and saves the project, so its one backup holds the project as it
    // was written before any run; no backup repeats the project beside it.
    EXPECT_EQ(afterFirst.filter(QRegularExpression("\\.bak")), QStringList{"link.harloe.bak"});
    EXPECT_EQ(Bytes(dir_.filePath("link.harloe.bak")), original);
    EXPECT_NE(Bytes(project), original);
}

TEST_F(HeadlessRunFiles, AKilledRunsFilesGoAtTheNextRunAndLookAlikesStay) {
    struct Case {
        const char* name;
        bool plain;
        bool splitTable;
    };
    const Case cases[] = {{"plain project", true, false},
                          {"enciphered project with a split table", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString project = folder.filePath(c.plain ? "link.harlo" : "link.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_,
                                                   !c.plain));
        QString splitTable;
        if (c.splitTable) {
            splitTable = folder.filePath("splits.csv");
            ASSERT_TRUE(Write(splitTable, "length\n55\n"));
        }
        const QStringList arguments = RunArguments(project, splitTable);
        // The user's own files before the run: one per shape of a run's file name.
        const QString userText = "the user's own file\n";
        const QStringList lookAlikes = {"link_run_abcdef.harloe", "link_run_abcdef.harloe.bak",
                                        ".run_abcdef_link.harloe", "tmp_abcdef_link.harloe",
                                        "veldraxml_link_run_abcdef.xmle"};
        for (const QString& name : lookAlikes)
            ASSERT_TRUE(Write(folder.filePath(name), userText.toUtf8()));
        ASSERT_TRUE(Write(folder.filePath("notes.txt"), userText.toUtf8()));
        // A look-alike that is a link to the user's file.
        ASSERT_TRUE(
            QFile::link(folder.filePath("notes.txt"), folder.filePath("link_run_zzzzzz.harloe")));
        const QStringList before = Listing(folder.path());

        const QString ticks = dir_.filePath(QStringLiteral("killed_%1").arg(c.plain));
        ASSERT_TRUE(KilledOnceStarted(arguments, ticks));

        const QStringList left = Added(folder.path(), before);
        // What the killed run left: its mark and the files it made for itself.
        ASSERT_EQ(left.filter(QRegularExpression("^\\.harlo-run-")).size(), 1)
            << left.join(' ').toStdString();
        ASSERT_FALSE(left.filter(QRegularExpression("^\\.run_")).isEmpty())
            << left.join(' ').toStdString();
        if (c.plain) {
            ASSERT_EQ(left.filter(QRegularExpression("^link_run_\\w{6}\\.harloe$")).size(), 1);
            ASSERT_EQ(left.filter(QRegularExpression("^link_run_\\w{6}\\.harloe\\.bak$")).size(),
                      1);
        }
        ASSERT_EQ(left.filter(QRegularExpression("^veldraxml_.*\\.xmle$")).size(), 1)
            << left.join(' ').toStdString();
        // The user keeps one of them under a second name (a hard link), and puts a link to a
        // file of theirs in the place of another: neither is the run's alone any more.
        const QString engineInput = left.filter(QRegularExpression("^veldraxml_")).first();
        const QString runCopy = left.filter(QRegularExpression("^\\.run_")).first();
        ASSERT_EQ(::link(QFile::encodeName(folder.filePath(runCopy)).constData(),
                         QFile::encodeName(folder.filePath("kept.harloe")).constData()),
                  0);
        ASSERT_TRUE(QFile::remove(folder.filePath(engineInput)));
        ASSERT_TRUE(QFile::link(folder.filePath("notes.txt"), folder.filePath(engineInput)));

        const ProgramRun next = RunToEnd(arguments, ticks + "_next");
        ASSERT_EQ(next.exitCode, 0) << next.out.toStdString() << next.err.toStdString();
        EXPECT_TRUE(next.out.contains("Removed the files a killed run left beside the project"))
            << next.out.toStdString();

        // Left: the user's files, the hard-linked run copy under both its names, the link in
        // the engine input's place; and, for the enciphered project, the backup of its upgrade.
        QStringList expected = before;
        expected << "kept.harloe" << runCopy << engineInput;
        if (!c.plain) expected << "link.harloe.bak";
        expected.sort();
        EXPECT_EQ(Listing(folder.path()), expected);
        for (const QString& name : lookAlikes)
            EXPECT_EQ(Bytes(folder.filePath(name)), userText.toUtf8());
        EXPECT_EQ(Bytes(folder.filePath("notes.txt")), userText.toUtf8());
    }
}

// A mark the program did not write proves nothing: one in the old form (names alone), and one
// in the new form whose records are those of files since copied into place (as a folder
// unpacked with its marks has them), leave every file they list where it is.
TEST_F(HeadlessRunFiles, APlantedMarkRemovesNothingItLists) {
    struct Case {
        const char* name;
        bool records;
    };
    const Case cases[] = {{"names alone", false}, {"records of files copied since", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString project = folder.filePath("link.harloe");
        ASSERT_TRUE(
            SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, true));
        const QStringList listed = {"precious.txt", "veldraxml_link.xmle",
                                    "veldraxml_link_run_abcdef.xmle", ".run_abcdef_link.harloe"};
        QByteArray mark =
            c.records ? "harlo run files 2\nproject link.harloe\n" : "harlo run files\n";
        for (const QString& name : listed) {
            const QString path = folder.filePath(name);
            ASSERT_TRUE(Write(path, "the user's " + name.toUtf8() + "\n"));
            if (c.records) {
                mark += MarkRecord(folder.path(), name);
                // Copied into place: the same name, size and bytes, another file.
                ASSERT_TRUE(QFile::copy(path, path + ".copy"));
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QFile::rename(path + ".copy", path));
            } else {
                mark += name.toUtf8() + '\n';
            }
        }
        const QString markPath = folder.filePath(".harlo-run-AbC123");
        ASSERT_TRUE(Write(markPath, mark));
        ASSERT_TRUE(
            QFile::setPermissions(markPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QStringList expected = Listing(folder.path());
        expected << "link.harloe.bak";
        // A mark of the form this program writes goes once its run is dead; one of an earlier
        // form is nobody's to judge and stays.
        if (c.records) expected.removeOne(".harlo-run-AbC123");
        expected.sort();

        const ProgramRun run = RunToEnd(RunArguments(project), work_.filePath(c.name));
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("Removed the files a killed run left"))
            << run.out.toStdString();
        for (const QString& name : listed)
            EXPECT_EQ(Bytes(folder.filePath(name)), "the user's " + name.toUtf8() + "\n");
        EXPECT_EQ(Listing(folder.path()), expected);
    }
}

// A mark in the form this program writes, planted by hand with the true records of a user's
// files: they are no run's files (their names are not of that form), so they stay; the files a
// real run left when it was killed go at the same next run.
TEST_F(HeadlessRunFiles, APlantedMarksFilesStayWhileAKilledRunsFilesGo) {
    QTemporaryDir folder;
    const QString project = folder.filePath("link.harloe");
    ASSERT_TRUE(
        SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, true));
    const QStringList users = {"precious.txt", "veldraxml_mine.xmle"};
    QByteArray mark = "harlo run files 2\nproject link.harloe\n";
    for (const QString& name : users) {
        const QString path = folder.filePath(name);
        ASSERT_TRUE(Write(path, "the user's " + name.toUtf8() + "\n"));
        mark += MarkRecord(folder.path(), name);
    }
    const QString planted = folder.filePath(".harlo-run-Plant1");
    ASSERT_TRUE(Write(planted, mark));
    ASSERT_TRUE(QFile::setPermissions(planted, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QStringList before = Listing(folder.path());

    const QString ticks = work_.filePath("killed_beside_planted");
    ASSERT_TRUE(KilledOnceStarted(RunArguments(project), ticks));
    const QStringList left = Added(folder.path(), before);
    ASSERT_EQ(left.filter(QRegularExpression("^\\.harlo-run-")).size(), 1)
        << left.join(' ').toStdString();
    ASSERT_EQ(left.filter(QRegularExpression("^veldraxml_link_run_\\w{6}\\.xmle$")).size(), 1)
        << left.join(' ').toStdString();
    ASSERT_FALSE(left.filter(QRegularExpression("^\\.run_")).isEmpty())
        << left.join(' ').toStdString();

    const ProgramRun next = RunToEnd(RunArguments(project), ticks + "_next");
    ASSERT_EQ(next.exitCode, 0) << next.out.toStdString() << next.err.toStdString();
    EXPECT_TRUE(next.out.contains("Removed the files a killed run left beside the project"))
        << next.out.toStdString();
    // Left: the user's files and the backup the killed run's upgrade made; the planted mark
    // belongs to no running harlo and goes with the killed run's files.
    QStringList expected = before;
    expected.removeOne(".harlo-run-Plant1");
    expected << "link.harloe.bak";
    expected.sort();
    EXPECT_EQ(Listing(folder.path()), expected);
    for (const QString& name : users)
        EXPECT_EQ(Bytes(folder.filePath(name)), "the user's " + name.toUtf8() + "\n");
}

// Four runs of one enciphered project at the same time, each of whose upgrades changes it: each
// backs the project up under a name of its own, and none writes over the user's engine input.
TEST_F(HeadlessRunFiles, FourRunsAtOnceKeepFourBackupsAndTheUsersEngineInput) {
    QTemporaryDir folder;
    const QString project = folder.filePath("link.harloe");
    ASSERT_TRUE(
        SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, true));
    const QByteArray original = Bytes(project);
    const QByteArray users = "the user's own engine input\n";
    ASSERT_TRUE(Write(folder.filePath("veldraxml_link.xmle"), users));
    // The runs take turns on the project; the converter stamps each upgrade with its own
    // process number, so each run changes it.
    QTemporaryDir barrierInstall;
    const QString barrier = barrierInstall.filePath("barrier");
    ASSERT_NO_FATAL_FAILURE(WriteBarrierConverter(barrierInstall.path(), true));
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int n = 1; n <= 4; ++n) {
        QProcessEnvironment env = QuietProgramEnvironment(env_);
        env.insert("HARLO_INSTALL_DIR", barrierInstall.path());
        env.insert("BARRIER", barrier);
        env.insert("ENGINE_TICKS", work_.filePath(QStringLiteral("four_%1").arg(n)));
        env.insert("ENGINE_ONCE", "1");
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(env);
        runs.back()->start(QStringLiteral(HARLO_PROGRAM), RunArguments(project));
    }
    for (auto& run : runs) {
        ASSERT_TRUE(test::Ended(*run, test::kRunMs));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    }
    const QStringList backups =
        QDir(folder.path()).entryList({"link.harloe.bak*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(backups, (QStringList{"link.harloe.bak", "link.harloe.bak.1", "link.harloe.bak.2",
                                    "link.harloe.bak.3"}));
    // The first run to write took its backup before anyone had written: at least one holds the
    // project as the user left it; each holds a project.
    int originals = 0;
    for (const QString& name : backups) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = Bytes(folder.filePath(name));
        if (bytes == original) ++originals;
        int mode = kReadEncrypted;
        const QString text = ReadTextFile(folder.filePath(name), quiet_, mode);
        EXPECT_TRUE(text.contains("<HARLO")) << text.left(200).toStdString();
    }
    EXPECT_GE(originals, 1);
    EXPECT_EQ(Bytes(folder.filePath("veldraxml_link.xmle")), users);
    EXPECT_TRUE(QDir(folder.path()).entryList({"veldraxml_link_run_*"}, QDir::Files).isEmpty());
}

// A run of an enciphered project makes its engine input under a name of its own, never over the
// user's file of the plain name; in-place updates at the same time each take a backup name of
// their own, so none is written over.
TEST_F(HeadlessRunFiles, AUsersEngineInputStaysAndConcurrentUpdatesKeepEveryBackup) {
    QTemporaryDir folder;
    const QString project = folder.filePath("link.harloe");
    ASSERT_TRUE(
        SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, true));
    const QByteArray users = "the user's own engine input\n";
    ASSERT_TRUE(Write(folder.filePath("veldraxml_link.xmle"), users));
    const ProgramRun run = RunToEnd(RunArguments(project), work_.filePath("own_input"));
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(Bytes(folder.filePath("veldraxml_link.xmle")), users);
    // The engine was handed the run's own input, which went with the run.
    EXPECT_TRUE(
        QRegularExpression("veldraxml_link_run_\\w{6}\\.xmle 1:1 1:1").match(run.out).hasMatch())
        << run.out.toStdString();
    EXPECT_TRUE(QDir(folder.path()).entryList({"veldraxml_link_run_*"}, QDir::Files).isEmpty());

    // Four updates of one project, each merging its own table: they take turns, and each backs
    // up the project as the one before left it.
    QTemporaryDir barrierInstall;
    const QString barrier = barrierInstall.filePath("barrier");
    ASSERT_NO_FATAL_FAILURE(WriteBarrierConverter(barrierInstall.path(), false));
    QProcessEnvironment env = QuietProgramEnvironment(env_);
    env.insert("HARLO_INSTALL_DIR", barrierInstall.path());
    env.insert("BARRIER", barrier);
    std::vector<std::unique_ptr<QProcess>> updates;
    for (int n = 1; n <= 4; ++n) {
        const QString table = folder.filePath(QStringLiteral("t%1.csv").arg(n));
        ASSERT_TRUE(Write(table, "width\n" + QByteArray::number(n) + "\n"));
        updates.push_back(std::make_unique<QProcess>());
        updates.back()->setProcessEnvironment(env);
        updates.back()->start(QStringLiteral(HARLO_PROGRAM),
                              {"--update", "--split_table", table, project, project});
    }
    for (auto& update : updates) {
        ASSERT_TRUE(test::Ended(*update, test::kRunMs));
        EXPECT_EQ(update->exitCode(), 0) << update->readAllStandardError().toStdString();
    }
    const QStringList backups =
        QDir(folder.path()).entryList({"link.harloe.bak*"}, QDir::Files, QDir::Name);
    EXPECT_EQ(backups, (QStringList{"link.harloe.bak", "link.harloe.bak.1", "link.harloe.bak.2",
                                    "link.harloe.bak.3", "link.harloe.bak.4"}));
}

// A run that would need more memory than the process may have says so before it reads the
// project into a document, and leaves the folder as it was; a small project runs under the same
// limit.
TEST_F(HeadlessRunFiles, ARunTooLargeForTheMemoryThereIsSaysSoBeforeReading) {
    const QString bash = QStandardPaths::findExecutable("bash");
    if (const char* why = AddressLimitUnusable(bash)) GTEST_SKIP() << why;
    QTemporaryDir folder;
    // A split table of 400 000 rows, some 10 MB: a run takes well over 1 GB for it.
    QString rows;
    for (int k = 1; k <= 400000; ++k) rows += QStringLiteral("<row value1=\"%1\"/>\n").arg(k);
    QString large = QString::fromLatin1(testing_process::kMinimalLink);
    large.replace("<row value1=\"50\"/>", rows);
    const QString big = folder.filePath("big.harloe");
    const QString small = folder.filePath("small.harloe");
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(large, big, quiet_, true));
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, small, quiet_, true));
    const QStringList before = Listing(folder.path());
    const QByteArray bigBytes = Bytes(big);
    QProcessEnvironment env = env_;
    env.insert("ENGINE_TICKS", work_.filePath("limited"));
    env.insert("ENGINE_ONCE", "1");
    const auto runLimited = [&](const QString& project) {
        QStringList quoted;
        for (const QString& argument : RunArguments(project)) quoted << "'" + argument + "'";
        return RunProgram(bash,
                          {"-c", "ulimit -v 1000000; exec '" + QStringLiteral(HARLO_PROGRAM) +
                                     "' " + quoted.join(' ')},
                          env);
    };
    const ProgramRun refused = runLimited(big);
    EXPECT_EQ(refused.exitCode, kExitMinusOne);
    EXPECT_TRUE(QRegularExpression("FATAL: The project " + QRegularExpression::escape(big) +
                                   " \\(\\d+\\.\\d MB\\) needs about \\d+ MB of memory for a "
                                   "headless run, more than the \\d+ MB this process can have now "
                                   "\\(what the address-space limit leaves \\(ulimit -v\\)\\); "
                                   "the project was read only to measure it, and nothing was "
                                   "written\\.")
                    .match(refused.err)
                    .hasMatch())
        << refused.err.toStdString();
    EXPECT_EQ(Listing(folder.path()), before);
    EXPECT_EQ(Bytes(big), bigBytes);

    const ProgramRun ran = runLimited(small);
    EXPECT_EQ(ran.exitCode, 0) << ran.out.toStdString() << ran.err.toStdString();
}

// The program's exit status when its output and error streams go into a pipe whose reader has
// already gone, as `harlo … | head` leaves them once head has ended; -1 when it did not exit.
int ExitStatusWithGoneReader(const QStringList& arguments, const QProcessEnvironment& env) {
    std::vector<QByteArray> texts{QByteArray(HARLO_PROGRAM)};
    for (const QString& argument : arguments) texts.push_back(QFile::encodeName(argument));
    std::vector<QByteArray> pairs;
    for (const QString& key : env.keys())
        pairs.push_back((key + '=' + env.value(key)).toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& pair : pairs) envp.push_back(pair.data());
    envp.push_back(nullptr);
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    ::close(ends[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(HeadlessRunFiles, ARunWhoseOutputReaderHasGoneRunsToItsEnd) {
    QTemporaryDir folder;
    const QString project = folder.filePath("link.harlo");
    ASSERT_TRUE(
        SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, false));
    const QStringList before = Listing(folder.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", work_.path());
    env.insert("XDG_CONFIG_HOME", work_.filePath("config"));
    for (const QString& key : env_.keys()) env.insert(key, env_.value(key));
    const QString ticks = work_.filePath("gone_reader");
    env.insert("ENGINE_TICKS", ticks);
    env.insert("ENGINE_ONCE", "1");
    EXPECT_EQ(ExitStatusWithGoneReader(RunArguments(project), env), 0);
    EXPECT_GT(QFileInfo(ticks).size(), 0);
    EXPECT_EQ(Listing(folder.path()), before);
}

// A run that lives holds its mark: a second run in the same folder leaves its files alone.
TEST_F(HeadlessRunFiles, ALiveRunsFilesStayWhileAnotherRunComesAndGoes) {
    QTemporaryDir folder;
    const QString project = folder.filePath("link.harlo");
    ASSERT_TRUE(
        SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, false));
    const QStringList before = Listing(folder.path());
    const QString ticks = work_.filePath("live");
    auto live = Start(RunArguments(project), ticks);
    ASSERT_TRUE(EngineStarted(*live, ticks));
    const QStringList during = Listing(folder.path());
    ASSERT_EQ(during.filter(QRegularExpression("^\\.harlo-run-")).size(), 1)
        << during.join(' ').toStdString();

    const ProgramRun other = RunToEnd(RunArguments(project), work_.filePath("other"));
    ASSERT_EQ(other.exitCode, 0) << other.out.toStdString() << other.err.toStdString();
    EXPECT_FALSE(other.out.contains("Removed the files a killed run left"))
        << other.out.toStdString();
    EXPECT_EQ(Listing(folder.path()), during);

    ::kill(static_cast<pid_t>(live->processId()), SIGTERM);
    ASSERT_TRUE(test::Ended(*live));
    EXPECT_EQ(Listing(folder.path()), before);
}


// A project whose run cannot make its own files beside it (names too long for the folder) is
// left byte for byte, with a refusal that names the file and the reason; before, a plain one was
// upgraded in place, at 240 characters without a backup.
TEST_F(HeadlessRunFiles, AProjectWhoseRunFilesCannotBeMadeIsLeftByteForByte) {
    const struct {
        int length;
        bool plain;
    } cases[] = {{220, true}, {232, true}, {240, true}, {242, true}, {226, false}, {242, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        SCOPED_TRACE(c.plain);
        QTemporaryDir folder;
        const QString project =
            folder.filePath(QString(c.length, 'b') + (c.plain ? ".harlo" : ".harloe"));
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_,
                                                   !c.plain));
        const QByteArray before = Bytes(project);
        const QStringList listed = Listing(folder.path());
        const ProgramRun run = RunToEnd(RunArguments(project), work_.filePath("long"));
        EXPECT_EQ(run.exitCode, kExitMinusOne) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("cannot be made beside it")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("File name too long")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("The project is left as it was")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("User might have no write permissions"));
        EXPECT_EQ(Bytes(project), before);
        EXPECT_EQ(Listing(folder.path()), listed);
    }
    // The disk full for the working copy (a file-size limit stands in): the same.
    const QString bash = QStandardPaths::findExecutable("bash");
    if (bash.isEmpty()) return;
    QTemporaryDir folder;
    const QString project = folder.filePath("full.harlo");
    ASSERT_TRUE(
        SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, false));
    const QByteArray before = Bytes(project);
    const QStringList listed = Listing(folder.path());
    QProcessEnvironment env = env_;
    env.insert("ENGINE_TICKS", work_.filePath("full"));
    env.insert("ENGINE_ONCE", "1");
    QStringList arguments{"-c", "ulimit -f 0; exec \"$0\" \"$@\"", QStringLiteral(HARLO_PROGRAM)};
    arguments << RunArguments(project);
    const ProgramRun full = RunProgram(bash, arguments, env);
    EXPECT_EQ(full.exitCode, kExitMinusOne) << full.out.toStdString();
    EXPECT_TRUE(full.err.contains("of the plain project " + project + ": File too large: the file-size "
                                  "limit (ulimit -f) is 0 bytes. The project is left as it was."))
        << full.err.toStdString();
    EXPECT_EQ(Bytes(project), before);
    EXPECT_EQ(Listing(folder.path()), listed);
}

// Two and eight in-place updates of one project at once, each merging a table of its own: they
// take turns on the project, so every table ends in the project, and no update that reports
// success has lost its change.
TEST_F(HeadlessRunFiles, ConcurrentUpdatesEachKeepTheirTable) {
    for (const int count : {2, 8}) {
        SCOPED_TRACE(count);
        QTemporaryDir folder;
        const QString project = folder.filePath("link.harloe");
        ASSERT_TRUE(
            SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, true));
        // The first update's upgrade holds until every other update is seen waiting for it, so
        // that all of them want the project at once.
        QTemporaryDir gateInstall;
        ASSERT_NO_FATAL_FAILURE(WriteBarrierConverter(gateInstall.path(), false, true));
        QProcessEnvironment env = QuietProgramEnvironment(env_);
        env.insert("HARLO_INSTALL_DIR", gateInstall.path());
        env.insert("BARRIER", gateInstall.filePath("barrier"));
        std::vector<std::unique_ptr<QProcess>> updates;
        std::vector<QByteArray> outputs(static_cast<std::size_t>(count));
        for (int n = 1; n <= count; ++n) {
            const QString table = folder.filePath(QStringLiteral("t%1.csv").arg(n));
            ASSERT_TRUE(Write(table, QStringLiteral("var%1\n%1\n").arg(n).toUtf8()));
            updates.push_back(std::make_unique<QProcess>());
            updates.back()->setProcessEnvironment(env);
            updates.back()->start(QStringLiteral(HARLO_PROGRAM),
                                  {"--update", "--split_table", table, project, project});
        }
        const auto waiting = [&] {
            int seen = 0;
            for (std::size_t k = 0; k < updates.size(); ++k) {
                outputs[k] += updates[k]->readAllStandardOutput();
                if (outputs[k].contains("Waiting for")) ++seen;
            }
            return seen;
        };
        EXPECT_TRUE(SpinUntil([&] { return waiting() == count - 1; }));
        ASSERT_TRUE(Write(gateInstall.filePath("barrier/go"), ""));
        std::vector<int> codes;
        for (auto& update : updates) {
            ASSERT_TRUE(test::Ended(*update, test::kRunMs));
            codes.push_back(update->exitCode());
        }
        int mode = kReadEncrypted;
        const QString text = ReadTextFile(project, quiet_, mode);
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(n);
            // A refusal would be honest too; none is expected here, and a success must show.
            EXPECT_EQ(codes[static_cast<std::size_t>(n - 1)], 0);
            if (codes[static_cast<std::size_t>(n - 1)] == 0) {
                EXPECT_TRUE(text.contains(QStringLiteral("\"var%1\"").arg(n)))
                    << text.left(2000).toStdString();
            }
        }
        // Each update backed up what it found: one backup per update.
        EXPECT_EQ(QDir(folder.path()).entryList({"link.harloe.bak*"}, QDir::Files).size(), count);
    }
}

// An engine's helper that made a process group of its own is ended after a normal run, and the
// log names it; one that left the session (setsid) on purpose is left.
TEST_F(HeadlessRunFiles, WhatTheEngineLeftInItsSessionEndsAfterANormalRun) {
    QTemporaryDir folder;
    const QString project = folder.filePath("link.harloe");
    ASSERT_TRUE(
        SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, true));
    const QString engine = dir_.filePath("engines/run_tarsa.py");
    // The engine ends only once both helpers have written their numbers, each after it left.
    ASSERT_TRUE(Write(engine,
                      "#!/bin/sh\n"
                      "perl -e 'setpgrp(0,0); open(F, \">\", \"'\"$OWN\"'.tmp\"); print F \"$$\\n\"; "
                      "close F; rename \"'\"$OWN\"'.tmp\", \"'\"$OWN\"'\"; exec \"sleep\", \"301\"' &\n"
                      "setsid sh -c 'echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 303' "
                      "leaver \"$LEAVER\" &\n"
                      "while [ ! -s \"$OWN\" ] || [ ! -s \"$LEAVER\" ]; do sleep 0.01; done\n"));
    ASSERT_TRUE(QFile::setPermissions(engine, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
    QProcessEnvironment env = env_;
    env.insert("OWN", work_.filePath("own.pid"));
    env.insert("LEAVER", work_.filePath("leaver.pid"));
    const ProgramRun run = RunHarlo(RunArguments(project), env);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const qint64 own = testing_process::PidIn(work_.filePath("own.pid"));
    const qint64 leaver = testing_process::PidIn(work_.filePath("leaver.pid"));
    ASSERT_GT(own, 0);
    ASSERT_GT(leaver, 0);
    const auto alive = [](qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = stat.readAll();
        const QByteArray state = text.mid(text.lastIndexOf(')') + 2, 1);
        return state != "Z" && state != "X";
    };
    EXPECT_FALSE(alive(own));
    EXPECT_TRUE(run.err.contains(QStringLiteral("ending what it left running in its session: %1 "
                                                "(sleep)")
                                     .arg(own)))
        << run.err.toStdString();
    EXPECT_TRUE(alive(leaver));
    ::kill(static_cast<pid_t>(leaver), SIGKILL);
}

// A mark planted with the true records of a user's files, naming another project or this one:
// the user's project, its backup, a working-copy look-alike of another kind of run and the
// user's engine input all stay; only names this run's kind makes, with a random part, could go.
TEST_F(HeadlessRunFiles, APlantedMarkWithTrueRecordsLeavesTheUsersProjectsAndBackups) {
    QTemporaryDir folder;
    const QString project = folder.filePath("p.harloe");
    ASSERT_TRUE(
        SaveStringToFileMaybeEncrypted(testing_process::kMinimalLink, project, quiet_, true));
    const QStringList users = {"q.harlo", "p.harloe.bak.7", "veldraxml_p.xmle",
                               "p_run_abcdef.harloe"};
    QByteArray records;
    for (const QString& name : users) {
        const QString path = folder.filePath(name);
        ASSERT_TRUE(Write(path, "the user's " + name.toUtf8() + "\n"));
        records += MarkRecord(folder.path(), name);
    }
    for (const char* owner : {"q.harlo", "p.harloe"}) {
        const QString mark = folder.filePath(QStringLiteral(".harlo-run-%1xxxxx").arg(owner[0]));
        ASSERT_TRUE(Write(mark, "harlo run files 2\nproject " + QByteArray(owner) + "\n" + records));
        ASSERT_TRUE(QFile::setPermissions(mark, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    const ProgramRun run = RunToEnd(RunArguments(project), work_.filePath("planted_true"));
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("Removed the files a killed run left")) << run.out.toStdString();
    for (const QString& name : users)
        EXPECT_EQ(Bytes(folder.filePath(name)), "the user's " + name.toUtf8() + "\n")
            << name.toStdString();
}

}  // namespace
}  // namespace harlo
