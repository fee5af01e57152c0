/*
 * Checks how a CachedEngineLookup arrives at an engine path. Each fixture test writes project
 * files into one temporary folder and empty engine scripts into another, then passes a project
 * path to Path and compares the answer and the logged lines. A path named in the project's
 * environment element wins, otherwise the newest matching script in the engine folder is taken,
 * and only a non-empty answer is kept for later calls. The last test stands apart and reads a
 * script location from a settings file.
 */
#include "app/CachedEngineLookup.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "QStringPrinter.h"

namespace harlo {
namespace {

class CachedEngineLookupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid() && engines_.isValid() && key_.isValid()); }
    QString Project(const QString& name, const QString& kestr, bool encrypted = false) {
        const QString path = dir_.filePath(name);
        const QString text =
            QStringLiteral("<HARLO><environment veldra=\"/v/veldra\" kestr=\"%1\"/></HARLO>")
                .arg(kestr);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(SaveStringToFileMaybeEncrypted(text, path, quiet_, encrypted));
        return path;
    }
    void TouchEngine(const QString& name) {
        QFile file(engines_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CachedEngineLookup Lookup(const QString& attribute = "kestr") {
        // The folder is captured by value, so the callable holds no reference to the fixture.
        const QString folder = engines_.path();
        return CachedEngineLookup(attribute, [folder] {
            return EngineLocation{"run_tarsa*.py", folder};
        });
    }

    TestKey key_;
    QTemporaryDir dir_;
    QTemporaryDir engines_;
    QStringList lines_;
    // Takes the messages from writing projects, so lines_ holds only what the lookup logs.
    std::shared_ptr<Logger> quiet_ = std::make_shared<DevNullLogger>();
    std::shared_ptr<Logger> log_ = std::make_shared<StringListPrefixLogger>(3, &lines_);
};

TEST_F(CachedEngineLookupTest, FirstProjectAnswerSticks) {
    CachedEngineLookup lookup = Lookup();
    EXPECT_EQ(lookup.Path(Project("a.harloe", "/k/first", true), log_), "/k/first");
    EXPECT_EQ(lookup.Path(Project("b.harlo", "/k/second"), log_), "/k/first");
    // Even without a project the first answer is returned.
    EXPECT_EQ(lookup.Path(QString(), log_), "/k/first");
    EXPECT_TRUE(lines_.isEmpty());
}

TEST_F(CachedEngineLookupTest, PlainProjectIsReadToo) {
    CachedEngineLookup lookup = Lookup("veldra");
    EXPECT_EQ(lookup.Path(Project("p.harlo", ""), log_), "/v/veldra");
}

TEST_F(CachedEngineLookupTest, EmptyAttributeOrNoProjectTakesTheNewestDefault) {
    TouchEngine("run_tarsa_1_2.py");
    TouchEngine("run_tarsa_1_10.py");
    // 1_10 counts as newer than 1_2, although a plain text sort would put 1_2 last.
    const QString newest = engines_.filePath("run_tarsa_1_10.py");
    CachedEngineLookup fromProject = Lookup();
    EXPECT_EQ(fromProject.Path(Project("e.harloe", "", true), log_), newest);
    // A second lookup is needed, as the first already holds an answer.
    CachedEngineLookup ignoringProject = Lookup();
    EXPECT_EQ(ignoringProject.Path(QString(), log_), newest);
}

TEST_F(CachedEngineLookupTest, EmptyAnswerIsLookedUpAgain) {
    CachedEngineLookup lookup = Lookup();
    EXPECT_EQ(lookup.Path(QString(), log_), "");
    TouchEngine("run_tarsa.py");
    EXPECT_EQ(lookup.Path(QString(), log_), engines_.filePath("run_tarsa.py"));
}

TEST_F(CachedEngineLookupTest, UnreadableProjectIsFatalAndFallsBackToTheDefault) {
    TouchEngine("run_tarsa.py");
    const QString missing = dir_.filePath("missing.harloe");
    CachedEngineLookup lookup = Lookup();
    EXPECT_EQ(lookup.Path(missing, log_), engines_.filePath("run_tarsa.py"));
    // Despite the "Exiting..." in the message, Path returns and gives the default script.
    EXPECT_TRUE(lines_.contains("FATAL: Can't load file: '" + missing + "'. Exiting...\n"))
        << lines_.join('|').toStdString();
}

TEST(DovelLocation, LinuxFilterAndSiteFolderSetting) {
    QTemporaryDir dir;
    QFile ini(dir.filePath("harlo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[engines]\ndovel_scripts_dir=/site/dovel\n");
    // Closing flushes the buffered text, so the settings are on disk before they are read.
    ini.close();
    const QByteArray old = qgetenv("HARLO_SETTINGS_FILE");
    qputenv("HARLO_SETTINGS_FILE", ini.fileName().toLocal8Bit());
    const EngineLocation location = dovelToolLocation();
    qputenv("HARLO_SETTINGS_FILE", old);
    EXPECT_EQ(location.nameFilter, "run_dovel_*.sh");
    EXPECT_EQ(location.folder, "/site/dovel");
}

}  // namespace
}  // namespace harlo
