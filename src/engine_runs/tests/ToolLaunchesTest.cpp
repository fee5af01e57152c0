/*
 * Checks how external tools are set up and launched from a project's settings: program, arguments,
 * working directory, environment and output path. A fake project supplies the settings, and the
 * fixture redirects the cache, the settings file and the stub's record into one temporary folder.
 * One group of tests starts a recording stub and reads back what it received, while the ORLA tests
 * inspect a prepared process without starting it. Refusals are checked by their log text and by a
 * program that stays empty. Environment changes have to come before the call under test and are
 * undone in TearDown.
 */
#include "TestSupport.h"

#include "engine_runs/ToolLaunches.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QPointer>

#include <sys/stat.h>

namespace harlo {
namespace {

using test::CapturedLog;
using test::ReadLines;
using test::StubPath;

// A project with an environment element; "~" stands for its work directory.
class FakeProject : public ToolLaunchProject {
public:
    // A null string leaves the attribute out, while an empty but non-null one would write an empty
    // attribute. The tests pass QString() for a setting that is absent.
    FakeProject(const QString& workDirectory, const QString& dovel, const QString& linuxDovel)
        : workDirectory_(workDirectory) {
        document_.setContent(
            QStringLiteral("<HARLO><environment><linux_tolvar/></environment></HARLO>"));
        // QDomElement is a handle on the shared document node, so setting attributes through this
        // copy changes document_ itself.
        QDomElement environment = EnvironmentElement();
        if (!dovel.isNull()) environment.setAttribute("dovel", dovel);
        if (!linuxDovel.isNull())
            environment.firstChildElement("linux_tolvar").setAttribute("dovel", linuxDovel);
    }
    QDomElement EnvironmentElement() const override {
        return document_.documentElement().firstChildElement("environment");
    }
    QString WorkDirectory() const override { return workDirectory_; }
    QString ResolveWorkDirPath(const QString& path, int split) const override {
        // Callers are expected to ask for split 1, and another value fails the running test from
        // in here.
        EXPECT_EQ(split, 1);
        QString resolved = path;
        // Only the leading "~" is replaced. With the work directory /w, "~/defs/line.xml" becomes
        // /w/defs/line.xml, "t.tab" becomes /w/t.tab, and an absolute path stays as it is.
        if (resolved.startsWith('~')) resolved.replace(0, 1, workDirectory_);
        return QDir(workDirectory_).absoluteFilePath(resolved);
    }

private:
    QDomDocument document_;
    QString workDirectory_;
};

// The members initialise in order: record needs dir, and the old cache setting is read before
// SetUp overwrites it.
struct ToolFixture : ::testing::Test {
    QTemporaryDir dir;
    QString record = dir.path() + "/args.txt";
    CapturedLog log;
    QByteArray oldXdg = qgetenv("XDG_CACHE_HOME");
    // qgetenv returns an empty array both for an unset and for an empty variable, so this flag
    // decides between restoring and unsetting.
    bool hadXdg = qEnvironmentVariableIsSet("XDG_CACHE_HOME");

