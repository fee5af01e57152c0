/*
 * Checks how the engine entries of the open project are compared with, and filled from, the
 * programs found in the site folders. Each test starts with a temporary site, a settings file
 * named by HARLO_SETTINGS_FILE and a document whose entries are empty. Tests then create program
 * files, call the functions and read the entries back from the shared Configuration.
 */
#include "app/DefaultEnvironment.h"
#include "framework/Configuration.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// An installation whose site folders are temporary, and an open project document.
class DefaultEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration::ResetInstance();
        oldSettings_ = qgetenv("HARLO_SETTINGS_FILE");
        QSettings settings(site_.filePath("harlo.ini"), QSettings::IniFormat);
        settings.setValue("engines/veldra_scripts_dir", site_.filePath("veldra"));
        settings.setValue("engines/dovel_scripts_dir", site_.filePath("dovel"));
        settings.setValue("engines/host_runtime_dir", "/opt/host/runtime");
        // Puts the values on disk before the variable points other readers at the file.
        settings.sync();
        qputenv("HARLO_SETTINGS_FILE", site_.filePath("harlo.ini").toLocal8Bit());
        QDir(site_.path()).mkdir("veldra");
        QDir(site_.path()).mkdir("dovel");
        Configuration::instance()->document()->setContent(
            QStringLiteral("<HARLO><environment veldra=\"\" dovel=\"\" kestr=\"\"/></HARLO>"));
    }
    void TearDown() override {
        qputenv("HARLO_SETTINGS_FILE", oldSettings_);
        Configuration::ResetInstance();
    }
    QString Touch(const QString& relative) {
        QFile file(site_.filePath(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The canonical path resolves links and is empty for a file that does not exist, so it is
        // taken after open() has created the file.
        return QFileInfo(file.fileName()).canonicalFilePath();
    }
    QString Entry(const QString& name) {
        return Configuration::instance()->environmentAttribute(name);
    }

    QTemporaryDir site_;
    QByteArray oldSettings_;
};

TEST_F(DefaultEnvironmentTest, EmptyEntriesAreDefaultWhenNoProgramExists) {
    EXPECT_TRUE(isDefaultEnvironment());
    Configuration::instance()
        ->document()
        ->documentElement()
        .firstChildElement("environment")
        .setAttribute("veldra", "/no/such/program");
    EXPECT_TRUE(isDefaultEnvironment()) << "a missing file is as empty as a missing default";
}

TEST_F(DefaultEnvironmentTest, WritesDefaultsAndDovelCarriesRuntimeFolder) {
    const QString tarsa = Touch("veldra/run_tarsa.py");
    const QString dovel = Touch("dovel/run_dovel_2.sh");
    // A default program now exists while the entries are still empty, so the two differ.
    EXPECT_FALSE(isDefaultEnvironment());
    QSignalSpy changed(Configuration::instance(), &Configuration::EnvironmentChanged);
    setDefaultEnvironment();
    EXPECT_EQ(Entry("veldra"), tarsa);
    EXPECT_EQ(Entry("kestr"), tarsa);
    EXPECT_EQ(Entry("dovel"), dovel + " /opt/host/runtime ");
    // One signal per changed entry: veldra, kestr and dovel. The count staying at 3 after the
    // second call shows that equal values are skipped.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(isDefaultEnginePath("veldra", tarsaToolLocation()));
    // The runtime folder after the program does not make the entry differ.
    EXPECT_TRUE(isDefaultEnginePath("dovel", dovelEngineLocation()));
    EXPECT_TRUE(isDefaultEnvironment());
    setDefaultEnvironment();
    EXPECT_EQ(changed.count(), 3) << "unchanged values are not written again";
}

TEST_F(DefaultEnvironmentTest, OnlyTheProgramWordOfAnEntryCounts) {
    const QString dovel = Touch("dovel/run_dovel_2.sh");
    auto environment =
        Configuration::instance()->document()->documentElement().firstChildElement("environment");
    environment.setAttribute("dovel", dovel + " /other/runtime ");
    EXPECT_TRUE(isDefaultEnginePath("dovel", dovelEngineLocation()));
    // The runtime folder is now the configured one but the program is another, and that alone
    // makes the entry differ.
    environment.setAttribute("dovel", site_.filePath("dovel/other.sh") + " /opt/host/runtime ");
    EXPECT_FALSE(isDefaultEnginePath("dovel", dovelEngineLocation()));
}

TEST_F(DefaultEnvironmentTest, DovelLocationComesFromSiteSetting) {
    const EngineLocation location = dovelEngineLocation();
    // The wildcard stands for the varying part, so run_dovel_2.sh from the tests above matches.
    EXPECT_EQ(location.nameFilter, "run_dovel_*.sh");
    EXPECT_EQ(location.folder, site_.filePath("dovel"));
}

}  // namespace
