/*
 * Checks which programs and runtime folders may start without a question, how an engine setting
 * splits into launcher and runtime folder, and which file finally starts. The fixture builds a
 * site folder that settings can name as the installation's and a project folder outside it, with
 * links crossing between them. UseSettings swaps the ini file between checks, so one path can be
 * judged under several settings. The parsing tests use plain temporary folders and no settings.
 * The settings variable, PATH and the current folder are process-wide, so tests that change them
 * put them back at the end.
 */
#include "framework/ProgramTrust.h"
#include "framework/tests/support/FileFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace harlo {
namespace {

class ProgramTrustTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previous_ = qgetenv("HARLO_SETTINGS_FILE");
        for (const char* folder : {"site", "project/tools"})
            ASSERT_TRUE(QDir(dir_.path()).mkpath(folder));
        for (const char* file : {"site/run_tarsa.py", "site/tovan", "project/tools/run_dovel_x.sh"})
            ASSERT_TRUE(WriteBytes(dir_.filePath(file), "#!/bin/sh\n"));
        // A link into the site folder is the site's file; a link out of it is not.
        ASSERT_TRUE(
            QFile::link(dir_.filePath("site/run_tarsa.py"), dir_.filePath("project/alias.py")));
        // This link lies inside the site folder but leads to a project file, so a check of the
        // path's text alone would wrongly accept it.
        ASSERT_TRUE(QFile::link(dir_.filePath("project/tools/run_dovel_x.sh"),
                                dir_.filePath("site/out.sh")));
    }
    void TearDown() override { qputenv("HARLO_SETTINGS_FILE", previous_); }
    // Replaces the whole ini file, so keys from an earlier call are gone. The path stays the same,
    // and tests expect the next check to follow the new text, so an answer cached from the old
    // text would fail them.
    void UseSettings(const QByteArray& text) {
        ASSERT_TRUE(WriteBytes(dir_.filePath("harlo.ini"), text));
        qputenv("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini").toLocal8Bit());
    }
    QTemporaryDir dir_;
    QByteArray previous_;
};