    void SetUp() override {
        qputenv("RECORD_FILE", record.toUtf8());
        // Keeps the runtime cache folder inside the test's own directory instead of the user's
        // real cache.
        qputenv("XDG_CACHE_HOME", (dir.path() + "/cache").toUtf8());
    }
    void TearDown() override {
        qunsetenv("RECORD_FILE");
        qunsetenv("HARLO_SETTINGS_FILE");
        if (hadXdg)
            qputenv("XDG_CACHE_HOME", oldXdg);
        else
            qunsetenv("XDG_CACHE_HOME");
    }
    void WriteFile(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failing ASSERT leaves only this helper; the calling test continues with the failure
        // recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The farm DOVEL setting's runtime folder reaches the installation's tool only where the
    // installation lets projects name engines (or names that folder itself).
    void InstallationSettings(const QByteArray& text) {
        // Opening with WriteOnly truncates the file, so a second call in the same test replaces
        // the earlier settings completely.
        WriteFile(dir.path() + "/harlo.ini", text);
        qputenv("HARLO_SETTINGS_FILE", (dir.path() + "/harlo.ini").toUtf8());
    }
};

TEST_F(ToolFixture, DovelRunsInTheWorkDirectoryWithFilesBetweenTheArguments) {
    FakeProject project(dir.path(), StubPath("record_call.sh"), QString());
    QPointer<ExternalProcess> process =
        startDovelProcess("in.dovel", "out.dovel", {"-a", "1"}, {"-z"}, "Channel synthesis",
                          log.logger, QString(), project);
    // The pointer is still set because no events have been handled since the start. The properties
    // must therefore be read before the wait below, which lets the process delete itself.
    ASSERT_FALSE(process.isNull());
    EXPECT_EQ(process->program(), StubPath("record_call.sh"));
    // An empty process environment means the child inherits the parent's, which is how RECORD_FILE
    // reaches the stub.
    EXPECT_TRUE(process->environment().isEmpty());
    // Already started; a one-shot process frees itself at its end.
    ASSERT_TRUE(test::SpinUntil([&] { return process.isNull(); }));
    EXPECT_EQ(ReadLines(record), (QStringList{"-a", "1", "in.dovel", "out.dovel", "-z"}));
    // The canonical path is compared because the temporary folder may be reached through a
    // symbolic link, which the shell's pwd can resolve.
    EXPECT_EQ(ReadLines(record + ".pwd"), QStringList{QDir(dir.path()).canonicalPath()});
    EXPECT_EQ(log.lines.first(), "INFO: ******** Channel synthesis started *************\n");

    // A folder given explicitly wins over the work directory.
    QDir(dir.path()).mkdir("given");
    process = startDovelProcess("i", "o", {}, {}, "Channel synthesis", log.logger,
                                dir.path() + "/given", project);
    ASSERT_FALSE(process.isNull());
    // The record is complete only after the second process has ended, since both runs write to the
    // same files.
    ASSERT_TRUE(test::SpinUntil([&] { return process.isNull(); }));
    EXPECT_EQ(ReadLines(record + ".pwd"), QStringList{QDir(dir.path() + "/given").canonicalPath()});
}

TEST_F(ToolFixture, DovelWithoutProgramIsRefusedAndNotLeft) {
    // With both dovel attributes absent there is no program to start, and the caller gets a null
    // pointer together with a log line.
    FakeProject project(dir.path(), QString(), QString());
    EXPECT_EQ(
        startDovelProcess("i", "o", {}, {}, "Channel synthesis", log.logger, QString(), project),
        nullptr);
    EXPECT_TRUE(log.lines.contains("ERROR: No program or command to start was specified.\n"));
}

TEST_F(ToolFixture, LinuxToolGetsScriptRuntimeFolderAndPrivateCache) {
    InstallationSettings("[engines]\nallow_project_engines=true\n");
    // The farm setting has two words. The second, /site/zvrt/runtime, becomes the first argument
    // of the script, ahead of the definition; the first word isn't used as the program here.
    FakeProject project(dir.path(), "dovel", "/site/run_dovel.sh /site/zvrt/runtime");
    const QString output = dir.path() + "/ORLA_Output/m.tab";
    WriteFile(output, "old table\n");
    // Declared before process so that it is destroyed after it. In the other order the parent
    // would try to delete a child that lives on the stack.
    QObject owner;
    ExternalProcess process(&owner);
    PrepareORLA(&process, "/defs/line.xml", output, log.logger, QString(), project);

    const QString appFolder = QCoreApplication::applicationDirPath();
    EXPECT_EQ(process.program(), appFolder + "/run_brisvel.sh");
    EXPECT_EQ(process.arguments(), (QStringList{"/site/zvrt/runtime", "/defs/line.xml"}));
    EXPECT_EQ(process.workingDirectory(), appFolder);
    const QString cache = process.environment().value("ZVRT_CACHE_ROOT");
    EXPECT_EQ(cache, dir.path() + "/cache/harlo/zvrt");
    // lstat doesn't follow links, so a symbolic link to a folder would fail the S_ISDIR check
    // below.
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(cache).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask keeps the permission bits only: full access for the owner and none for group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The rest of the system environment is handed on.
    EXPECT_EQ(process.environment().value("RECORD_FILE"), record);
    EXPECT_FALSE(QFile::exists(output)) << "the old table is removed before the run";
    EXPECT_EQ(log.lines.last(), "INFO: The output file will be created at: " + output);
}

TEST_F(ToolFixture, RuntimeArgumentOnlyFromASecondPieceAndOverrideOnlyWhenItExists) {
    // The runtime argument and the tool override are decided independently. "a b c" gives no
    // runtime argument yet still takes the existing override, while "a b" gives "b" although its
    // override doesn't exist and the standard script is used.
    struct Case {
        QString linuxDovel;
        QString toolOverride;
        QStringList arguments;
        bool overridden;
    };
    const QString tool = StubPath("record_call.sh");
    InstallationSettings("[engines]\nallow_project_engines=true\n");
    // Read as every engine setting: three words name no runtime folder, a run of blanks is one.
    const Case cases[] = {
        {"/site/run_dovel.sh", QString(), {"d.xml"}, false},
        {QString(), QString(), {"d.xml"}, false},
        {"a b c", tool, {"d.xml"}, true},
        {"a b", "/nonexistent/tool.sh", {"b", "d.xml"}, false},
        {"a \t b", QString(), {"b", "d.xml"}, false},
    };
    for (const Case& c : cases) {
        FakeProject project(dir.path(), "dovel", c.linuxDovel);
        // A new process for each case, so that arguments or a program from the previous one can't
        // remain.
        QObject owner;
        ExternalProcess process(&owner);
        PrepareORLA(&process, "d.xml", dir.path() + "/t.tab", log.logger, c.toolOverride, project);
        EXPECT_EQ(process.arguments(), c.arguments) << c.linuxDovel.toStdString();
        EXPECT_EQ(process.program(),
                  c.overridden ? tool : QCoreApplication::applicationDirPath() + "/run_brisvel.sh");
    }
}

// A runtime folder the project names, not the installation's, is refused before anything runs.
TEST_F(ToolFixture, AProjectsRuntimeFolderIsRefusedUnlessTheInstallationAllowsIt) {
    FakeProject project(dir.path(), "dovel", "/site/run_dovel.sh /evil");
    InstallationSettings("");
    QObject owner;
    ExternalProcess process(&owner);
    // The exception type alone doesn't tell which check refused, so the log text below has to name
    // the folder and the setting.
    EXPECT_THROW(
        PrepareORLA(&process, "d.xml", dir.path() + "/t.tab", log.logger, QString(), project),
        std::logic_error);
    EXPECT_TRUE(log.lines.join("").contains(
        "PrepareORLA::The runtime folder '/evil' of the project's farm DOVEL setting is not the "
        "installation's (engines/host_runtime_dir)"))
        << log.lines.join("").toStdString();
    // The refusal comes before the program is set, so a caller that swallowed the exception would
    // hold a process with nothing to start.
    EXPECT_TRUE(process.program().isEmpty());
    // The installation's own runtime folder needs no permission.
    InstallationSettings("[engines]\nhost_runtime_dir=" + dir.path().toUtf8() + "\n");
    // The project names the same folder as the installation's settings, so it passes without
    // allow_project_engines.
    FakeProject own(dir.path(), "dovel", "/site/run_dovel.sh " + dir.path());
    PrepareORLA(&process, "d.xml", dir.path() + "/t.tab", log.logger, QString(), own);
    // The argument is the canonical form of the folder, which can differ from the text in the
    // project when the path contains a link.
    EXPECT_EQ(process.arguments(),
              (QStringList{QFileInfo(dir.path()).canonicalFilePath(), "d.xml"}));
}

TEST_F(ToolFixture, PrepareRefusesNullProcessAndPlantedCache) {
    FakeProject project(dir.path(), "dovel", QString());
    // EXPECT_THROW checks just the type; catching the exception here lets the test compare its
    // text too.
    try {
        PrepareORLA(nullptr, "d.xml", "t.tab", log.logger, QString(), project);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "PrepareORLA::Null pointer process argument passed.");
    }

