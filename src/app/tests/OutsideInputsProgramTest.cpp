// The built program against inputs that are no files it can read (FIFOs, devices, a file past
// the size limit), against a file-size limit on its writes, against an unusable installation
// settings file, and against a project that begins with a byte-order mark: each ends at once
// with a message that says what was wrong.
#include "ProgramRunner.h"
#include "framework/tests/support/Waits.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "QStringPrinter.h"

namespace harlo {
namespace {

// Starts the built program as a child process on bad or unusual input and checks how it ends, what
// it says on standard error and which files it leaves. The tests of FIFOs, devices, size limits
// and long paths go through RunBounded, whose BoundedRun has meaningful fields only once `ended`
// is true; the settings, engine and byte-order mark tests use RunHarlo, and the read-only test
// starts a process of its own. The fixture gives each test a fresh folder with a project and a
// FIFO, so a test may overwrite `project_` without touching the others. ProjectText builds the
// smallest project they need, and Bytes reads files back for comparison.
QByteArray ProjectText(int rows) {
    // The rows attribute is taken from the same number that drives the loop below, so the header
    // and the row lines agree for whatever count a test asks for.
    QByteArray text = "<HARLO columns=\"1\" rows=\"" + QByteArray::number(rows) +
                      "\">\n <environment veldra=\"\" dovel=\"\" kestr=\"\"/>\n <variables>\n"
                      "  <var_list count=\"1\" value1=\"length\"/>\n";
    // A row line is 19 bytes plus the digits of k, so 1000 rows bring the whole text to 22,045
    // bytes, while ProjectText(2) stays at 189. The size-limit tests rely on that growth.
    for (int k = 1; k <= rows; ++k) text += "  <row value1=\"" + QByteArray::number(k) + "\"/>\n";
    return text + " </variables>\n</HARLO>\n";
}

// Gives an empty array when the file cannot be opened, the same as for an empty file. Comparing
// with content known to be non-empty therefore also proves that the file is still there.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The outcome of one bounded run. The initial values describe a run that never finished: an exit
// code the tests do not expect and a crash status, so a result read without checking `ended`
// cannot pass for a good one.
struct BoundedRun {
    bool ended = false;
    int exitCode = -1000;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString err;
};

// Runs the program under `limits` (prlimit options) and ends it when it is still running after
// `boundMs`: a regression that hangs fails the test instead of holding it up.
BoundedRun RunBounded(const QStringList& arguments, const QProcessEnvironment& extra, int boundMs,
                      const QStringList& limits = {}) {
    // `extra` carries the variables a test sets for this one run; the environment of the test
    // process itself is not changed.
    const QProcessEnvironment env = QuietProgramEnvironment(extra);
    QProcess process;
    process.setProcessEnvironment(env);
    // The "--" ends prlimit's own options, so that arguments such as --copy reach the program.
    // prlimit sets the limits on itself and then becomes the program, so the exit code, the
    // signals and the kill below concern the program directly.
    process.start("prlimit", limits + QStringList{"--", QStringLiteral(HARLO_PROGRAM)} + arguments);
    BoundedRun run;
    run.ended = test::Ended(process, boundMs);
    // After the kill a second wait lets the process go before `process` is destroyed. The early
    // return leaves every field but `ended` at its initial value.
    if (!run.ended) {
        process.kill();
        test::Ended(process);
        return run;
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    // Read only after the process has ended, so the text is complete. Standard output is not kept;
    // tests that need it use another runner.
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The shared ground of the tests: a temporary folder holding a two-row project and a FIFO.
// GoogleTest builds a new fixture for each test, so files left by one test are not seen by the
// next.
class OutsideInputs : public ::testing::Test {
protected:
    void SetUp() override {
        // Checked first, because everything below is written into the folder; a failed ASSERT in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(key_.isValid() && dir_.isValid());
        project_ = Path("p.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(ProjectText(2), project_, quiet_, true));
        fifo_ = Path("pipe");
        // Nothing ever opens the writing end. An ordinary open for reading would therefore block
        // for good, which is what makes this path a good probe for a reader that does not check
        // the file type first.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo_).constData(), 0600), 0);
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    TestKey key_;
    QTemporaryDir dir_;
    QString project_;
    QString fifo_;
    std::shared_ptr<Logger> quiet_ = std::make_shared<DevNullLogger>();
};

// Puts the FIFO in the place of each input in turn: a project, a split table, a configuration
// file, a key file and a settings file. A reader that opened it without looking would hang until
// RunBounded's bound and fail at the `ended` check.
TEST_F(OutsideInputs, NoReaderWaitsOnAFifo) {
    const QString fifoText = "it is a FIFO (named pipe), not a regular file";
    const struct {
        const char* label;
        QStringList arguments;
        // Null for the cases that pass the FIFO as an argument; they run with no extra variable.
        const char* variable;  // an environment variable naming the FIFO
        QString said;
        // Checked only when not empty. It guards against a second, misleading message that follows
        // from the unreadable input, such as an XML complaint when the real trouble is the key
        // file.
        QString notSaid = {};  // what would only blur it
    } cases[] = {
        {"--copy source", {"--copy", Path("out.harlo"), fifo_}, nullptr, fifo_ + ": " + fifoText},
        {"--update project", {"--update", fifo_, Path("out.harloe")}, nullptr, fifoText},
        {"--dump_split_table project",
         {"--dump_split_table", Path("out.csv"), fifo_},
         nullptr,
         fifoText},
        {"--split_table",
         {"--update", "--split_table", fifo_, project_, Path("out.harloe")},
         nullptr,
         "The split table file " + fifo_ + " cannot be read: " + fifoText},
        {"--split_table of a KESTR split run",
         {"--run_tool", "kestr", "--splits", "1:1", "--split_table", fifo_, project_},
         nullptr,
         "The split table file " + fifo_ + " cannot be read: " + fifoText},
        {"--kestr_cfg",
         {"--run_tool", "kestr", "--kestr_cfg", fifo_, project_},
         nullptr,
         "ERROR: " + fifo_ + ": " + fifoText,
         "PLATFORM_FILE"},
        {"HARLO_KEY_FILE",
         {"--update", project_, Path("out.harloe")},
         "HARLO_KEY_FILE",
         "Cipher key file can not be read: " + fifo_ + ": " + fifoText,
         "Invalid XML structure"},
        {"HARLO_SETTINGS_FILE",
         {"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1", project_},
         "HARLO_SETTINGS_FILE",
         "The installation settings file " + fifo_ +
             " named by HARLO_SETTINGS_FILE could not "
             "be used: " +
             fifoText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QProcessEnvironment env;
        if (c.variable) env.insert(c.variable, fifo_);
        // `ended` is asserted before anything else is looked at, since the other fields mean
        // nothing for a run that was killed.
        const BoundedRun run = RunBounded(c.arguments, env, test::kWaitMs);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, kExitMinusOne) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        if (!c.notSaid.isEmpty()) {
            EXPECT_FALSE(run.err.contains(c.notSaid)) << run.err.toStdString();
        }
        // The cases share one folder and these three names, so all are checked after each case: a
        // refused input must not leave even an empty output behind.
        EXPECT_FALSE(QFileInfo::exists(Path("out.harlo")));
        EXPECT_FALSE(QFileInfo::exists(Path("out.harloe")));
        EXPECT_FALSE(QFileInfo::exists(Path("out.csv")));
    }
}

// AddressSanitizer reserves its shadow memory in the address space before main, so a sanitized
// harlo cannot start under an address-space limit; there the sanitizer's own limits (resident
// memory, one allocation) keep a reader of a device's endless bytes from filling the machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitUsable = false;
#else
constexpr bool kAddressLimitUsable = true;
#endif

// Reading /dev/zero or /dev/urandom to the end never finishes, and the huge file is one step over
// the limit. The memory bound turns a reader that tries anyway into a failed run instead of an
// exhausted machine.
TEST_F(OutsideInputs, DevicesAndHugeFilesAreRefusedUnderAnAddressSpaceLimit) {
    // Sparse: past the size limit without taking the room.
    QFile huge(Path("huge.harloe"));
    // 257 * 1024 * 1024 is 269,484,032 bytes, 1 MB over the 256 MB limit, which gives the "257.0
    // MB" in the expected message. resize only sets the length, so hardly any disk space is used.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(257LL * 1024 * 1024));
    huge.close();
    const QString device = "it is a character device, not a regular file";
    const struct {
        QStringList arguments;
        QString said;
    } cases[] = {
        {{"--copy", Path("out.harlo"), "/dev/zero"}, "/dev/zero: " + device},
        {{"--copy", Path("out.harlo"), "/dev/urandom"}, "/dev/urandom: " + device},
        {{"--update", "--split_table", "/dev/zero", project_, Path("out.harloe")},
         "The split table file /dev/zero cannot be read: " + device},
        {{"--copy", Path("out.harlo"), huge.fileName()},
         "it holds 257.0 MB, more than the 256.0 MB harlo reads of such a file"},
    };
    // 2147483648 bytes is 2 * 1024 * 1024 * 1024, or 2048 MB, the same figure the sanitizer branch
    // gives as its resident memory limit.
    QStringList limits{"--as=2147483648"};
    QProcessEnvironment env;
    if (!kAddressLimitUsable) {
        limits.clear();
        // Options already set for the test run are kept in front and joined with a colon; with
        // none set the colon is left out, so the value does not begin with an empty entry.
        const QString options = qEnvironmentVariable("ASAN_OPTIONS");
        env.insert("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":") +
                                       "hard_rss_limit_mb=2048:max_allocation_size_mb=1024");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const BoundedRun run = RunBounded(c.arguments, env, test::kWaitMs, limits);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, kExitMinusOne) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Path("out.harlo")));
        EXPECT_FALSE(QFileInfo::exists(Path("out.harloe")));
    }
}

// Each writing command must fail over an earlier output without damaging it. The limit applies to
// the child only, so the test itself can still write the large project and the earlier output.
TEST_F(OutsideInputs, AWritePastTheFileSizeLimitIsReportedAsTheFailureItIs) {
    // 1000 splits: project and CSV well past the 2048 bytes the limit allows.
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(ProjectText(1000), project_, quiet_, true));
    const QString output = Path("out");
    const QByteArray kept = "the user's earlier output\n";
    // The reason names the limit, as the user set it.
    const QString tooLarge = "File too large: the file-size limit (ulimit -f) is 2048 bytes";
    const struct {
        QStringList arguments;
        QString said;
    } cases[] = {
        {{"--copy", output, project_}, "Failed to copy to file " + output + ": " + tooLarge},
        {{"--update", project_, output},
         "Could not write " + output + ": " + tooLarge + "; it is left as it was."},
        {{"--dump_split_table", output, project_},
         "Failed to write the split table of " + project_ + " to " + output + ": " + tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.first().toStdString());
        // Written anew for every case, so each command meets the same earlier output even if the
        // one before spoiled it. Its 26 bytes are far below the limit.
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size());
        file.close();
        const BoundedRun run = RunBounded(c.arguments, {}, 60000, {"--fsize=2048"});
        ASSERT_TRUE(run.ended);
        // A write past the limit raises SIGXFSZ, whose default action kills the process. A normal
        // exit shows that the program met the failure as a write error and could report it.
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, kExitMinusOne) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        // The comparison is with non-empty text, so it fails for a truncated or partly written
        // output and also for one that was removed.
        EXPECT_EQ(Bytes(output), kept);
    }
}