TEST_F(ProgramTrustTest, OnlyTheInstallationsFoldersAndToolsAreItsOwn) {
    UseSettings("[engines]\nveldra_scripts_dir=" + dir_.filePath("site").toUtf8() +
                "\n[channel_builder]\ntline_tool=" +
                dir_.filePath("project/tools/run_dovel_x.sh").toUtf8() + "\n");
    // Names a file that is accepted by its absolute path, so the refusal in the table comes from
    // the relative spelling alone.
    const QString relative = QDir::current().relativeFilePath(dir_.filePath("site/run_tarsa.py"));
    const struct {
        QString program;
        bool installed;
    } cases[] = {
        {dir_.filePath("site/run_tarsa.py"), true},
        {dir_.filePath("site/../site/tovan"), true},
        {dir_.filePath("project/alias.py"), true},
        {dir_.filePath("site/out.sh"), true},  // the tool setting names its target
        {dir_.filePath("project/tools/run_dovel_x.sh"), true},
        {dir_.filePath("site/missing.py"), false},
        {dir_.filePath("site"), false},
        {relative, false},
        {QString(), false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(IsInstallationProgram(row.program), row.installed) << row.program.toStdString();

    // Without tline_tool the project script loses its permission, and site/out.sh loses it too,
    // because the link is judged by its target.
    UseSettings("[engines]\nveldra_scripts_dir=" + dir_.filePath("site").toUtf8() + "\n");
    EXPECT_FALSE(IsInstallationProgram(dir_.filePath("site/out.sh")));
    EXPECT_FALSE(IsInstallationProgram(dir_.filePath("project/tools/run_dovel_x.sh")));
    // A relative site folder would be the current folder's.
    const QString current = QDir::currentPath();
    // From here the relative setting "site" would resolve to the real site folder, so the refusal
    // below shows that relative folders in settings are ignored.
    QDir::setCurrent(dir_.path());
    UseSettings("[engines]\nveldra_scripts_dir=site\n");
    EXPECT_FALSE(IsInstallationProgram(dir_.filePath("site/run_tarsa.py")));
    QDir::setCurrent(current);
}

TEST_F(ProgramTrustTest, AProjectsProgramRunsWhenAllowedOrConfirmed) {
    const QString foreign = dir_.filePath("project/tools/run_dovel_x.sh");
    UseSettings("");
    // The script lies outside the installation and the empty settings permit nothing, so the
    // answer starts as no.
    EXPECT_FALSE(ProgramRunsWithoutAsking(foreign));
    UseSettings("[engines]\nallow_project_engines=true\n");
    EXPECT_TRUE(ProgramRunsWithoutAsking(foreign));
    UseSettings("[engines]\nallow_project_engines=false\n");
    EXPECT_FALSE(ProgramRunsWithoutAsking(foreign));
    // Project programs are still disallowed by the settings, so the confirmation alone turns the
    // answer to yes. It is given with a ".." in the path and must match the plain spelling.
    RememberConfirmedProgram(dir_.filePath("project/tools/../tools/run_dovel_x.sh"));
    EXPECT_TRUE(ProgramRunsWithoutAsking(foreign));
}

TEST(EngineSetting, ALauncherAloneOrWithItsRuntimeFolder) {
    QTemporaryDir dir;
    // The blank in this name tests the order of reading: a setting that names an existing file as
    // a whole is one program, and only otherwise is it split. With " /opt/zvrt" added the whole
    // names no file, and splitting gives three words, which is invalid.
    ASSERT_TRUE(WriteBytes(dir.filePath("run tarsa.py"), "#!/bin/sh\n"));
    const struct {
        QString setting;
        bool valid;
        QString program;
        QString runtime;
    } cases[] = {
        {"/opt/run_tarsa.py", true, "/opt/run_tarsa.py", ""},
        {"/opt/run_dovel_1.sh /opt/zvrt", true, "/opt/run_dovel_1.sh", "/opt/zvrt"},
        // What Set Default writes for DOVEL: a blank on either side of the runtime folder.
        {"/opt/run_dovel_1.sh /opt/zvrt ", true, "/opt/run_dovel_1.sh", "/opt/zvrt"},
        {" /opt/a  /opt/zvrt", true, "/opt/a", "/opt/zvrt"},
        // One reading in window and batch alike: any run of blanks and tabs separates.
        {"/opt/a\t/opt/zvrt", true, "/opt/a", "/opt/zvrt"},
        {"/opt/a \t  /opt/zvrt\t", true, "/opt/a", "/opt/zvrt"},
        {"run_tarsa.py", true, "run_tarsa.py", ""},
        {dir.filePath("run tarsa.py"), true, dir.filePath("run tarsa.py"), ""},
        {dir.filePath("run tarsa.py") + " /opt/zvrt", false, "", ""},
        {"/opt/a /opt/b /opt/c", false, "", ""},
        {"/opt/a  /opt/b\t/opt/c", false, "", ""},
        {"   ", false, "", ""},
        {"", false, "", ""},
    };
    // An invalid setting must also leave program and runtimeFolder empty, so no half-read launcher
    // is left in the result.
    for (const auto& row : cases) {
        const EngineSetting parsed = ParseEngineSetting(row.setting);
        EXPECT_EQ(parsed.valid, row.valid) << row.setting.toStdString();
        EXPECT_EQ(parsed.program, row.program) << row.setting.toStdString();
        EXPECT_EQ(parsed.runtimeFolder, row.runtime) << row.setting.toStdString();
    }
}

TEST(EngineSetting, ARelativeFileIsLookedForInTheProjectFolderOnly) {
    // The current folder holds a file of that name too; it is never asked.
    QTemporaryDir project;
    QTemporaryDir current;
    ASSERT_TRUE(WriteBytes(project.filePath("run tarsa.py"), "#!/bin/sh\n"));
    // This file exists only in the current folder. "my engine" must therefore split into "my" and
    // "engine", with or without a project folder passed in.
    ASSERT_TRUE(WriteBytes(current.filePath("my engine"), "#!/bin/sh\n"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    const struct {
        QString setting;
        QString folder;
        QString program;
        QString runtime;
    } cases[] = {
        {"run tarsa.py", project.path(), "run tarsa.py", ""},
        {"run tarsa.py", "", "run", "tarsa.py"},
        {"my engine", project.path(), "my", "engine"},
        {"my engine", "", "my", "engine"},
    };
    for (const auto& row : cases) {
        // The folder argument decides the reading: "run tarsa.py" is one program when the project
        // folder is given, but program "run" with runtime "tarsa.py" when it is empty.
        const EngineSetting parsed = ParseEngineSetting(row.setting, row.folder);
        EXPECT_TRUE(parsed.valid) << row.setting.toStdString();
        EXPECT_EQ(parsed.program, row.program) << row.setting.toStdString();
        EXPECT_EQ(parsed.runtimeFolder, row.runtime) << row.setting.toStdString();
    }
    QDir::setCurrent(previous);
}

// Beside itself the workbench would be the installation's: it is never, through a link neither.
TEST_F(ProgramTrustTest, TheWorkbenchItselfIsNoProgramOfTheInstallations) {
    const QString self = QCoreApplication::applicationFilePath();
    ASSERT_TRUE(QFile::link(self, dir_.filePath("project/engine.py")));
    // The second path is a link to the running executable, so comparing path text would miss it.
    for (const QString& program : {self, dir_.filePath("project/engine.py")}) {
        EXPECT_TRUE(IsThisProgram(program)) << program.toStdString();
        EXPECT_FALSE(IsInstallationProgram(program)) << program.toStdString();
    }
    EXPECT_FALSE(IsThisProgram(dir_.filePath("site/run_tarsa.py")));
}

// What starts is the file a check sees: links are resolved, a bare name is taken from the
// absolute folders of PATH only, a relative path from the working folder.
TEST_F(ProgramTrustTest, TheProgramToStartIsTheCanonicalFile) {
    const QString site = QFileInfo(dir_.filePath("site/run_tarsa.py")).canonicalFilePath();
    // A PATH search on Unix accepts only files with execute permission, so the script is given it
    // explicitly.
    ASSERT_TRUE(QFile::setPermissions(dir_.filePath("site/run_tarsa.py"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::link(dir_.filePath("site"), dir_.filePath("linked_site")));
    const QByteArray path = qgetenv("PATH");
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.filePath("site")));
    // The relative entries come first, so the search must pass over "." and "site" to reach the
    // absolute linked folder. The original PATH stays at the end.
    qputenv("PATH", ".:site:" + dir_.filePath("linked_site").toLocal8Bit() + ":" + path);
    const struct {
        QString program;
        QString working;
        QString started;
    } cases[] = {
        {dir_.filePath("project/alias.py"), "", site},
        {dir_.filePath("linked_site/run_tarsa.py"), "", site},
        {dir_.filePath("site/../site/run_tarsa.py"), "", site},
        {"run_tarsa.py", "", site},  // found in the linked folder of PATH, not in "." or "site"
        {"alias.py", dir_.filePath("project"), "alias.py"},  // not on PATH: as given
        {"./alias.py", dir_.filePath("project"), site},
        {dir_.filePath("site/missing.py"), "", dir_.filePath("site/missing.py")},
        {"", "", ""},
    };
    // "alias.py" comes back unchanged although the working folder holds such a file, since a bare
    // name is looked up in PATH only. "./alias.py" is a relative path, so it resolves in the
    // working folder and through the link to the site's script.
    for (const auto& row : cases)
        EXPECT_EQ(ProgramToStart(row.program, row.working), row.started)
            << row.program.toStdString();
    // Only relative PATH folders hold it: a bare name is not started from the current folder.
    qputenv("PATH", ".:site:" + path);
    // The current folder is still the site folder, so "." does hold the script; getting the bare
    // name back shows that entry was skipped.
    EXPECT_EQ(ProgramToStart("run_tarsa.py"), "run_tarsa.py");
    qputenv("PATH", path);
    QDir::setCurrent(current);
}

// The runtime folder a setting hands its launcher: the installation's (through links too),
// allowed by the installation, or confirmed; no folder needs nothing.
TEST_F(ProgramTrustTest, ARuntimeFolderFollowsTheLaunchersRule) {
    for (const char* folder : {"runtime", "project/evil"})
        ASSERT_TRUE(QDir(dir_.path()).mkpath(folder));
    // A project path leading to the installation's runtime folder; it is accepted because the
    // link's target counts.
    ASSERT_TRUE(QFile::link(dir_.filePath("runtime"), dir_.filePath("project/rt")));
    const QString installed = dir_.filePath("runtime");
    UseSettings("[engines]\nhost_runtime_dir=" + installed.toUtf8() + "\n");
    const struct {
        QString folder;
        bool runs;
    } cases[] = {
        {QString(), true},
        {installed, true},
        {dir_.filePath("project/rt"), true},
        {dir_.filePath("runtime/../runtime"), true},
        {dir_.filePath("project/evil"), false},
        {"runtime", false},  // relative: the current folder's
        {dir_.filePath("missing"), false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(RuntimeFolderRunsWithoutAsking(row.folder), row.runs) << row.folder.toStdString();
    // Pairs an installed launcher with a project runtime folder, so the two parts get different
    // answers.
    const EngineSetting launcher{dir_.filePath("site/run_tarsa.py"), dir_.filePath("project/evil"),
                                 true};
    UseSettings("[engines]\nveldra_scripts_dir=" + dir_.filePath("site").toUtf8() + "\n");
    EXPECT_TRUE(ProgramRunsWithoutAsking(launcher.program));
    // The launcher passes on its own, but the engine needs both parts to pass, and the runtime
    // folder does not.
    EXPECT_FALSE(EngineRunsWithoutAsking(launcher));
    UseSettings("[engines]\nallow_project_engines=true\n");
    EXPECT_TRUE(RuntimeFolderRunsWithoutAsking(dir_.filePath("project/evil")));
    // Drops allow_project_engines again, so the yes below has to come from the confirmation.
    UseSettings("[engines]\nveldra_scripts_dir=" + dir_.filePath("site").toUtf8() + "\n");
    // The folder is confirmed under a longer spelling, and the later check with the plain one must
    // still match.
    RememberConfirmedEngine({launcher.program, dir_.filePath("project/../project/evil"), true});
    EXPECT_TRUE(EngineRunsWithoutAsking(launcher));
    // Started as checked: both words canonical.
    const EngineSetting started =
        CanonicalEngine({dir_.filePath("project/alias.py"), dir_.filePath("project/rt"), true});
    EXPECT_EQ(started.program, QFileInfo(dir_.filePath("site/run_tarsa.py")).canonicalFilePath());
    EXPECT_EQ(started.runtimeFolder, QFileInfo(installed).canonicalFilePath());
}

}  // namespace
}  // namespace harlo
