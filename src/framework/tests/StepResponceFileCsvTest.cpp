/*
 * Writes small CSV files and checks how they are read back, both through the StepResponceFile
 * facade and through StepResponceFileCsv directly. The fixture supplies the file writing, the
 * logger and lines_, the list in which logged messages pile up in order. Reports are compared as
 * whole lists, so an extra or missing message fails a test just as a wrong value does, and lines_
 * has to be cleared wherever a test starts a new round of expectations.
 */
#include "framework/StepResponceFile.h"
#include "framework/StepResponceFileCsv.h"
#include "framework/tests/support/TempFilesTest.h"

#include <gtest/gtest.h>
#include <QDir>

#include <stdexcept>

namespace harlo {
namespace {

class StepResponceCsv : public TempFilesTest {};

TEST_F(StepResponceCsv, TimeAndTwoSignalsGiveThreeColumns) {
    const QString path = Write("step.csv", "time,A,B\n0,0.5,-1\n1e-12,0.75,-2\n");
    StepResponceFile file(logger_, path);
    ASSERT_TRUE(file.Parse(false, nullptr));
    EXPECT_FALSE(file.IsInvalid());
    EXPECT_EQ(file.ColumnCount(), 3);
    EXPECT_EQ(file.SampleCount(), 2);
    EXPECT_EQ(file.SignalNames(), (QStringList{"A", "B"}));
    // Exact comparison works here because the text 1e-12 and the literal convert to the same
    // nearest double.
    EXPECT_EQ(file.Times(), (QList<double>{0.0, 1e-12}));
    EXPECT_EQ(file.Column(1), (QList<double>{0.5, 0.75}));
    EXPECT_EQ(file.Column(2), (QList<double>{-1.0, -2.0}));
    // Valid columns run from 0, the times, to 2. An index on either side gives an empty list and,
    // as the last check shows, logs nothing.
    EXPECT_TRUE(file.Column(3).isEmpty());
    EXPECT_TRUE(file.Column(-1).isEmpty());
    EXPECT_EQ(file.FileName(), QDir::toNativeSeparators(path));
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join("|").toStdString();
}

TEST_F(StepResponceCsv, LineLayoutsThatRead) {
    struct Case {
        const char* content;
        QStringList names;
        QList<double> times;
        QList<double> last;
    };
    // The first row has CRLF line ends; the second has lone CRs, a blank line and no final
    // newline. TIME and Time both count as the time column, so they are missing from the names. In
    // the last row "t" is a signal, so two names stand for three columns: 0,1,2 reads as time 0, t
    // 1 and x 2.
    const Case cases[] = {
        {"TIME,out\r\n0,1\r\n2,3\r\n", {"out"}, {0, 2}, {1, 3}},
        {"Time,out\r0,1\r\r2,3", {"out"}, {0, 2}, {1, 3}},
        {"time,,a,b\n0,,1,2\n", {"a", "b"}, {0}, {2}},        // empty names and fields drop out
        {"time,a\n0,,1\n", {"a"}, {0}, {1}},                  // two commas in a row: two fields
        {"t,x\n0,1,2\n3,4,5\n", {"t", "x"}, {0, 3}, {2, 5}},  // "t" is not "time"
    };
    for (const Case& c : cases) {
        StepResponceFile file(logger_, Write("layout.csv", c.content));
        ASSERT_TRUE(file.Parse(false, nullptr)) << c.content;
        EXPECT_EQ(file.SignalNames(), c.names) << c.content;
        EXPECT_EQ(file.Times(), c.times) << c.content;
        // Checking the last column rather than column 1 also catches a wrong column count: in the
        // "t,x" row it is column 2.
        EXPECT_EQ(file.Column(file.ColumnCount() - 1), c.last) << c.content;
    }
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join("|").toStdString();
}

TEST_F(StepResponceCsv, MalformedDataFailsWithLineReportAndClears) {
    struct Case {
        const char* content;
        QString report;  // %1 the path
    };
    const Case cases[] = {
        {"t,V\n0,1\n1,2\n",
         "ERROR: StepResponceFileCsv: unrecognized format line: 2 %1 Number of data in this "
         "sample: 2 which is different from 3."},
        {"time,A\n0,1\n1,2,3\n",
         "ERROR: StepResponceFileCsv: unrecognized format line: 3 %1 Number of data in this "
         "sample: 3 which is different from 2."},
        {"time,A\n0,1\n1,volt\n",
         "ERROR: StepResponceFileCsv: unrecognized format line: 3 %1. Failed to convert to "
         "double 'volt'"},
        {"time,A\n0,1\n1,nan\n",
         "ERROR: StepResponceFileCsv: unrecognized format line: 3 %1. Failed to convert to "
         "double 'nan'"},
        {"time,A\n0,1\ninf,2\n",
         "ERROR: StepResponceFileCsv: unrecognized format line: 3 %1. Failed to convert to "
         "double 'inf'"},
        {"time,A\n", "ERROR: StepResponceFileCsv: unrecognized format %1"},
        {"time\n0\n", "ERROR: StepResponceFileCsv: unrecognized format %1"},
    };
    for (const Case& c : cases) {
        lines_.clear();
        const QString path = Write("bad.csv", c.content);
        StepResponceFileCsv reader(logger_, path);
        EXPECT_FALSE(reader.Parse(false, nullptr)) << c.content;
        // Parse adds its general failure line after the specific report, so the order matters.
        const QStringList expected{c.report.arg(path),
                                   QString("ERROR: Failed to parse %1\n").arg(path)};
        EXPECT_EQ(lines_, expected) << c.content;
        // The failure forgot the path: later calls say so and read nothing.
        EXPECT_TRUE(reader.FileName().isEmpty());
        lines_.clear();
        EXPECT_EQ(reader.ColumnCount(), 0);
        EXPECT_EQ(lines_, QStringList{"ERROR: StepResponceFileCsv: no file was set."});
    }
}

TEST_F(StepResponceCsv, HeaderOfOneSignalIsReportedButRead) {
    const QString path = Write("one.csv", "time,A\n0,1\n");
    StepResponceFileCsv reader(logger_, path);
    EXPECT_TRUE(reader.ParseHeader(false, nullptr));
    // A header of two columns is logged as unrecognized, yet ParseHeader returns true and the
    // names and the sample stay readable. The log is compared before the later calls can add to
    // it.
    EXPECT_EQ(lines_, QStringList{"ERROR: StepResponceFileCsv: unrecognized format " + path});
    EXPECT_EQ(reader.SignalNames(), QStringList{"A"});
    EXPECT_EQ(reader.SampleCount(), 1);
}

TEST_F(StepResponceCsv, MissingFileFailsHeaderWithReadReport) {
    const QString path = dir_.filePath("missing.csv");
    StepResponceFileCsv reader(logger_, path);
    // No parse call comes first: by the time IsInvalid returns, the read was tried and reported,
    // and the path was dropped.
    EXPECT_TRUE(reader.IsInvalid());
    EXPECT_EQ(lines_, QStringList{"ERROR: StepResponceFile: failed to read file " + path + "\n"});
    EXPECT_TRUE(reader.FileName().isEmpty());
}

TEST_F(StepResponceCsv, DecimatedCurveNeedsASignalColumnAndPoints) {
    // All values are negative, so a maximum that started from 0 instead of from the first sample
    // would show up as 0 rather than -1.
    StepResponceFile file(logger_, Write("curve.csv", "time,A\n0,-3\n1,-1\n2,-2\n"));
    double firstX = 0, lastX = 0, minY = 0, maxY = 0;
    // Three requests without a curve: column 0 is the time itself, column 2 is past the end, and
    // the third asks for zero points.
    EXPECT_TRUE(file.DecimatedCurve(0, 100, &firstX, &lastX, &minY, &maxY).isEmpty());
    EXPECT_TRUE(file.DecimatedCurve(2, 100, &firstX, &lastX, &minY, &maxY).isEmpty());
    EXPECT_TRUE(file.DecimatedCurve(1, 0, &firstX, &lastX, &minY, &maxY).isEmpty());
    // The limit of 100 exceeds the three samples, so they come back unthinned.
    const QList<QPointF> curve = file.DecimatedCurve(1, 100, &firstX, &lastX, &minY, &maxY);
    EXPECT_EQ(curve, (QList<QPointF>{{0, -3}, {1, -1}, {2, -2}}));
    EXPECT_EQ(firstX, 0.0);
    EXPECT_EQ(lastX, 2.0);
    EXPECT_EQ(minY, -3.0);
    EXPECT_EQ(maxY, -1.0);
}

TEST_F(StepResponceCsv, FacadeWithoutPathHasNoReaderAndSaysNothing) {
    StepResponceFile file(logger_, QString());
    EXPECT_FALSE(file.Parse(false, [](bool) {}));
    EXPECT_FALSE(file.ParseHeader(false, nullptr));
    EXPECT_TRUE(file.IsInvalid());
    EXPECT_TRUE(file.IsEmpty());
    EXPECT_TRUE(file.SignalNames().isEmpty());
    EXPECT_EQ(file.ColumnCount(), 0);
    EXPECT_TRUE(file.Times().isEmpty());
    EXPECT_TRUE(lines_.isEmpty());
}

TEST_F(StepResponceCsv, FacadeRefusesUnknownSuffixes) {
    // The suffix match is case-sensitive, so step.CSV is refused although step.csv would select
    // the CSV reader.
    for (const char* name : {"step.CSV", "step.txt", "step"}) {
        const QString path = dir_.filePath(name);
        try {
            StepResponceFile file(logger_, path);
            // Reached only if the constructor did not throw. It records the failure without
            // leaving the loop, so the remaining names are still tried.
            ADD_FAILURE() << name << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(QString(error.what()),
                      "Non-existing or unknown step response format file " + path);
        }
    }
}

TEST_F(StepResponceCsv, FacadeSwitchesReaderWithTheFile) {
    StepResponceFile file(logger_, Write("a.csv", "time,A\n0,1\n"));
    EXPECT_EQ(file.SignalNames(), QStringList{"A"});
    ASSERT_TRUE(file.SetFile(Write("b.csv", "time,B,C\n0,1,2\n")));
    EXPECT_EQ(file.SignalNames(), (QStringList{"B", "C"}));
    // An unknown suffix makes SetFile return false, where the constructor throws. The columns of
    // b.csv are gone afterwards, so a failed switch does not fall back to the previous file.
    EXPECT_FALSE(file.SetFile(dir_.filePath("c.txt")));
    EXPECT_EQ(file.ColumnCount(), 0);
}

}  // namespace
}  // namespace harlo