// The converter's upgraded copy of a project larger than the file-size limit cannot be written:
// the failure names the copy and the limit, not only the converter.
TEST_F(OutsideInputs, AConverterPastTheFileSizeLimitNamesTheCopyAndTheLimit) {
    // Kept as a local for the whole test, so the installation lasts until the run is over. The
    // fixture has none, because this is the only test here that sets one up.
    const ConverterInstall converter;
    ASSERT_TRUE(converter.isValid());
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(ProjectText(1000), project_, quiet_, true));
    const QByteArray before = Bytes(project_);
    // Guards the premise: a project that fitted in 4096 bytes would not run into the limit, and
    // the test would prove nothing.
    ASSERT_GT(before.size(), 4096);
    const BoundedRun run =
        RunBounded({"--update", project_, Path("out.harloe")}, {}, 60000, {"--fsize=4096"});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, kExitMinusOne) << run.err.toStdString();
    // The message is matched in two parts because the path of the upgraded copy stands between
    // them and is not known to the test.
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("HARLO converter failed to upgrade file %1. Its upgraded copy ")
            .arg(project_)))
        << run.err.toStdString();
    // The size reported for the copy is expected to equal the project's size on disk, taken before
    // the run.
    EXPECT_TRUE(run.err.contains(QStringLiteral(" of %1 bytes cannot be written: File too large: "
                                                "the file-size limit (ulimit -f) is 4096 bytes.")
                                     .arg(before.size())))
        << run.err.toStdString();
    // A failed upgrade must leave the source byte for byte as it was and must not create the
    // output.
    EXPECT_EQ(Bytes(project_), before);
    EXPECT_FALSE(QFileInfo::exists(Path("out.harloe")));
}

