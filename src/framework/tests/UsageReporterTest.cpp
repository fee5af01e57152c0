/*
 * Checks the arguments built for a usage report, their delivery to an external program, the bucket
 * text for run counts and the version strings. The fixture tests write a settings file into a
 * temporary folder and name it in HARLO_SETTINGS_FILE, so UseReportProgram comes before the
 * reporting calls. Delivery is checked by reading back what a stub shell script wrote to a record
 * file.
 */
#include "framework/UsageReporter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace harlo {
namespace {

// Writes an installation settings file naming the report program and points the suite at it.
struct ReportFixture : ::testing::Test {
    QTemporaryDir dir;
    QString record = dir.path() + "/report.txt";

    void UseReportProgram(const QString& program) {
        const QString ini = dir.path() + "/harlo.ini";
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[usage]\nreport_program=" + program + "\ntool_name=HARLO\n").toUtf8());
        file.close();
        qputenv("HARLO_SETTINGS_FILE", ini.toUtf8());
    }
    QString WriteStub() {
        const QString stub = dir.path() + "/osprey.sh";
        QFile file(stub);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Appends one argument per line, so several reports pile up in one file in call order.
        file.write(("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + record + "'; done\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return stub;
    }
    QStringList Recorded() {
        QFile file(record);
        // No record file means the stub never ran, which reads as an empty list.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void TearDown() override { qunsetenv("HARLO_SETTINGS_FILE"); }
};

TEST_F(ReportFixture, ArgumentsFollowTheFeatureText) {
    UseReportProgram("/none");
    const QStringList base{"--tool=HARLO", "--version=4.200.15"};
    struct Case {
        QString feature;
        QStringList extra;
    };
    // The feature text is trimmed first. A blank one adds no argument, and one such as NSPL:8-15
    // goes out as --tag instead of --feature.
    const Case cases[] = {
        {"", {}},
        {"  RunVeldra  ", {"--feature=RunVeldra"}},
        {" NSPL:8-15 ", {"--tag=NSPL:8-15"}},
    };
    for (const Case& c : cases) EXPECT_EQ(UsageReportArguments(c.feature), base + c.extra);
}

TEST_F(ReportFixture, ReportReachesTheProgram) {
    UseReportProgram(WriteStub());
    ReportUsage("Startup");
    ReportUsage("NCOL:2-3");
    EXPECT_EQ(Recorded(), (QStringList{"--tool=HARLO", "--version=4.200.15", "--feature=Startup",
                                       "--tool=HARLO", "--version=4.200.15", "--tag=NCOL:2-3"}));
}

// Reporting stays off for the rest of the process, so in a shared process this test must run after
// ReportReachesTheProgram.
TEST_F(ReportFixture, MissingProgramTurnsReportingOffForTheProcess) {
    UseReportProgram(dir.path() + "/not-there.sh");
    ReportUsage("First");
    // The program appears later, but reporting stays off without looking again.
    const QString stub = WriteStub();
    QFile::rename(stub, dir.path() + "/not-there.sh");
    ReportUsage("Second");
    EXPECT_TRUE(Recorded().isEmpty());
}

TEST(RunCountBucket, BucketsArePowersOfTwo) {
    struct Case {
        int f1, l1, f2, l2;
        const char* expected;
    };
    // The bucket comes from the product of two inclusive ranges, given in either direction: 1 to 4
    // and 1 to 3 make 4 * 3 = 12 runs, hence "8-15", and so do 4 to 1 and 3 to 1.
    const Case cases[] = {
        {1, 1, 1, 1, "1"}, {1, 2, 1, 1, "2-3"}, {1, 3, 1, 1, "2-3"}, {1, 4, 1, 1, "4-7"},
        {1, 4, 1, 3, "8-15"}, {4, 1, 3, 1, "8-15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunCountBucket(c.f1, c.l1, c.f2, c.l2), c.expected) << c.f1 << c.l1 << c.f2 << c.l2;
}

TEST(VersionTexts, BannerJoinsNameVersionAndBuild) {
    EXPECT_EQ(ProgramVersion(), "4.200.15");
    EXPECT_EQ(ProgramLongName(), "Harlo Link Workbench");
    EXPECT_TRUE(BuildString().startsWith("external build: "));
    EXPECT_TRUE(BuildString().contains(" UTC "));
    EXPECT_EQ(VersionBanner(), "Harlo Link Workbench version 4.200.15 " + BuildString());
    EXPECT_EQ(VersionAndBuild(), "4.200.15 " + BuildString());
}

}  // namespace
}  // namespace harlo
