/*
 * Loads projects of the older document format through the open configuration, which hands them to
 * a converter and then reads the converted file. A stub converter records the two paths it was
 * given, so the tests can tell whether it ran and on what. They cover the normal conversion, an
 * existing target with and without consent, and a converter that fails.
 */
#include "engine_runs/ProjectLoadConverter.h"
#include "framework/HarloProjectXml.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/FileFixtures.h"

#include <QFile>

namespace harlo {
namespace {

// The VELDRA root element marks the older format; after conversion the root is HARLO.
const QString kLegacy = QStringLiteral(
    "<VELDRA columns=\"1\"><topology><component name=\"TX\" type=\"TX\"/>"
    "<component name=\"RX\" type=\"RX\"/></topology></VELDRA>");

class LegacyProjectLoadTest : public testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        ASSERT_TRUE(install_.isValid());
        qputenv("RECORD_FILE", PathOf("args").toUtf8());
        // The work directory is the current folder at creation, until a project path is set.
        ASSERT_TRUE(QDir::setCurrent(work_.path()));
        // The configuration must be created anew after the folder change above, because an
        // instance made earlier would keep another work directory.
        Configuration::ResetInstance();
        config_ = Configuration::instance();
        config_->setLogger(log_);
        UseConverterForProjectLoads();
    }
    void TearDown() override {
        qunsetenv("RECORD_FILE");
        ConfigurationTest::TearDown();
    }

    ConverterInstall install_;
    QTemporaryDir work_;
};

TEST_F(LegacyProjectLoadTest, LegacyDocumentIsConvertedIntoTheWorkFolderAndLoaded) {
    // The name has two dots on purpose: the target is cut at the first one, so a.b.xmle gives
    // a.harloe.
    const QString legacy = WriteProject("a.b.xmle", kLegacy);
    ASSERT_TRUE(config_->ReadInputFile(legacy));
    const QString target = work_.path() + "/a.harloe";
    EXPECT_TRUE(QFile::exists(target));
    // The converter gets exactly two arguments, the source path and then the target path.
    EXPECT_EQ(FileBytes(PathOf("args")), (legacy + "\n" + target + "\n").toUtf8());
    EXPECT_EQ(config_->document()->documentElement().tagName(), "HARLO");
    ASSERT_NE(config_->project(), nullptr);
    EXPECT_TRUE(lines_.filter("ERROR").isEmpty()) << lines_.join("").toStdString();
}

TEST_F(LegacyProjectLoadTest, ExistingProjectIsNotOverwrittenWithoutConsent) {
    const QString target = work_.path() + "/a.harloe";
    // The content is no valid project, so any write to the file shows up as a changed byte string.
    ASSERT_TRUE(WriteBytes(target, "precious"));
    const QString legacy = WriteProject("a.xmle", kLegacy);
    EXPECT_FALSE(config_->ReadInputFile(legacy));
    EXPECT_EQ(FileBytes(target), "precious");
    EXPECT_FALSE(QFile::exists(PathOf("args")));  // the converter never ran
    EXPECT_EQ(lines_.last(), "ERROR: The project '" + target +
                                 "' exists already and is not overwritten by the conversion of '" +
                                 legacy + "'.\n");
    QStringList asked;
    // With no question installed the load refuses. Once one answers true, the same load goes
    // ahead, and the question has been put exactly once, with the target path.
    config_->SetOverwriteQuestion([&asked](const QString& path) {
        asked << path;
        return true;
    });
    EXPECT_TRUE(config_->ReadInputFile(legacy));
    EXPECT_EQ(asked, QStringList{target});
    EXPECT_NE(FileBytes(target), "precious");
}

TEST_F(LegacyProjectLoadTest, ConverterFailureIsReported) {
    // The stub ends with this code, which makes the load fail. The variable is removed right after
    // the load so that later tests convert normally.
    qputenv("STUB_EXIT_CODE", "1");
    const QString legacy = WriteProject("c.xmle", kLegacy);
    EXPECT_FALSE(config_->ReadInputFile(legacy));
    qunsetenv("STUB_EXIT_CODE");
    EXPECT_EQ(lines_.last(), "ERROR: Failed to convert the file '" + legacy + "'.\n");
}

}  // namespace
}  // namespace harlo