// A folder of 3,980 characters takes the project, but not the run's own files beside it: the
// run is refused before anything is made, naming the file and the reason.
TEST_F(OutsideInputs, APathNearTheLimitIsRefusedBeforeTheRunWithTheReason) {
    // Grows the path one folder at a time to exactly 3980 characters. A step adds a slash and at
    // most 200 letters, which keeps each name below the usual limit of 255. The last step is
    // shortened: from 3900 it adds 1 + 79 and lands on 3980.
    QString folder = dir_.path();
    while (folder.size() < 3980) {
        folder += "/" + QString(std::min<int>(200, 3979 - folder.size()), QLatin1Char('d'));
        ASSERT_TRUE(QDir().mkdir(folder));
    }
    ASSERT_EQ(folder.size(), 3980);
    // The whole path is 3980 + 1 + 85 = 4066 or 3980 + 1 + 100 = 4081 characters. Both fit in
    // Linux's 4096 with the ending zero, leaving 29 or 14 characters for anything a longer name
    // would add.
    for (const int length : {85, 100}) {
        SCOPED_TRACE(length);
        // The 6 taken off is the length of ".harlo", so the file name comes out at `length`
        // characters.
        const QString project = folder + "/" + QString(length - 6, QLatin1Char('p')) + ".harlo";
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(ProjectText(2)) > 0);
        file.close();
        const BoundedRun run = RunBounded(
            {"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1", project}, {}, 60000);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, kExitMinusOne) << run.err.toStdString();
        // Matched only up to the folder's slash, so the test does not depend on which of the run's
        // own files is found too long first.
        EXPECT_TRUE(run.err.contains("FATAL: Can't run on " + project + ": the run's own file " +
                                     folder + "/"))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("(File name too long). The project is left as it was."))
            << run.err.toStdString();
        // The project must be the only entry, hidden names included; a run that made some of its
        // files before giving up would show here.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(project).fileName()});
        // Removed so that the next length again finds a folder holding one project only, as the
        // listing check requires.
        QFile::remove(project);
    }
}

