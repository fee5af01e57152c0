#include "app/VeldraBatch.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "QStringPrinter.h"
#include "SharedEngine.h"

namespace harlo {
namespace {

TEST(VeldraBatch, RangeOptions) {
    // Equal ends pass, while zero, reversed, partial or trailing input fails. The zeros in failing
    // rows are fillers, since the numbers are compared only when parsing succeeds.
    const std::tuple<QString, bool, int, int> cases[] = {
        {"1:5", true, 1, 5},    {"3:3", true, 3, 3}, {"2:1", false, 0, 0}, {"0:3", false, 0, 0},
        {"x1:2y", false, 0, 0}, {"1:", false, 0, 0}, {"", false, 0, 0},    {"1:2:3", false, 0, 0},
    };
    for (const auto& [value, ok, start, end] : cases) {
        int first = 0;
        int last = 0;
        // Each capture must be closed by GetCapturedStderr before the next pass, as gtest allows
        // one stderr capture at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(parseRangeOption("splits", value, first, last), ok) << value.toStdString();
        const std::string err = testing::internal::GetCapturedStderr();
        if (ok) {
            EXPECT_EQ(first, start);
            EXPECT_EQ(last, end);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err, "ERROR: Incorrect parameter 'splits' format:'" + value.toStdString() +
                               "'. Should be 'start:end' 2 non zero positive numbers.\n\n");
        }
    }
}

TEST(VeldraBatch, EngineInputNames) {
    // The folder stays, the base name ends at its first dot (p.v2 gives p), and .harlo becomes
    // .xml while .harloe becomes .xmle. Lowercase "__harlo" turns into "veldra", but uppercase
    // HARLO is kept.
    const std::pair<QString, QString> cases[] = {
        {"/w/my__harlo_test.harloe", "/w/veldraxml_myveldra_test.xmle"},
        {"/w/p.harlo", "/w/veldraxml_p.xml"},
        {"/w/p.v2.harloe", "/w/veldraxml_p.xmle"},
        {"/w/HARLO_x.harloe", "/w/veldraxml_HARLO_x.xmle"},
    };
    for (const auto& c : cases) EXPECT_EQ(VeldraEngineInputName(c.first), c.second);
}

class ConvertAndRunVeldra : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid() && dir_.isValid());
        // The engine's path is shared between tests, so a leftover record would look like a run of
        // this one.
        QFile::remove(SharedEngine() + ".args");
        request_.projectFile = dir_.filePath("my__harlo_test.harloe");
        request_.columnRange = "1:2";
        request_.splitRange = "2:3";
        request_.useDefaultEngines = false;
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(
            QStringLiteral("<HARLO><environment veldra=\"%1\"/></HARLO>").arg(SharedEngine()),
            request_.projectFile, quiet_, true));
        // The stand-in engine is named by the project, not installed.
        QSettings(dir_.filePath("harlo.ini"), QSettings::IniFormat)
            .setValue("engines/allow_project_engines", true);
        // The temporary QSettings is destroyed at the end of its statement, which writes the ini
        // file before the variable points to it.
        qputenv("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini").toUtf8());
    }
    // The environment belongs to the whole process, so a forced exit code left here would reach
    // later tests.
    void TearDown() override {
        qunsetenv("ENGINE_EXIT");
        qunsetenv("STUB_EXIT_CODE");
        qunsetenv("HARLO_SETTINGS_FILE");
    }
    // The marker for a missing record differs from the empty list that a run without arguments
    // would give.
    QStringList EngineArguments() {
        QFile file(SharedEngine() + ".args");
        if (!file.open(QIODevice::ReadOnly)) return {"<engine not run>"};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    BatchRunRequest request_;
    std::shared_ptr<Logger> quiet_ = std::make_shared<DevNullLogger>();
};

TEST_F(ConvertAndRunVeldra, ConvertsThenRunsTheEngineOverTheRanges) {
    qputenv("ENGINE_EXIT", "7");
    EXPECT_EQ(convertAndRunVeldra(request_), 7);
    // The run's own input, beside the user's file of the plain name, never over it.
    const QStringList arguments = EngineArguments();
    ASSERT_EQ(arguments.size(), 3);
    const QString input = arguments[0];
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(dir_.path()) +
                                   "/veldraxml_myveldra_test_run_\\w{6}\\.xmle$")
                    .match(input)
                    .hasMatch())
        << input.toStdString();
    // Columns come before splits; the two ranges differ so that a swap would show.
    EXPECT_EQ(arguments.mid(1), (QStringList{"1:2", "2:3"}));
    QDomDocument document;
    int mode = kReadEncrypted;
    EXPECT_TRUE(ReadEncryptedXmlFile(input, quiet_, document, mode));
}

TEST_F(ConvertAndRunVeldra, FailedConversionStopsBeforeTheEngine) {
    // The converter's own code 3 must come back as the result.
    qputenv("STUB_EXIT_CODE", "3");
    testing::internal::CaptureStderr();
    EXPECT_EQ(convertAndRunVeldra(request_), 3);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "FATAL: Converting harlo file to veldra xml failed. Exiting...\n"),
              std::string::npos);
    EXPECT_EQ(EngineArguments(), QStringList{"<engine not run>"});
}

TEST_F(ConvertAndRunVeldra, MissingProjectIsRefused) {
    request_.projectFile = dir_.filePath("none.harloe");
    testing::internal::CaptureStderr();
    EXPECT_EQ(convertAndRunVeldra(request_), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FATAL: Can't access harlo project file: '" +
                                                          request_.projectFile.toStdString() +
                                                          "'. Exiting...\n\n");
}

}  // namespace
}  // namespace harlo
