// --run_tool kestr through the real program, with the stand-in converter and a stand-in engine
// that records where and on what it ran.
#include "ProgramRunner.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "QStringPrinter.h"

// Each test builds a project and an installation settings file in a temporary folder, starts the
// program through RunHarlo with batch arguments, then judges it from outside by exit code, printed
// text and the files left behind. Two records tell what was started: converter.args holds the
// converter's arguments, one per line, and the engine script's log gains one "folder|arguments"
// line per run. SetUp has to write the script and the settings before a run, because env_ hands
// the program only their paths. GoogleTest builds a fresh fixture for each test, so nothing
// carries over between tests, but within one test the engine log keeps growing.
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << text.toStdString();
}

namespace harlo {
namespace {

// Three rows give three splits, so LEN is 10, 20 and 30 and split 2 reads a_20.csv. OUT_FILE puts
// the results in res. The empty kestr attribute is replaced by exact text in the project-named
// engine test, so its spelling here must stay as it is.
const char kProject[] =
    "<HARLO columns=\"1\" rows=\"3\">\n"
    " <environment veldra=\"\" dovel=\"\" kestr=\"\"/>\n"
    " <variables>\n"
    "  <var_list count=\"1\" value1=\"LEN\"/>\n"
    "  <row value1=\"10\"/>\n"
    "  <row value1=\"20\"/>\n"
    "  <row value1=\"30\"/>\n"
    " </variables>\n"
    " <PELIX version=\"5.0\"><grp><cfg>OUT_FILE res/out_file</cfg>"
    "<cfg>ISI a_%LEN%.csv Vout</cfg></grp></PELIX>\n"
    "</HARLO>\n";

class KestrBatchProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid() && dir_.isValid());
        // Write does not create folders, so this one has to exist before the script is written.
        QDir().mkpath(dir_.filePath("engines"));
        // Split 2's run fails with 7; every run appends its folder and arguments.
        Write("engines/run_tarsa.py",
              "#!/bin/sh\nprintf '%s|%s\\n' \"$PWD\" \"$*\" >> \"$0.log\"\n"
              "case \"$1\" in *_2.kxmle) exit 7;; esac\nexit 0\n");
        // A newly written file is not executable; copies made with QFile::copy take over these
        // permissions.
        QFile(dir_.filePath("engines/run_tarsa.py"))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        Write("harlo.ini",
              ("[engines]\nveldra_scripts_dir=" + dir_.filePath("engines") + "\n").toUtf8());
        env_.insert("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini"));
        env_.insert("RECORD_FILE", dir_.filePath("converter.args"));
    }
    // Replaces a file that exists and returns its path. The local QFile closes on return, so a
    // program started afterwards reads the whole content. The parent folder must already exist.
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString Project(const QString& name) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(SaveStringToFileMaybeEncrypted(kProject, path, log_, true));
        return path;
    }
    // A file that cannot be opened gives an empty list, so an empty result for an engine log means
    // that no run was recorded. Blank lines are dropped, including the one after the final
    // newline.
    QStringList Lines(const QString& name) {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString Folder() const { return QFileInfo(dir_.path()).absoluteFilePath(); }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QProcessEnvironment env_;
    std::shared_ptr<Logger> log_ = std::make_shared<DevNullLogger>();
};

TEST_F(KestrBatchProgram, SingleRunConvertsIntoResultsFolderAndRunsEngine) {
    const QString project = Project("p.HARLOE");
    const ProgramRun run = RunHarlo({"--run_tool", "kestr", project}, env_);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The folder comes from OUT_FILE res/out_file and the base name from the project, so p.HARLOE
    // becomes res/p.kxmle.
    const QString input = Folder() + "/res/p.kxmle";  // the suffix test ignores case
    EXPECT_EQ(Lines("converter.args"), (QStringList{"-t", "PELIX", "-b", project, input}));
    // Comparing the whole list also proves that the engine ran once, in the project's folder, with
    // the input as its only argument.
    EXPECT_EQ(Lines("engines/run_tarsa.py.log"), QStringList{Folder() + "|" + input});
    EXPECT_TRUE(QFileInfo(input).isFile());
    EXPECT_TRUE(run.out.contains(QString("Kestr results output path is '%1/res'.").arg(Folder())))
        << run.out;
}

TEST_F(KestrBatchProgram, StepResponseOverridesReachTheConverter) {
    const QString project = Project("p.harloe");
    const ProgramRun run = RunHarlo({"--run_tool", "kestr", "--use_tr0_f", "f.tr0", project}, env_);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Only the _f option is given, yet the converter receives f.tr0 for both _r and _f. The first
    // seven entries stop short of the project and input paths.
    EXPECT_EQ(Lines("converter.args").mid(0, 7),
              (QStringList{"-t", "PELIX", "-b", "--use_tr0_r", "f.tr0", "--use_tr0_f", "f.tr0"}));
}