// Where a private read-only mount can be made (the superuser, in a mount namespace of its
// own), every write into it says "Read-only file system", not a matter of permission.
TEST_F(OutsideInputs, AReadOnlyFileSystemIsNamedAsSuch) {
    // An ordinary folder that serves as the mount point. The mount is made in the child's own
    // namespace, so here the folder stays writable and the temporary folder can be removed as
    // usual.
    const QString folder = Path("ro");
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        QStringList arguments;
        QString said;
    } cases[] = {
        {{"--copy", folder + "/c.harloe", project_},
         "Failed to copy to file " + folder + "/c.harloe: Read-only file system"},
        {{"--dump_split_table", folder + "/t.csv", project_},
         "Failed to write the split table of " + project_ + " to " + folder +
             "/t.csv: Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.first().toStdString());
        QProcess process;
        process.setProcessEnvironment(QuietProgramEnvironment({}));
        // The word "sh" after the script becomes $0 and the folder $1; after the shift, "$@" is
        // the program with its arguments. Making the mounts private first keeps the new one from
        // spreading outside the namespace, and exec replaces the shell, so the exit code read
        // below is the program's own.
        process.start("unshare",
                      QStringList{"-m", "sh", "-c",
                                  "mount --make-rprivate / && mount -t tmpfs -o ro none \"$1\" "
                                  "|| exit 77; shift; exec \"$@\"",
                                  "sh", folder, QStringLiteral(HARLO_PROGRAM)} +
                          c.arguments);
        ASSERT_TRUE(test::Ended(process));
        // 77 is what the script returns when either mount command fails. It has to be sorted out
        // before the checks below, or a machine without the needed rights would count as a failure
        // of the program.
        if (process.exitCode() == 77 || process.exitStatus() != QProcess::NormalExit ||
            process.error() == QProcess::FailedToStart)
            GTEST_SKIP() << "no private read-only mount can be made here";
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), kExitMinusOne) << err.toStdString();
        EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
    }
}

