/*
 * Checks that findNewestEngine picks a file by folding the numbers in its name, and that
 * tarsaToolLocation takes its filter and folder from the settings. The fixture tests put empty
 * files in a temporary folder, so only names and file kind can decide, and compare the returned
 * path. The last test points HARLO_SETTINGS_FILE at an ini file and passes the resulting location
 * on to the lookup.
 */
#include "app/EngineLookup.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "QStringPrinter.h"

namespace {

class EngineLookupTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    void Touch(const QString& name) {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString Newest(const QString& filter = "tarsa*") {
        return findNewestEngine({filter, folder_.path()});
    }

    QTemporaryDir folder_;
};

TEST_F(EngineLookupTest, PicksTheNameWithTheGreatestFoldedNumber) {
    struct Case {
        QStringList files;
        QString expected;
    };
    const Case cases[] = {
        // 1*10+2 = 12 against 1*10+10 = 20.
        {{"tarsa_1_2.exe", "tarsa_1_10.exe"}, "tarsa_1_10.exe"},
        // 2*10+1*10+5 ... a longer version folds larger: 2,1,5 -> 215 against 3,0 -> 30.
        {{"tarsa_2.1.5.exe", "tarsa_3.0.exe"}, "tarsa_2.1.5.exe"},
        // Non-numeric parts are skipped: "v2" is not a number, so 7 against 1*10+1 = 11.
        {{"tarsa_v2_7.exe", "tarsa_1_1.exe"}, "tarsa_1_1.exe"},
        // A date-sized part does not overflow the fold.
        {{"tarsa_20200416_99999999999999999999.exe", "tarsa_1.exe"},
         "tarsa_20200416_99999999999999999999.exe"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so that a file of an earlier case cannot win a later one.
        QTemporaryDir folder;
        for (const QString& name : c.files) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(findNewestEngine({"tarsa*", folder.path()}), folder.filePath(c.expected))
            << c.files.join(", ").toStdString();
    }
}

TEST_F(EngineLookupTest, TieGoesToTheFirstListedName) {
    // tarsa_2_0 and tarsa_1_10 both fold to 20; the listing order decides.
    Touch("tarsa_2_0.exe");
    Touch("tarsa_1_10.exe");
    // Unsorted order depends on the file system, so the expected name is read from the folder
    // instead of being fixed.
    const QStringList listed =
        QDir(folder_.path()).entryList({"tarsa*"}, QDir::Files, QDir::Unsorted);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(Newest(), folder_.filePath(listed.first()));
}

TEST_F(EngineLookupTest, NoneOneAndMissingFolder) {
    Touch("other.exe");
    EXPECT_EQ(Newest(), "");

    // A name without any number is still found when it is the only match.
    Touch("tarsa.exe");
    EXPECT_EQ(Newest(), QDir(folder_.path()).absoluteFilePath("tarsa.exe"));

    EXPECT_EQ(findNewestEngine({"tarsa*", folder_.filePath("missing")}), "");
}

TEST_F(EngineLookupTest, FoldersDoNotCountAsEngines) {
    // As a version 9_9 folds to 99 against 10 for the file, so the folder would win if it were
    // listed.
    ASSERT_TRUE(QDir(folder_.path()).mkdir("tarsa_9_9"));
    Touch("tarsa_1_0.exe");
    EXPECT_EQ(Newest(), folder_.filePath("tarsa_1_0.exe"));
}

TEST(TarsaToolLocation, LinuxUsesTheRunScriptInTheSiteFolderSetting) {
    QTemporaryDir settingsDir;
    const QString ini = settingsDir.filePath("harlo.ini");
    {
        // The block ends the QSettings object, whose destructor writes the value to disk before
        // tarsaToolLocation reads it.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue("engines/veldra_scripts_dir", "/site/veldra");
    }
    const QByteArray old = qgetenv("HARLO_SETTINGS_FILE");
    qputenv("HARLO_SETTINGS_FILE", ini.toLocal8Bit());
    const EngineLocation location = tarsaToolLocation();
    // No none.ini is ever created, so this lookup sees no setting.
    qputenv("HARLO_SETTINGS_FILE", settingsDir.filePath("none.ini").toLocal8Bit());
    const EngineLocation unset = tarsaToolLocation();
    qputenv("HARLO_SETTINGS_FILE", old);

    EXPECT_EQ(location.nameFilter, "run_tarsa.py");
    EXPECT_EQ(location.folder, "/site/veldra");
    // Without the setting nothing is found, not even a run_tarsa.py in the current folder.
    EXPECT_EQ(unset.folder, "");
    EXPECT_EQ(findNewestEngine(unset), "");
}

}  // namespace