TEST_F(KestrBatchProgram, SplitRunsCopyPerSplitAndKeepTheFailingExitCode) {
    const QString project = Project("p.harloe");
    // Links planted at the copies' names, one to a file and one dangling: each copy is made at
    // its name, never written through the link.
    const QString victim = Write("victim.txt", "keep\n");
    ASSERT_EQ(::symlink(qPrintable(victim), qPrintable(dir_.filePath("p_1.harloe"))), 0);
    ASSERT_EQ(
        ::symlink(qPrintable(dir_.filePath("made.txt")), qPrintable(dir_.filePath("p_3.harloe"))),
        0);
    const ProgramRun run = RunHarlo({"--run_tool", "kestr", "--splits", "1:3", project}, env_);
    // The script exits with 7 for the input ending in _2.kxmle; split 3 still runs and succeeds,
    // and its 0 must not replace that 7.
    EXPECT_EQ(run.exitCode, 7) << run.out << run.err;
    for (int split = 1; split <= 3; ++split) {
        const QString copy = dir_.filePath(QString("p_%1.harloe").arg(split));
        // isFile follows links, so a link to a regular file would pass it; the isSymLink test is
        // what shows that the planted link was replaced.
        ASSERT_TRUE(QFileInfo(copy).isFile() && !QFileInfo(copy).isSymLink()) << split;
        QDomDocument document;
        int mode = kReadEncrypted;
        ASSERT_TRUE(ReadEncryptedXmlFile(copy, log_, document, mode));
        // The split's value is in the KESTR section of its copy.
        EXPECT_TRUE(document.toString().contains(QString("a_%1.csv").arg(split * 10)))
            << document.toString();
        EXPECT_EQ(Lines(QString("res/used_tr0_%1").arg(split)),
                  QStringList{QString("LEN=%1").arg(split * 10)});
    }
    // indexOf gives -1 for a missing text, so without the check on failed the order check would
    // pass on split 3's line alone.
    const int failed = run.out.indexOf("Running for split 2: Failed.");
    const int succeeded = run.out.indexOf("Running for split 3: Succeeded.");
    EXPECT_GE(failed, 0) << run.out;
    EXPECT_GT(succeeded, failed) << run.out;
    EXPECT_EQ(Lines("victim.txt"), QStringList{"keep"});
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("made.txt")));
    // The script logs before it chooses its exit code, so the failing split is counted too.
    EXPECT_EQ(Lines("engines/run_tarsa.py.log").size(), 3);
    // The split suffix goes to the converter of the last split.
    EXPECT_TRUE(Lines("converter.args").contains("_3")) << Lines("converter.args").join(" ");
}

TEST_F(KestrBatchProgram, RefusalsBeforeAnyRun) {
    const QString project = Project("p.harloe");
    // The project has three rows, so 1:4 asks for one split too many, while 1:2 is in range and
    // leaves the missing table as the reason for refusal.
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"--split_table", Write("t.csv", "LEN\n1\n"), project},
         "--splits parameter is missing when running with --split_table->"},
        {{"--splits", "1:4", project},
         "Incorrect parameter splits='1:4' exceeds the number of splits found in the project = 3."},
        {{"--splits", "1:2", "--split_table", dir_.filePath("missing.csv"), project},
         "Failed to populate split table from the file"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunHarlo(QStringList{"--run_tool", "kestr"} + c.arguments, env_);
        EXPECT_EQ(run.exitCode, kExitMinusOne) << c.arguments.join(" ");
        EXPECT_TRUE((run.out + run.err).contains(c.message)) << run.out << run.err;
        // The log is not removed between cases, so this also covers the cases before.
        EXPECT_TRUE(Lines("engines/run_tarsa.py.log").isEmpty());
    }
}