    // Another user's link in place of the cache folder: no launch.
    QDir().mkpath(dir.path() + "/cache/harlo");
    QDir().mkpath(dir.path() + "/planted");
    // The link points to an existing folder, so a check that followed links would accept it.
    ASSERT_TRUE(QFile::link(dir.path() + "/planted", dir.path() + "/cache/harlo/zvrt"));
    QObject owner;
    ExternalProcess process(&owner);
    try {
        PrepareORLA(&process, "d.xml", dir.path() + "/t.tab", log.logger, QString(), project);
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        // The exception carries a general text, and the actual reason is found in the log.
        EXPECT_STREQ(error.what(), "TAB file synthesis failed.");
    }
    EXPECT_TRUE(process.program().isEmpty());
    EXPECT_TRUE(log.joined().contains("ERROR: PrepareORLA::No private runtime cache folder"));
}

TEST_F(ToolFixture, AnOldTableThatCannotBeRemovedRefusesTheRun) {
    FakeProject project(dir.path(), "dovel", QString());
    // A folder in the table's place: removing it as a file fails, whoever runs the test.
    const QString output = dir.path() + "/ORLA_Output/m.tab";
    // WriteFile creates the parent folders of its path, so m.tab itself becomes a folder with a
    // file in it.
    WriteFile(output + "/inside", "x");
    QObject owner;
    ExternalProcess process(&owner);
    EXPECT_THROW(PrepareORLA(&process, "d.xml", output, log.logger, QString(), project),
                 std::logic_error);
    EXPECT_TRUE(process.program().isEmpty());
    // The attempt is logged before its outcome is known, so both this line and the error appear.
    EXPECT_TRUE(log.lines.contains("INFO: Trying to remove file " + output + "\n"));
    EXPECT_TRUE(
        log.joined().contains("ERROR: PrepareORLA::Can not remove the old table " + output));
}

TEST_F(ToolFixture, OutputTableIsNamedAfterTheModelBesideTheDefinition) {
    FakeProject project(dir.path(), "dovel", QString());
    // With two definitions in the file, the first one's modelname gives the table its name.
    WriteFile(dir.path() + "/defs/line.xml",
              "<TL><Definition modelname=\"stripline_50\"/><Definition modelname=\"x\"/></TL>");
    const QString output =
        prepareOrlaOutputFile("~/defs/line.xml", "fallback", true, log.logger, project);
    // "~" resolves to the work directory, and the table goes into an ORLA_Output folder beside the
    // definition file.
    EXPECT_EQ(output, dir.path() + "/defs/ORLA_Output/stripline_50.tab");
    EXPECT_TRUE(QFileInfo(dir.path() + "/defs/ORLA_Output").isDir());

    // A missing definition takes the fallback name.
    EXPECT_EQ(prepareOrlaOutputFile("~/gone/line.xml", "fallback", false, log.logger, project),
              dir.path() + "/gone/ORLA_Output/fallback.tab");
    // The output folder is created even though neither the definition nor its folder existed
    // before.
    EXPECT_TRUE(QFileInfo(dir.path() + "/gone/ORLA_Output").isDir());
}

TEST_F(ToolFixture, BadModelNameIsRefusedAndNothingIsDeleted) {
    FakeProject project(dir.path(), "dovel", QString());
    // What an unchecked name would make of the output path: a file outside ORLA_Output.
    const QString victim = dir.path() + "/defs/keep.tab";
    WriteFile(victim, "precious\n");
    // Both kinds of slash are refused, also on systems where a backslash is an ordinary character
    // in file names.
    const QString names[] = {"../keep", "", "..", "a/b", "a\\b"};
    for (const QString& name : names) {
        // Cleared each round so that the last line checked below belongs to this name.
        log.lines.clear();
        WriteFile(dir.path() + "/defs/line.xml",
                  QString("<TL><Definition modelname=\"%1\"/></TL>").arg(name).toUtf8());
        const QString output =
            prepareOrlaOutputFile("~/defs/line.xml", "fallback", false, log.logger, project);
        // An empty path is the sign of refusal; the fallback name isn't used, since the definition
        // file does exist.
        EXPECT_TRUE(output.isEmpty()) << name.toStdString();
        ASSERT_FALSE(log.lines.isEmpty()) << name.toStdString();
        EXPECT_EQ(log.lines.last(),
                  QString("ERROR: The model name '%1' of %2 is not a plain file name; the "
                          "transmission-line model is not made.\n")
                      .arg(name, dir.path() + "/defs/line.xml"));

        QObject owner;
        ExternalProcess process(&owner);
        // Passing the empty path on must fail as well, so a caller that ignores the refusal still
        // can't launch the tool.
        EXPECT_THROW(
            PrepareORLA(&process, "~/defs/line.xml", output, log.logger, QString(), project),
            std::logic_error);
        EXPECT_TRUE(process.program().isEmpty());
    }
    EXPECT_EQ(ReadLines(victim), QStringList{"precious"});
    // The name is checked before the folder is made, so a refused model leaves no empty
    // ORLA_Output behind.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/defs/ORLA_Output"));
    // A definition without a modelname is refused the same way, not named ".tab".
    WriteFile(dir.path() + "/defs/line.xml", "<TL/>");
    // The fallback is for a definition file that is missing, not for one that exists without a
    // model name.
    EXPECT_TRUE(
        prepareOrlaOutputFile("~/defs/line.xml", "fallback", false, log.logger, project).isEmpty());
}

}  // namespace
}  // namespace harlo
