#include "engine_runs/ProjectUpgrade.h"
#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace harlo {
namespace {

class ProjectUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.isValid());
        qputenv("RECORD_FILE", dir_.filePath("args").toUtf8());
        input_ = dir_.filePath("old.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted("<HARLO columns=\"1\"/>", input_, log_, true));
        // Forgets whatever saving the input logged, so the tests see only lines from the upgrade.
        lines_.clear();
    }
    void TearDown() override {
        qunsetenv("RECORD_FILE");
        // Only the failure test sets this, but clearing it here keeps the exit code from reaching
        // a later test.
        qunsetenv("STUB_EXIT_CODE");
    }
    // Reads one argument per line; a missing file gives an empty list, and empty arguments would
    // be dropped.
    QStringList RecordedArguments() {
        QFile file(dir_.filePath("args"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    TestKey key_{0};
    ConverterInstall install_;
    QTemporaryDir dir_;
    QString input_;
    // Must stay declared before log_, whose initializer takes its address.
    QStringList lines_;
    std::shared_ptr<Logger> log_ = std::make_shared<StringListPrefixLogger>(5, &lines_);
};

TEST_F(ProjectUpgradeTest, CallsTheConverterWithUpgradeFlagAndGivesTheCopy) {
    const QString output = dir_.filePath("new.harloe");
    EXPECT_EQ(UpgradeProjectFile(input_, log_, output), output);
    EXPECT_EQ(RecordedArguments(), (QStringList{"-u", input_, output}));
    QDomDocument upgraded;
    // Goes in as a request to detect the format and comes back as the format found.
    int mode = kReadDetect;
    ASSERT_TRUE(ReadXmlFile(output, log_, upgraded, mode));
    EXPECT_EQ(mode, kReadEncrypted);
    EXPECT_EQ(upgraded.documentElement().attribute("upgraded"), "1");
}

TEST_F(ProjectUpgradeTest, WithoutOutputPathTheCopyGoesToATemporaryFolder) {
    const QString output = UpgradeProjectFile(input_, log_);
    ASSERT_FALSE(output.isEmpty());
    EXPECT_TRUE(output.endsWith("/old.harloe"));
    // The file name is the same as the input's, so the folder has to differ.
    EXPECT_NE(output, input_);
    EXPECT_TRUE(QFile::exists(output));
    EXPECT_TRUE(lines_.contains("DEBUG: Temporary upgraded project file: " + output + "\n"));
}

TEST_F(ProjectUpgradeTest, ConverterFailureGivesAnEmptyPathAndTheError) {
    qputenv("STUB_EXIT_CODE", "1");
    EXPECT_EQ(UpgradeProjectFile(input_, log_, dir_.filePath("new.harloe")), QString());
    ASSERT_FALSE(lines_.isEmpty());
    EXPECT_EQ(lines_.last(),
              "ERROR: Converter Error::HARLO converter failed to upgrade file " + input_ + ".");
}

}  // namespace
}  // namespace harlo