// The installation's own engine (what Set Default writes) runs when the project names it, as
// the window's split runs do with --no_default_env; one from elsewhere, relative ones
// included, runs only where the installation allows project engines.
TEST_F(KestrBatchProgram, ProjectNamedEngineRunsWhenInstalledOrAllowed) {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("proj/tools")));
    // The script names its log after its own path, so the copy writes proj/tools/k.sh.log and the
    // log shows which of the two engines ran.
    ASSERT_TRUE(
        QFile::copy(dir_.filePath("engines/run_tarsa.py"), dir_.filePath("proj/tools/k.sh")));
    const QString installed = dir_.filePath("engines/run_tarsa.py");
    const QString site = "[engines]\nveldra_scripts_dir=" + dir_.filePath("engines") + "\n";
    // A setting of two words is an engine followed by a runtime folder, and each must pass the
    // rule. The third case names the installed engine but is refused because its settings lack
    // host_runtime_dir. tools/k.sh is looked up from the project's folder, giving proj/tools/k.sh,
    // and runs only with allow_project_engines=true.
    const struct {
        QString named;
        QString settings;
        QString ran;  // the log of the engine that ran; empty: refused
    } cases[] = {
        {installed, site, "engines/run_tarsa.py.log"},
        // The runtime folder follows the engine's rule: the installation's, or allowed.
        {installed + " " + dir_.filePath("proj"),
         site + "host_runtime_dir=" + dir_.filePath("proj") + "\n", "engines/run_tarsa.py.log"},
        {installed + " " + dir_.filePath("proj"), site, ""},
        {dir_.filePath("proj/tools/k.sh"), site, ""},
        {"tools/k.sh", site, ""},
        {"tools/k.sh", site + "allow_project_engines=true\n", "proj/tools/k.sh.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString() + " " + c.settings.toStdString());
        // Both logs go before each run; a line from an earlier case would break the check for one
        // run and the checks for none.
        QFile::remove(dir_.filePath("engines/run_tarsa.py.log"));
        QFile::remove(dir_.filePath("proj/tools/k.sh.log"));
        Write("harlo.ini", c.settings.toUtf8());
        QString text = kProject;
        text.replace("kestr=\"\"", QString("kestr=\"%1\"").arg(c.named));
        const QString project = dir_.filePath("proj/p.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(text, project, log_, true));
        // Run from another folder: a relative engine is never the current folder's.
        const ProgramRun run = RunHarlo({"--run_tool", "kestr", "--no_default_env", project}, env_,
                                        dir_.filePath("engines"));
        if (c.ran.isEmpty()) {
            EXPECT_EQ(run.exitCode, kExitMinusOne);
            // Either refusal will do: the first names the engine, for the k.sh cases, and the
            // second the runtime folder, for the installed engine with a folder the settings do
            // not name.
            EXPECT_TRUE(
                run.err.contains("The KESTR engine named by the project is not allowed by "
                                 "the installation: '" +
                                 dir_.filePath("proj/tools/k.sh") + "'") ||
                run.err.contains("The runtime folder '" + dir_.filePath("proj") +
                                 "' that the project's kestr setting hands to the engine is not "
                                 "the installation's (engines/host_runtime_dir)"))
                << run.err;
            EXPECT_TRUE(Lines("engines/run_tarsa.py.log").isEmpty());
            EXPECT_TRUE(Lines("proj/tools/k.sh.log").isEmpty());
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            // This has to be an assertion that stops the test, since first() below must not be
            // called on an empty list.
            ASSERT_EQ(Lines(c.ran).size(), 1);
            // The runtime folder of a two-word setting goes first.
            EXPECT_EQ(Lines(c.ran).first().contains("|" + dir_.filePath("proj") + " "),
                      c.named.contains(' '))
                << Lines(c.ran).first();
        }
    }
}

// The copy's name joins both base names: p.harloe with run.cfg gives p_cfg_run.harloe.
TEST_F(KestrBatchProgram, CfgFileIsAppliedToACopyOfTheProject) {
    const QString project = Project("p.harloe");
    Write("a.csv", "time,Vout,Vin\n0,0,0\n1e-12,0.1,0.1\n");
    // The bus and group names here must match the BUS_SELECTED and GROUP_SELECTED lines of
    // run.cfg, and Vout and Vin must be columns of a.csv.
    Write("board.xml",
          "<tech><bus><name>B1</name><grp><name>G0</name><cfg>ISI a.csv Vout a.csv Vin</cfg>"
          "<cfg>OUT_FILE out2/o</cfg></grp></bus></tech>");
    const QString cfg =
        Write("run.cfg", "PLATFORM_FILE board.xml\nBUS_SELECTED 1 B1\nGROUP_SELECTED 1 G0\n");
    const ProgramRun run = RunHarlo({"--run_tool", "kestr", "--kestr_cfg", cfg, project}, env_);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const QString applied = dir_.filePath("p_cfg_run.harloe");
    EXPECT_TRUE(QFile::exists(applied)) << run.out << run.err;
    const QStringList converter = Lines("converter.args");
    // The converter's arguments end with the project and then the input, so the last but one shows
    // which project was converted; the size check keeps that index in range.
    ASSERT_GE(converter.size(), 2);
    EXPECT_EQ(converter.at(converter.size() - 2), applied);
}

}  // namespace
}  // namespace harlo
