#include "framework/ProgramTrust.h"
#include "framework/tests/support/FileFixtures.h"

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
        ASSERT_TRUE(QFile::link(dir_.filePath("project/tools/run_dovel_x.sh"),
                                dir_.filePath("site/out.sh")));
    }
    void TearDown() override { qputenv("HARLO_SETTINGS_FILE", previous_); }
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

    UseSettings("[engines]\nveldra_scripts_dir=" + dir_.filePath("site").toUtf8() + "\n");
    EXPECT_FALSE(IsInstallationProgram(dir_.filePath("site/out.sh")));
    EXPECT_FALSE(IsInstallationProgram(dir_.filePath("project/tools/run_dovel_x.sh")));
    // A relative site folder would be the current folder's.
    const QString current = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    UseSettings("[engines]\nveldra_scripts_dir=site\n");
    EXPECT_FALSE(IsInstallationProgram(dir_.filePath("site/run_tarsa.py")));
    QDir::setCurrent(current);
}

TEST_F(ProgramTrustTest, AProjectsProgramRunsWhenAllowedOrConfirmed) {
    const QString foreign = dir_.filePath("project/tools/run_dovel_x.sh");
    UseSettings("");
    EXPECT_FALSE(ProgramRunsWithoutAsking(foreign));
    UseSettings("[engines]\nallow_project_engines=true\n");
    EXPECT_TRUE(ProgramRunsWithoutAsking(foreign));
    UseSettings("[engines]\nallow_project_engines=false\n");
    EXPECT_FALSE(ProgramRunsWithoutAsking(foreign));
    RememberConfirmedProgram(dir_.filePath("project/tools/../tools/run_dovel_x.sh"));
    EXPECT_TRUE(ProgramRunsWithoutAsking(foreign));
}

TEST(EngineSetting, ALauncherAloneOrWithItsRuntimeFolder) {
    QTemporaryDir dir;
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
        {dir.filePath("run tarsa.py"), true, dir.filePath("run tarsa.py"), ""},
        {"/opt/a /opt/b /opt/c", false, "", ""},
        {"   ", false, "", ""},
    };
    for (const auto& row : cases) {
        const EngineSetting parsed = ParseEngineSetting(row.setting);
        EXPECT_EQ(parsed.valid, row.valid) << row.setting.toStdString();
        EXPECT_EQ(parsed.program, row.program) << row.setting.toStdString();
        EXPECT_EQ(parsed.runtimeFolder, row.runtime) << row.setting.toStdString();
    }
}

}  // namespace
}  // namespace harlo
