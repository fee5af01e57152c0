/*
 * Checks loading and lookup of a matrix stored as two files: a text file with counts and axes, and
 * a binary file of doubles. The tests write both files, load them, then compare stored logarithms,
 * axis brackets and interpolated values; a last test covers a separate reader of comma-separated
 * eye rows. Logged text collects in the fixture's lines_, so a test that expects an exact list
 * clears it first.
 */
#include "kestr/BerPlotData.h"
#include "support/KestrFixture.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace kestr {
namespace {

using kestr_test::KestrFixture;

// Each double becomes eight bytes, lowest byte first, whatever the byte order of the machine
// running the test. Three values give 24 bytes, so a test can work out file sizes from its value
// count.
QByteArray Binary(const QVector<double>& values) {
    QByteArray bytes;
    for (double value : values) {
        // The bits are copied with memcpy because reading a double through an integer pointer is
        // undefined behaviour.
        quint64 bits;
        std::memcpy(&bits, &value, sizeof(bits));
        char le[8];
        qToLittleEndian(bits, le);
        bytes.append(le, 8);
    }
    return bytes;
}

class BerPlotDataTest : public KestrFixture {
protected:
    // A 3 x 2 matrix on x 0, 0.5, 1 and y -1, 1; value (i, j) = 10^-(i*2+j+1).
    bool LoadSmall(BerGradientPlotData& data, const QByteArray& extra = QByteArray()) {
        // The blank after the first comma is deliberate: the axis parser has to accept it.
        const QString axes = WriteFile("r/m.dat", "3\n2\n0, 0.5,1.0\n-1,1\n");
        const QString values =
            WriteFile("r/m.bin", Binary({1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6}) + extra);
        return data.LoadFromFile(axes, values);
    }
    BerGradientPlotData ber_{log_};
};

TEST_F(BerPlotDataTest, MatrixFileNamesAndFirstLoadFallback) {
    const QString folder = dir_.path();
    EXPECT_EQ(PdaEyeFilePath(folder, "N"), folder + "/N.eye_Vref.dat");
    EXPECT_EQ(OsUsEyeFilePath(folder, "N"), folder + "/N.OS_US.eye_Vref.dat");
    // Nothing written yet: load 1 falls back, load 2 does not.
    EXPECT_EQ(BerMatrixBaseName(folder, "N", 0), folder + "/N_ber_mat");
    // The index counts from 0 and the file name from 1, so index 1 gives load_2.
    EXPECT_EQ(BerMatrixBaseName(folder, "N", 1), folder + "/N_ber_mat_load_2");
    WriteFile("N_ber_mat_load_1.dat", "1\n1\n0\n0\n");
    // Once the numbered .dat file exists it takes precedence over the plain name for the first
    // load.
    EXPECT_EQ(BerMatrixBaseName(folder, "N", 0), folder + "/N_ber_mat_load_1");
}

TEST_F(BerPlotDataTest, StoredValuesAreClampedLogarithms) {
    // The base-10 logarithm is held between -20 and 0: 1e-30 would give -30 and is raised to -20,
    // and 2 would give about 0.3 and is lowered to 0. Zero gives the floor instead of minus
    // infinity, while negative input becomes NaN.
    const struct {
        double ber;
        double stored;  // NaN: not a number expected
    } cases[] = {{0, -20}, {1e-30, -20}, {1e-12, -12}, {1, 0}, {2, 0}, {-1, NAN}, {NAN, NAN}};
    for (const auto& c : cases) {
        const double got = BerGradientPlotData::ClampedLog(c.ber);
        // NaN compares unequal even to itself, so EXPECT_NEAR could not accept it.
        if (std::isnan(c.stored))
            EXPECT_TRUE(std::isnan(got)) << c.ber;
        else
            EXPECT_NEAR(got, c.stored, 1e-12) << c.ber;
    }
}

TEST_F(BerPlotDataTest, LoadsAxesAndValuesAndIgnoresTrailingBytes) {
    // Six values take 48 bytes and the file has 53. A surplus smaller than one double is accepted;
    // the next test shows that a whole seventh value is not.
    ASSERT_TRUE(LoadSmall(ber_, "12345"));  // 8*Nx*Ny + 5 bytes
    EXPECT_EQ(ber_.xAxis(), (QVector<double>{0, 0.5, 1.0}));
    EXPECT_EQ(ber_.yAxis(), (QVector<double>{-1, 1}));
    EXPECT_DOUBLE_EQ(ber_.XStep(), 0.5);
    EXPECT_DOUBLE_EQ(ber_.YStep(), 0);  // fewer than three values
    // x-major: value (2, 1) is number 5, 1e-6.
    EXPECT_NEAR(ber_.Value_(2, 1), -6, 1e-12);
    EXPECT_NEAR(ber_.Value_(0, 1), -2, 1e-12);
    EXPECT_EQ(ber_.XMin(), 0);
    EXPECT_EQ(ber_.YMax(), 1);
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join("|").toStdString();
}

TEST_F(BerPlotDataTest, RefusesBadFilesWithTheirMessages) {
    const QString bin6 = WriteFile("b6.bin", Binary({1, 1, 1, 1, 1, 1}));
    const struct {
        QByteArray axes;
        QByteArray values;  // empty: the six-value file
        QString message;    // %1 axes path, %2 values path
    } cases[] = {
        {"x\n2\n0,1\n0,1,2\n", {}, "ERROR: Badly formatted file :%1, line: 1\n"},
        {"2\n-3\n0,1\n0,1,2\n", {}, "ERROR: Badly formatted file :%1, line: 2\n"},
        {"0\n1\n\n0\n", {}, "ERROR: Badly formatted file :%1, line: 3\n"},
        {"2\n3\n0,1\n0,,2\n", {}, "ERROR: Badly formatted file :%1, line: 4\n"},
        {"2\n3\n0,1,5\n0,1,2\n", {}, "ERROR: Badly formatted file :%1, line: 3\n"},
        {"2\n3\n0,1\n1,3,2\n", {}, "ERROR: Unsorted axe data file :%1, line: 4\n"},
        {"2\n3\n0,1\n1,1,2\n", Binary({1, 1, 1, 1, 1}),
         "ERROR: File :%2 doesn't correlate %1 in amount of data\n"},
        // A huge header count is checked against the size, never allocated.
        {"2\n3\n0,1\n1,1,2\n", Binary({1, 1, 1, 1, 1, 1, 1}),
         "ERROR: File :%2 doesn't correlate %1 in amount of data\n"},
    };
    for (const auto& c : cases) {
        lines_.clear();
        const QString axes = WriteFile("m.dat", c.axes);
        const QString values = c.values.isEmpty() ? bin6 : WriteFile("m.bin", c.values);
        // A fresh object for each case keeps one refused load from influencing the next.
        BerGradientPlotData data(log_);
        EXPECT_FALSE(data.LoadFromFile(axes, values)) << c.axes.toStdString();
        // Comparing the whole list also proves that a refusal logs exactly one message. replace is
        // used because arg would print a warning for the messages that have no %2.
        EXPECT_EQ(lines_, QStringList{QString(c.message).replace("%1", axes).replace("%2", values)})
            << c.axes.toStdString();
    }
    lines_.clear();
    BerGradientPlotData data(log_);
    EXPECT_FALSE(data.LoadFromFile(dir_.filePath("none.dat"), bin6));
    EXPECT_EQ(lines_, QStringList{"ERROR: Can't open file :" + dir_.filePath("none.dat") + "\n"});
    lines_.clear();
    // The axes are valid here, so the load gets as far as the values file, whose empty path shows
    // as an empty name in the message.
    EXPECT_FALSE(data.LoadFromFile(WriteFile("ok.dat", "2\n3\n0,1\n1,1,2\n"), QString()));
    EXPECT_EQ(lines_, QStringList{"ERROR: Can't open file :\n"});
}

TEST_F(BerPlotDataTest, TruncatedOrHugeValuesFileIsRefusedBeforeReading) {
    // 2^32 x 2^32 values would overflow 32 bits and ask for 2^67 bytes; the axis lines decide
    // the counts, so a matching size can never be claimed by the header alone.
    const QString axes = WriteFile("h.dat", "4294967296\n4294967296\n0\n0\n");
    EXPECT_FALSE(ber_.LoadFromFile(axes, WriteFile("h.bin", Binary({1}))));
    EXPECT_TRUE(lines_.value(0).startsWith("ERROR: Badly formatted file :")) << lines_.value(0);
    lines_.clear();
    const QString small = WriteFile("t.dat", "2\n2\n0,1\n0,1\n");
    // A 2 x 2 matrix needs 32 bytes; the file stops at 20, in the middle of the third double.
    EXPECT_FALSE(ber_.LoadFromFile(small, WriteFile("t.bin", Binary({1, 1, 1}).left(20))));
    EXPECT_EQ(lines_.size(), 1);
    EXPECT_TRUE(ber_.values().isEmpty());
}

TEST_F(BerPlotDataTest, BracketsPointsOnUniformAndOtherAxes) {
    const QVector<double> uniform{0, 0.5, 1.0};
    const QVector<double> other{0, 0.5, 1.0, 4.0};
    // A step of 0 stands for an axis without uniform spacing, which is also what UniformStep
    // returns for one. Both kinds must give the same bracket for 0.75: index 1 (0.5) and index 2
    // (1.0).
    for (const auto& [axis, step] : {std::pair{uniform, 0.5}, std::pair{other, 0.0}}) {
        const auto found = BerGradientPlotData::FindValuesAndIndexes(axis, 0.75, step);
        ASSERT_TRUE(found.ok);
        EXPECT_EQ(found.lower, 1);
        EXPECT_EQ(found.upper, 2);
        EXPECT_EQ(found.lowerValue, 0.5);
        EXPECT_EQ(found.upperValue, 1.0);
    }
    const auto below = BerGradientPlotData::FindValuesAndIndexes(uniform, -3, 0.5);
    EXPECT_EQ(below.lower + below.upper, 0);
    const auto last = BerGradientPlotData::FindValuesAndIndexes(other, 4.0, 0);
    // On the last axis value the bracket has no width, so a caller must not divide by upperValue -
    // lowerValue.
    EXPECT_EQ(last.lower, 3);
    EXPECT_EQ(last.upper, 3);
    EXPECT_FALSE(BerGradientPlotData::FindValuesAndIndexes({}, 1, 0).ok);
    // A step that does not fit the axis must still land inside it.
    const auto wild = BerGradientPlotData::FindValuesAndIndexes(uniform, 0.9, 1e-300);
    // 0.9 / 1e-300 is about 9e299, far beyond any integer type, so an index computed from the step
    // has to be limited before it is converted. The result is the last index, 2.
    ASSERT_TRUE(wild.ok);
    EXPECT_EQ(wild.lower, 2);
    EXPECT_EQ(wild.upper, 2);
    const auto nan = BerGradientPlotData::FindValuesAndIndexes(uniform, NAN, 0.5);
    ASSERT_TRUE(nan.ok);
    // For NaN just the upper limit is checked: the index must not run past the axis, but no
    // particular cell is promised.
    EXPECT_LE(nan.upper, 2);
}

TEST_F(BerPlotDataTest, UniformStepAllowsAThousandthOfDeviation) {
    // Each gap is compared with the first one, and deviations do not add up: the gaps are 1,
    // 1.0009 and 1.0009, so the last value is 0.0018 off an exact grid and still passes. The
    // result is the first gap, not the average of about 1.0006.
    EXPECT_DOUBLE_EQ(BerGradientPlotData::UniformStep({0, 1, 2.0009, 3.0018}), 1);
    EXPECT_DOUBLE_EQ(BerGradientPlotData::UniformStep({0, 1, 2.002}), 0);
    EXPECT_DOUBLE_EQ(BerGradientPlotData::UniformStep({0, 1}), 0);
}

TEST_F(BerPlotDataTest, InterpolatesBilinearlyAndHoldsEdges) {
    ASSERT_TRUE(LoadSmall(ber_));
    // log values: (0,0)=-1 (0,1)=-2 (1,0)=-3 (1,1)=-4 (2,0)=-5 (2,1)=-6
    EXPECT_NEAR(ber_.Value(0.25, 0), (-1 - 2 - 3 - 4) / 4.0, 1e-12);  // cell centre
    // Interpolation works on the stored logarithms, not on the raw values. This point is node
    // (1,0) itself, so its stored -3 comes back unchanged.
    EXPECT_NEAR(ber_.Value(0.5, -1), -3, 1e-12);
    // Halfway between node (1,1) = -4 and node (2,1) = -6.
    EXPECT_NEAR(ber_.Value(0.75, 1), -5, 1e-12);   // on the last y value: along x only
    EXPECT_NEAR(ber_.Value(1.0, 0), -5.5, 1e-12);  // on the last x value: along y only
    EXPECT_NEAR(ber_.Value(7, 9), -6, 1e-12);      // beyond both: the corner
    EXPECT_NEAR(ber_.Value(-7, -9), -1, 1e-12);
    EXPECT_TRUE(lines_.isEmpty());
    // Valid x indexes are 0 to 2. A bad index is logged and answered with infinity, so callers
    // have to test for it.
    EXPECT_TRUE(std::isinf(ber_.Value_(3, 0)));
    EXPECT_EQ(lines_, QStringList{"ERROR: BerGradientPlotData::Value_ bad indexes (3,0)\n"});
    BerGradientPlotData empty(log_);
    lines_.clear();
    // The lookup stops at the empty x axis, which is why no second message about y follows.
    EXPECT_TRUE(std::isinf(empty.Value(0, 0)));
    EXPECT_EQ(
        lines_,
        QStringList{"FATAL: BerGradientPlotData FindValuesAndIndexes failed on x axes data.\n"});
}

TEST_F(BerPlotDataTest, EyeFileServesLoadsItHasColumnsFor) {
    const QString path =
        WriteFile("N.eye_Vref.dat", "x,u1,d1,u2,d2\n0,1,-1,2,-2\n4,3,-3,5,-5\nbad\n9,9,9,9,9\n");
    UpDnPlotData eye(log_);
    // Load n, counted from 0, takes columns 2n+1 and 2n+2 after x, so load 1 reads u2 and d2.
    ASSERT_TRUE(eye.LoadFromFile(path, 1));
    ASSERT_EQ(eye.rows().size(), 2);  // reading stops at the malformed line
    EXPECT_EQ(eye.rows()[1].up, 5);
    EXPECT_EQ(eye.rows()[1].dn, -5);
    // The row starting with 9 comes after the malformed line and must not raise the maximum.
    EXPECT_EQ(eye.MaxX(), 4);
    ASSERT_TRUE(eye.LoadFromFile(path, 0));
    EXPECT_EQ(eye.rows()[0].up, 1);
    EXPECT_FALSE(eye.LoadFromFile(path, 2));
    EXPECT_EQ(eye.rows().size(), 2);  // unchanged by the failure
    // A header without any data row counts as a failure.
    EXPECT_FALSE(eye.LoadFromFile(WriteFile("h.dat", "x,u,d\n"), 0));
    EXPECT_FALSE(eye.LoadFromFile(dir_.filePath("missing.dat"), 0));
}

}  // namespace
}  // namespace kestr
