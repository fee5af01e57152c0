/*
 * Checks the readers that turn text and files into numbers, and the curve thinning that prepares
 * points for drawing. The file tests write a small file into a temporary folder, call one reader,
 * and then look at its result together with the log lines it left, because a quiet success and a
 * reported failure are both part of what is expected. The curve tests build samples from a
 * formula, so the kept points and the extremes can be worked out by hand.
 */
#include "framework/FileHelpers.h"
#include "framework/NumericHelpers.h"
#include "framework/tests/support/TempFilesTest.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>

#include <cmath>

namespace harlo {
namespace {

class NumericFiles : public TempFilesTest {};

// Both ends must be positive whole numbers with exactly one colon between them. The outputs come
// back in rising order, so "7:3" gives 3 and 7 just as "3:7" does.
TEST(ParseSplitRange, AcceptsPositiveRangesInEitherOrder) {
    struct Case {
        const char* text;
        bool ok;
        int first;
        int last;
    };
    const Case cases[] = {
        {"3:7", true, 3, 7},  {"7:3", true, 3, 7},   {"5:5", true, 5, 5},  {"0:5", false, 0, 0},
        {"5:0", false, 0, 0}, {"35", false, 0, 0},   {"a:b", false, 0, 0}, {"1:2:3", false, 0, 0},
        {":5", false, 0, 0},  {"-2:4", false, 0, 0},
    };
    for (const Case& c : cases) {
        // No expected range contains -9, so an accepted text that leaves an output unset fails the
        // comparison.
        int first = -9;
        int last = -9;
        EXPECT_EQ(ParseSplitRange(c.text, first, last), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(first, c.first) << c.text;
            EXPECT_EQ(last, c.last) << c.text;
        }
    }
}

TEST(ToDoubleVector, AppendsUpToTheFirstTextThatIsNotANumber) {
    QVector<double> target{9.0};
    // The return value is the size of the whole vector, not the number of texts appended: the 9.0
    // already there plus 1 and 2.5 make 3. Reading ends at "x", so the valid "4" after it is not
    // taken.
    EXPECT_EQ(ToDoubleVector({"1", "2.5", "x", "4"}, target), 3);
    EXPECT_EQ(target, (QVector<double>{9.0, 1.0, 2.5}));
}

TEST_F(NumericFiles, CsvGivesNamesAndRowsWithAnyLineEnd) {
    // The content mixes \r\n, \n and a lone \r as line ends, holds a blank line that must not
    // count as a row, and puts spaces around the 3 that must not spoil the number.
    const QString path = Write("table.csv", "time,A,B\r\n0,1.5,-2\r\n\r\n1e-12, 3 ,4\n2e-12,5,6\r");
    QStringList names;
    QVector<QVector<double>> rows;
    ASSERT_EQ(ReadNumericCsv(path, logger_, names, rows), 3);
    EXPECT_EQ(names, (QStringList{"time", "A", "B"}));
    EXPECT_EQ(rows[0], (QVector<double>{0.0, 1.5, -2.0}));
    EXPECT_EQ(rows[1], (QVector<double>{1e-12, 3.0, 4.0}));
    EXPECT_EQ(rows[2], (QVector<double>{2e-12, 5.0, 6.0}));
    EXPECT_TRUE(lines_.isEmpty());
}

TEST_F(NumericFiles, CsvStopsAtTheFirstMalformedLine) {
    struct Case {
        const char* content;
        int rows;
    };
    const Case cases[] = {
        {"t,v\n0,1\n1,2,3\n2,3\n", 1},  // third line has one field too many
        {"t,v\n0,1\n1,x\n2,3\n", 1},    // a field that is not a number
        {"t,v\n0,1\n1,\n2,3\n", 1},     // an empty field is kept and is not a number
        {"t,v\n0,1\n1,inf\n2,3\n", 1},  // converts, but is no sample
        {"t,v\n0,1\nnan,2\n", 1},
        {"t,v\n", 0},
    };
    for (const Case& c : cases) {
        QStringList names;
        // The row already present must be replaced and not added to. If it stayed, the size would
        // be one more than the returned count.
        QVector<QVector<double>> rows{{7.0}};
        EXPECT_EQ(ReadNumericCsv(Write("cut.csv", c.content), logger_, names, rows), c.rows)
            << c.content;
        EXPECT_EQ(rows.size(), c.rows) << c.content;
        EXPECT_EQ(names, (QStringList{"t", "v"})) << c.content;
    }
}

TEST_F(NumericFiles, CsvReportsAMissingFile) {
    const QString path = dir_.filePath("missing.csv");
    QStringList names{"kept"};
    QVector<QVector<double>> rows;
    EXPECT_EQ(ReadNumericCsv(path, logger_, names, rows), 0);
    ASSERT_EQ(lines_.size(), 1);
    EXPECT_EQ(lines_[0], "FATAL: File Read Error::Can not read the  file: " +
                             QDir::toNativeSeparators(path) + "\n");
}

TEST_F(NumericFiles, HeaderWordIsLittleEndianWithMissingBytesZero) {
    quint16 word = 0;
    // The first byte is the low one: 0x34 + 0x12 * 256 = 0x1234, and the third byte is ignored. A
    // file shorter than two bytes still succeeds.
    ASSERT_TRUE(ReadFileHeaderWord(Write("two", "\x34\x12\x99"), word, logger_));
    EXPECT_EQ(word, 0x1234);
    ASSERT_TRUE(ReadFileHeaderWord(Write("one", "\x7f"), word, logger_));
    EXPECT_EQ(word, 0x007f);
    // The word still holds 0x007f from the read before, so a zero here shows that an empty file
    // really sets the output.
    ASSERT_TRUE(ReadFileHeaderWord(Write("none", ""), word, logger_));
    EXPECT_EQ(word, 0);
    EXPECT_TRUE(lines_.isEmpty());
}

TEST_F(NumericFiles, HeaderWordOfAMissingFileReportsDeviceErrorAndPath) {
    const QString path = dir_.filePath("missing.bin");
    quint16 word = 0;
    EXPECT_FALSE(ReadFileHeaderWord(path, word, logger_));
    ASSERT_EQ(lines_.size(), 1);
    EXPECT_TRUE(lines_[0].startsWith("ERROR: ")) << lines_[0].toStdString();
    EXPECT_TRUE(lines_[0].endsWith(path + "\n")) << lines_[0].toStdString();
    // Strictly longer than prefix, path and line end together, so some text for the device error
    // must stand between them. Its wording is left open because it can differ between systems.
    EXPECT_GT(lines_[0].size(), QString("ERROR: ").size() + path.size() + 1);
}

// The count is twice the N of the first .model line, whatever the letter case, so N=4 gives 8. N
// has to stand on that same line, and the n inside "len=4" does not count as one. Without a usable
// N the result is 0. Doubling 1500000000 would give 3000000000, more than a 32-bit int holds,
// hence the cap of 1000000.
TEST_F(NumericFiles, PortCountIsTwicePerConductor) {
    struct Case {
        const char* content;
        int ports;
    };
    const Case cases[] = {
        {"* W element\n.model wline W MODELTYPE=RLGC N=4\n", 8},
        {"*\r\n.model wline w modeltype=rlgc n=4 rmodel=x\r\n", 8},
        {".MODEL W1 W N=1\n.model w2 W N=3\n", 2},  // the first model line counts
        {".model wline W modeltype=rlgc\nn=4\n", 0},
        {".model wline W len=4\n", 0},
        // Huge counts are capped instead of wrapping to a negative or zero port count.
        {".model w W N=1500000000\n", 1000000},
        {".model w W N=99999999999999999999999\n", 1000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelFilePortCount(Write("line.rlgc", c.content), logger_), c.ports) << c.content;
    }
    EXPECT_TRUE(lines_.isEmpty());
}

TEST_F(NumericFiles, PortCountOfAMissingFileIsZero) {
    const QString path = dir_.filePath("missing.rlgc");
    // A null logger is allowed and keeps the call silent, so only the second call adds to the
    // single line expected below.
    EXPECT_EQ(ModelFilePortCount(path, nullptr), 0);
    EXPECT_EQ(ModelFilePortCount(path, logger_), 0);
    ASSERT_EQ(lines_.size(), 1);
    EXPECT_EQ(lines_[0], "FATAL: File Read Error::Can not read file: " +
                             QDir::toNativeSeparators(path) + "\n");
}

TEST_F(NumericFiles, PortCountReadsAnEncipheredModelFileDeciphered) {
    TestKey key;
    ASSERT_TRUE(key.isValid());
    const QString path = dir_.filePath("line.tab");
    // The key is set up before the file is written and stays in place for the read, as both need
    // the same one. The result 6 is 2 * 3 conductors, which can only be found in the deciphered
    // text.
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted("* table\n.model line W MODELTYPE=TABLE N=3\n", path,
                                               std::make_shared<DevNullLogger>(), true));
    EXPECT_EQ(ModelFilePortCount(path, logger_), 6);
    EXPECT_TRUE(lines_.isEmpty());
    // A folder is no model file.
    EXPECT_EQ(ModelFilePortCount(dir_.path(), logger_), 0);
    ASSERT_EQ(lines_.size(), 1);
    EXPECT_TRUE(lines_[0].startsWith("FATAL: File Read Error::Can not read file: "));
}

struct Curve {
    QVector<double> x;
    QVector<double> y;
};

// Each x is the sample's own index, so the x of a returned point tells which sample was kept.
Curve MakeCurve(int size, const std::function<double(int)>& f) {
    Curve curve;
    for (int i = 0; i < size; ++i) {
        curve.x.append(i);
        curve.y.append(f(i));
    }
    return curve;
}

TEST(DecimateCurve, ShortCurveComesBackWhole) {
    const Curve curve = MakeCurve(10, [](int i) { return std::sin(i); });
    double firstX = 0, lastX = 0, minY = 0, maxY = 0;
    const QList<QPointF> points = DecimateCurve(curve.x, curve.y, 1000, firstX, lastX, minY, maxY);
    ASSERT_EQ(points.size(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(points[i], QPointF(curve.x[i], curve.y[i]));
    EXPECT_EQ(firstX, 0.0);
    EXPECT_EQ(lastX, 9.0);
    EXPECT_DOUBLE_EQ(minY, *std::min_element(curve.y.begin(), curve.y.end()));
    EXPECT_DOUBLE_EQ(maxY, *std::max_element(curve.y.begin(), curve.y.end()));
}

TEST(DecimateCurve, LongRisingCurveKeepsAboutTheTargetCountAndBothEnds) {
    const Curve curve = MakeCurve(10000, [](int i) { return 0.5 * i; });
    double firstX = 0, lastX = 0, minY = 0, maxY = 0;
    const QList<QPointF> points = DecimateCurve(curve.x, curve.y, 1000, firstX, lastX, minY, maxY);
    // step = 10: samples 0 and 1, then every 11th sample, then the last:
    // 2 + ceil(9998 / 11) = 911 points, or 912 when the last one falls on the grid.
    EXPECT_GE(points.size(), 900);
    EXPECT_LE(points.size(), 1010);
    EXPECT_EQ(points.first(), QPointF(0, 0));
    EXPECT_EQ(points.last(), QPointF(9999, 4999.5));
    // No gap may exceed the step of 10 plus one, so no stretch of the curve goes without a point.
    for (int i = 1; i < points.size(); ++i) EXPECT_LE(points[i].x() - points[i - 1].x(), 11.0);
    EXPECT_EQ(firstX, 0.0);
    EXPECT_EQ(lastX, 9999.0);
    EXPECT_EQ(minY, 0.0);
    EXPECT_EQ(maxY, 4999.5);
}

TEST(DecimateCurve, KeepsATurningPointBetweenKeptSamples) {
    // Peak at sample 437; kept samples fall at 0, 1, 102, 203, 304, 405, 506 ... (step 100).
    const Curve curve = MakeCurve(1000, [](int i) { return -std::abs(i - 437) - 5.0; });
    double firstX = 0, lastX = 0, minY = 0, maxY = 0;
    const QList<QPointF> points = DecimateCurve(curve.x, curve.y, 10, firstX, lastX, minY, maxY);
    // Sample 437 lies between the kept samples 405 and 506 and appears only because turning points
    // are added to the regular grid.
    EXPECT_TRUE(points.contains(QPointF(437, -5.0)));
    EXPECT_LT(points.size(), 20);
    // All values are negative: the largest is the peak, not zero.
    EXPECT_EQ(maxY, -5.0);
    // The lowest value is at the last sample, 999: -562 - 5 = -567. The first sample reaches only
    // -437 - 5 = -442.
    EXPECT_EQ(minY, -(999 - 437) - 5.0);
}

TEST(DecimateCurve, MismatchedInputLeavesOutputsUntouched) {
    // Four different start values make a write to any of the outputs visible. Vectors of unequal
    // length and empty ones both return no points before an output is set.
    double firstX = 1, lastX = 2, minY = 3, maxY = 4;
    EXPECT_TRUE(DecimateCurve({1, 2}, {1}, 10, firstX, lastX, minY, maxY).isEmpty());
    EXPECT_TRUE(DecimateCurve({}, {}, 10, firstX, lastX, minY, maxY).isEmpty());
    EXPECT_EQ(firstX, 1);
    EXPECT_EQ(lastX, 2);
    EXPECT_EQ(minY, 3);
    EXPECT_EQ(maxY, 4);
}

}  // namespace
}  // namespace harlo