// All four runs fail to find the engine, so the first message is common to them. What differs is
// why: an unusable file leaves the setting unset, while the good file names a folder that was
// never made.
TEST_F(OutsideInputs, AnUnusableSettingsFileIsNamedWithTheReason) {
    ASSERT_TRUE(QDir().mkpath(Path("folder.ini")));
    QFile binary(Path("binary.ini"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // The length is given because the content holds a zero byte, at which the constructor would
    // otherwise stop after the 9 characters of "[engines]". 14 covers those, the four bytes after
    // them and the literal's own ending zero.
    binary.write(QByteArray("[engines]\0\x01\x02\xff", 14));
    binary.close();
    QFile good(Path("good.ini"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("[engines]\nveldra_scripts_dir=" + QFile::encodeName(Path("no-engines")) + "\n");
    good.close();
    const struct {
        QString file;
        QString reason;  // empty: the file is used
    } cases[] = {
        {Path("missing.ini"), "it does not exist"},
        {binary.fileName(), "it is not a text file"},
        {Path("folder.ini"), "it is a folder, not a file"},
        {good.fileName(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QProcessEnvironment env;
        env.insert("HARLO_SETTINGS_FILE", c.file);
        const ProgramRun run =
            RunHarlo({"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1", project_}, env);
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        QString expected =
            "FATAL: Can't find Veldra executable. Exiting...\n\n"
            "ERROR: The installed engine is the file run_tarsa.py in the folder "
            "that the installation setting engines/veldra_scripts_dir names "
            "(settings file " +
            c.file + "): " +
            (c.reason.isEmpty() ? "the folder '" + Path("no-engines") + "' does not exist"
                                : QString("that setting is not set")) +
            ".\n\n";
        // The second message is expected only for the unusable files. With the good file the text
        // ends after the engine message.
        if (!c.reason.isEmpty())
            expected += "ERROR: The installation settings file " + c.file +
                        " named by HARLO_SETTINGS_FILE could not be used: " + c.reason +
                        "; every setting took its default.\n\n";
        // Compares the whole of standard error, so an additional, missing or reordered message
        // fails as well as a wrong one.
        EXPECT_EQ(run.err, expected);
    }
}

// The engine a run could not find: which setting named what, and where it was looked for.
TEST_F(OutsideInputs, AMissingEngineSaysWhichSettingNamedWhatAndWhere) {
    // Names a folder that exists but holds no run_tarsa.py, unlike the missing folder of the
    // settings test above. allow_project_engines is on for both cases, so only --no_default_env
    // tells them apart.
    QFile good(Path("good.ini"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("[engines]\nveldra_scripts_dir=" + QFile::encodeName(dir_.path()) +
               "\nallow_project_engines=true\n");
    good.close();
    const QString project = Path("named.harloe");
    // The engine path is relative; the second case expects it to be looked for beside the project
    // file, hence Path("engines/gone.sh") in its message.
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(
        "<HARLO columns=\"1\" rows=\"1\"><environment veldra=\"engines/gone.sh\"/>"
        "<variables><var_list count=\"1\" value1=\"length\"/><row value1=\"1\"/></variables>"
        "</HARLO>",
        project, quiet_, true));
    QProcessEnvironment env;
    env.insert("HARLO_SETTINGS_FILE", good.fileName());
    const struct {
        bool projectEngines;
        QString said;
    } cases[] = {
        {false,
         "ERROR: The installed engine is the file run_tarsa.py in the folder that the "
         "installation setting engines/veldra_scripts_dir names (settings file " +
             good.fileName() + "): the folder '" + dir_.path() +
             "' holds no run_tarsa.py.\n\n"
             "ERROR: The project names its own engine in Environment Settings \u203a "
             "veldra ('engines/gone.sh'); it is taken only with --no_default_env.\n\n"},
        {true,
         "ERROR: The project's Environment Settings \u203a veldra names "
         "'engines/gone.sh'; it was looked for as " +
             Path("engines/gone.sh") + ", which does not exist.\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projectEngines);
        QStringList arguments{"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1"};
        if (c.projectEngines) arguments << "--no_default_env";
        // The project is appended last, after the optional flag, so that it follows all the
        // options in both cases.
        const ProgramRun run = RunHarlo(arguments << project, env);
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_EQ(run.err, "FATAL: Can't find Veldra executable. Exiting...\n\n" + c.said);
    }
}

// A byte-order mark before the document: the copy and the dump read the project alike.
TEST_F(OutsideInputs, AProjectWithAByteOrderMarkReadsForEveryCommand) {
    const QByteArray mark = "\xEF\xBB\xBF";
    // Plain, padded to whole cipher blocks (as an enciphered file would be), and enciphered.
    QByteArray plain = mark + ProjectText(2);
    // The spaces go in before the final newline, so the text still ends with one. The outer % 16
    // turns a full 16 into 0: the mark and ProjectText(2) make 3 + 189 = 192 bytes, already 12
    // blocks, and nothing is inserted. A remainder of 5 would give 11 spaces.
    plain.insert(plain.size() - 1, QByteArray((16 - plain.size() % 16) % 16, ' '));
    ASSERT_EQ(plain.size() % 16, 0);
    const QString plainProject = Path("bom.harlo");
    QFile file(plainProject);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(plain) == plain.size());
    file.close();
    const QString encipheredProject = Path("bom.harloe");
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(QString::fromUtf8(mark + ProjectText(2)),
                                               encipheredProject, quiet_, true));
    for (const QString& project : {plainProject, encipheredProject}) {
        SCOPED_TRACE(project.toStdString());
        // The project's own file name is part of the copy's, so the two rounds write to different
        // files and keep the extension of their source.
        const QString copy = Path("copy_" + QFileInfo(project).fileName());
        const ProgramRun copied = RunHarlo({"--copy", copy, project});
        EXPECT_EQ(copied.exitCode, 0) << copied.err.toStdString();
        EXPECT_EQ(copied.err, "");
        // The copy has to match byte for byte, which also means that the mark in the plain project
        // is carried over and not dropped.
        EXPECT_EQ(Bytes(copy), Bytes(project));

        const QString csv = Path("splits_" + QFileInfo(project).fileName() + ".csv");
        const ProgramRun dumped = RunHarlo({"--dump_split_table", csv, project});
        EXPECT_EQ(dumped.exitCode, 0) << dumped.err.toStdString();
        // The dump must begin directly with the variable's name; a mark carried into the table
        // would stand before it and fail this check.
        EXPECT_TRUE(Bytes(csv).startsWith("length")) << Bytes(csv).toStdString();
    }
}

}  // namespace
}  // namespace harlo
