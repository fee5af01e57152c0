/*
 * Builds binary tr0 files in memory with MakeTr0, damages some of them byte by byte, and checks
 * what StepResponceFileTr0 and the facade make of them. Good files are tried in both byte orders,
 * in single and double precision and with samples split over blocks at awkward places. Corrupt
 * ones must fail with an exact list of log lines and without large allocations. Expected values of
 * single-precision files are rounded through float first, since the reader returns doubles that
 * carry that rounding.
 */
#include "framework/StepResponceFile.h"
#include "framework/StepResponceFileTr0.h"
#include "framework/tests/support/TempFilesTest.h"
#include "support/Tr0Writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace harlo {
namespace {

using testing::MakeTr0;
using testing::PutInt;
using testing::Tr0Header;
using testing::Tr0Writer;

// Byte offsets in a file whose header is one block of payload size P.
int PayloadSizeOffset() {
    // The size is the last four-byte integer before the payload, which starts at byte 16.
    return 12;
}
// The text starts at byte 16, and eight more bytes behind it lead to the count that the first data
// block declares. A text of 300 bytes puts the count at 16 + 300 + 8 = 324.
int FirstCountOffset(const Tr0Header& header) {
    return 16 + Tr0Writer::HeaderText(header).size() + 4 + 4;
}

class StepResponceTr0 : public TempFilesTest {
protected:
    // This overload hides the base class's Write, hence the qualified call, and takes its
    // arguments in the other order. Calls without a name share the path wave.tr0, so a loop reuses
    // one file.
    QString Write(const QByteArray& content, const QString& name = "wave.tr0") {
        return TempFilesTest::Write(name, content);
    }
};

// Three columns (time, out, in) of five samples; 0.1 is not exact in single precision.
const std::vector<double> kThreeColumns = {0.0, 0.1,   -1.0, 1e-12, 0.25,  -0.5, 2e-12, 0.5,
                                           0.0, 3e-12, 0.75, 0.5,   4e-12, 1.0,  1.0};

// Takes every third value from the given column on: column 1 picks positions 1, 4, 7, 10 and 13,
// that is 0.1, 0.25, 0.5, 0.75 and 1.0. Without double precision, 0.1 becomes the double nearest
// to its float form, not 0.1 itself.
QList<double> Expected(int column, bool doublePrecision) {
    QList<double> values;
    for (size_t at = column; at < kThreeColumns.size(); at += 3) {
        values.append(doublePrecision ? kThreeColumns[at]
                                      : static_cast<double>(static_cast<float>(kThreeColumns[at])));
    }
    return values;
}

TEST_F(StepResponceTr0, BothByteOrdersAndPrecisionsReadTheSame) {
    for (const char* version : {"9007", "9601", "2001"}) {
        // Of the three versions only 2001 stores doubles; the other two store floats.
        const bool doublePrecision = QByteArray(version) == "2001";
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(version) + (bigEndian ? " big-endian" : " little-endian"));
            Tr0Header header;
            header.postVersion = version;
            header.countA = 3;
            header.names = "TIME v(out) v(in)";
            // Four values per block against three per sample makes samples straddle blocks: the
            // first block ends with the time of the second sample.
            StepResponceFile file(logger_,
                                  Write(MakeTr0(header, kThreeColumns, bigEndian, true, 4)));
            ASSERT_TRUE(file.Parse(false, nullptr));
            EXPECT_EQ(file.SignalNames(), (QStringList{"out", "in"}));
            EXPECT_EQ(file.ColumnCount(), 3);
            EXPECT_EQ(file.SampleCount(), 5);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(file.Column(c), Expected(c, doublePrecision));
        }
    }
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join("|").toStdString();
}

TEST_F(StepResponceTr0, TwoTimePointsOfOneSignal) {
    Tr0Header header;  // two columns: TIME and v(out)
    // The values alternate between time and signal, so the four numbers are the samples (1, 2) and
    // (3, 4).
    StepResponceFileTr0 reader(logger_, Write(MakeTr0(header, {1.0, 2.0, 3.0, 4.0}, false)));
    ASSERT_TRUE(reader.Parse(false, nullptr));
    EXPECT_EQ(reader.SignalNames(), QStringList{"out"});
    EXPECT_EQ(reader.Times(), (QList<double>{1.0, 3.0}));
    EXPECT_EQ(reader.Column(1), (QList<double>{2.0, 4.0}));
}

TEST_F(StepResponceTr0, HeaderSpreadOverTwoBlocks) {
    Tr0Header header;
    header.countA = 2;
    header.countB = 38;  // the column count is the sum of both counts
    QByteArray names = "TIME";
    std::vector<double> values;
    // Builds one sample of 40 columns, TIME and s1 to s39. The values are multiples of 0.5, which
    // floats hold exactly, so column 39 can be compared with 19.5 without rounding.
    for (int c = 0; c < 40; ++c) {
        if (c > 0) names += " v(s" + QByteArray::number(c) + ")";
        values.push_back(c * 0.5);
    }
    header.names = names;
    header.firstBlockSize = 300;
    // The rest of the header becomes the second block and must itself have an acceptable size. A
    // payload of 263 bytes is refused as corrupt in a test below, so this guard asks for at least
    // 264.
    ASSERT_GE(Tr0Writer::HeaderText(header).size() - 300, 264);
    for (bool bigEndian : {false, true}) {
        StepResponceFileTr0 reader(logger_, Write(MakeTr0(header, values, bigEndian)));
        ASSERT_TRUE(reader.Parse(false, nullptr)) << bigEndian;
        EXPECT_EQ(reader.SignalNames().size(), 39);
        EXPECT_EQ(reader.SignalNames().last(), "s39");
        EXPECT_EQ(reader.Column(39), QList<double>{19.5});
    }
}

// Takes the list by value, so the caller keeps its unrounded numbers.
QList<double> Single(QList<double> values) {
    for (double& value : values) value = static_cast<float>(value);
    return values;
}

// A swept file as the simulator writes it: per sweep the sweep-parameter values, the samples
// (time, out), then the end value; the names list the sweep parameters after the signals.
// The first sweep is read whole, whatever the block size and byte order.
TEST_F(StepResponceTr0, SweptFileReadsItsFirstSweep) {
    struct Case {
        QByteArray names;
        int parameters;
    };
    // The parameter names stand last in the header, and countC says how many there are. They must
    // not show up as signals: both rows expect just "out".
    const Case cases[] = {{"TIME v(out) vin", 1}, {"TIME v(out) vin temp", 2}};
    for (const Case& c : cases) {
        Tr0Header header;
        header.sweep = 1;
        header.countC = c.parameters;
        header.names = c.names;
        std::vector<double> values;
        QList<double> times, signal;
        for (int sweep = 0; sweep < 3; ++sweep) {
            for (int p = 0; p < c.parameters; ++p) values.push_back(0.2 * (sweep + 1) + p);
            for (int r = 0; r < 4; ++r) {
                // The signal depends on the sweep, starting at 0, 0.1 and 0.2, so values taken
                // from a later sweep would not match.
                const double t = r * 2.5e-7, v = 0.1 * sweep + r;
                values.push_back(t);
                values.push_back(v);
                if (sweep == 0) {
                    times << t;
                    signal << v;
                }
            }
            // The end values are already part of the list, one per sweep, which is why MakeTr0 is
            // told below not to add another.
            values.push_back(Tr0Writer::kEndValue);
        }
        for (const char* version : {"9007", "2001"}) {
            header.postVersion = version;
            for (bool bigEndian : {false, true}) {
                // Each sweep has 10 or 11 values, so the whole file has 30 or 33. Blocks of 1 and
                // 3 split samples, while 64 is more than all three sweeps together.
                for (int perBlock : {1, 3, 64}) {
                    SCOPED_TRACE(c.names.toStdString() + ", block " + std::to_string(perBlock) +
                                 (bigEndian ? " big-endian " : " little-endian ") + version);
                    lines_.clear();
                    const QString path = Write(MakeTr0(header, values, bigEndian, false, perBlock));
                    StepResponceFileTr0 reader(logger_, path);
                    ASSERT_TRUE(reader.Parse(false, nullptr)) << lines_.join("|").toStdString();
                    EXPECT_EQ(reader.SignalNames(), QStringList{"out"});
                    EXPECT_EQ(reader.Times(), header.postVersion == "2001" ? times : Single(times));
                    EXPECT_EQ(reader.Column(1),
                              header.postVersion == "2001" ? signal : Single(signal));
                    // Leaving out the later sweeps counts as success and is told by one INFO line,
                    // not by a warning.
                    EXPECT_EQ(lines_, QStringList{"INFO: StepResponceFileTr0: " + path +
                                                  " holds 3 sweeps; sweep 1 is read.\n"});
                }
            }
        }
    }
}

// Such files carry no end value: the version is refused before the data's end is judged.
TEST_F(StepResponceTr0, PostVersion2013IsRefusedWithOrWithoutEndValue) {
    Tr0Header header;
    header.postVersion = "2013";
    // Both runs expect the same two lines. If the data were judged first, the run without an end
    // value would log a premature end of file instead.
    for (bool endValue : {true, false}) {
        SCOPED_TRACE(endValue ? "end value" : "no end value");
        lines_.clear();
        const QString path = Write(MakeTr0(header, {1.0, 2.0, 3.0, 4.0}, false, endValue));
        StepResponceFile file(logger_, path);
        EXPECT_FALSE(file.Parse(false, nullptr));
        EXPECT_EQ(lines_, (QStringList{"ERROR: StepResponceFileTr0::ParseAndFill file " + path +
                                           " contains HSPICE POST_VERSION 2013 is not supported "
                                           "for plotting\n",
                                       "ERROR: Failed to parse " + path + ".\n"}));
        EXPECT_EQ(file.ColumnCount(), 0);
    }
}

TEST_F(StepResponceTr0, CorruptFilesFailWithTheirReport) {
    const QString corrupted =
        "ERROR: StepResponceFileTr0: Data file is corrupted. Failed to parse file %1";
    const QString cantParse =
        "ERROR: StepResponceFileTr0::parseTr0File %1 is corrupted, can't parse.\n";
    const QString premature =
        "WARNING: StepResponceFileTr0::parseTr0File %1 is corrupted. Premature end of file was "
        "found";
    const Tr0Header plain;
    const std::vector<double> samples = {0.0, 1.0, 1.0, 2.0, 2.0, 3.0};
    struct Case {
        const char* what;
        std::function<QByteArray(bool bigEndian)> make;
        QStringList reports;  // before "Failed to parse"; %1 the path
    };
    // Builds a good file and then overwrites one integer, in the file's own byte order so that the
    // reader sees exactly this value. The returned lambda copies offset and value because it
    // outlives the call that received them.
    const auto patched = [&](int offset, qint32 value) {
        return [=](bool bigEndian) {
            QByteArray bytes = MakeTr0(plain, samples, bigEndian);
            PutInt(bytes, offset, value, bigEndian);
            return bytes;
        };
    };
    // Changes the header before the file is written, so the blocks stay well formed and only the
    // header's content is at odds with the data.
    const auto withHeader = [&](std::function<void(Tr0Header&)> change) {
        return [=](bool bigEndian) {
            // A copy is needed because the captured header is const inside the lambda.
            Tr0Header header = plain;
            change(header);
            return MakeTr0(header, samples, bigEndian);
        };
    };
    // The two count rows reach the same report on different grounds: 500000001 is over the limit,
    // while 400000000 is under it but needs more bytes than the file has. Cutting 10 bytes breaks
    // the last block, whereas "no end value" has whole blocks and simply stops; both count as a
    // premature end. The last row has no report of its own, only the general failure line.
    const Case cases[] = {
        {"payload of 263 bytes", patched(PayloadSizeOffset(), 263), {corrupted}},
        {"payload beyond the file", patched(PayloadSizeOffset(), 2000000000), {corrupted}},
        {"no byte-order probe",
         patched(0, 5),
         {"ERROR: StepResponceFileTr0: Data file not formatted for this OS. Failed to parse file "
          "%1"}},
        {"count above the limit", patched(FirstCountOffset(plain), 500000001), {cantParse}},
        {"count beyond the file", patched(FirstCountOffset(plain), 400000000), {cantParse}},
        {"cut inside the header",
         [&](bool bigEndian) { return MakeTr0(plain, samples, bigEndian).left(200); },
         {corrupted}},
        {"cut inside a data block",
         [&](bool bigEndian) { return MakeTr0(plain, samples, bigEndian).chopped(10); },
         {premature}},
        {"no end value",
         [&](bool bigEndian) { return MakeTr0(plain, samples, bigEndian, false, 2); },
         {premature}},
        {"no columns", withHeader([](Tr0Header& h) { h.countA = 0; }), {corrupted}},
        {"sweep window before the data", withHeader([](Tr0Header& h) { h.sweep = 1; }), {}},
    };
    for (const Case& c : cases) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bigEndian ? " big-endian" : " little-endian"));
            lines_.clear();
            const QString path = Write(c.make(bigEndian));
            StepResponceFileTr0 reader(logger_, path);
            EXPECT_FALSE(reader.Parse(false, nullptr));
            QStringList expected;
            for (const QString& report : c.reports) expected << report.arg(path);
            expected << "ERROR: Failed to parse " + path + ".\n";
            // The specific report, if there is one, comes before the general line.
            EXPECT_EQ(lines_, expected);
            // A failed Parse forgets both the path and the signal names.
            EXPECT_TRUE(reader.FileName().isEmpty());
            EXPECT_TRUE(reader.SignalNames().isEmpty());
        }
    }
}

TEST_F(StepResponceTr0, FailedHeaderReadKeepsTheFile) {
    QByteArray bytes = MakeTr0(Tr0Header(), {0.0, 1.0}, false);
    PutInt(bytes, PayloadSizeOffset(), 263, false);
    const QString path = Write(bytes);
    StepResponceFileTr0 reader(logger_, path);
    // The same damage as in the first corrupt case, but met by a header read instead of Parse: the
    // specific report appears without the general failure line, and the path survives.
    EXPECT_TRUE(reader.IsInvalid());
    EXPECT_EQ(lines_, QStringList{"ERROR: StepResponceFileTr0: Data file is corrupted. Failed to "
                                  "parse file " +
                                  path});
    EXPECT_EQ(reader.FileName(), path);
}

TEST_F(StepResponceTr0, HeaderReadsWithoutData) {
    Tr0Header header;
    header.names = "time v(a) v(b) i(c)";
    header.countA = 4;
    // No values and no end value: the file consists of its header only.
    QByteArray bytes = MakeTr0(header, {}, false, false);
    const QString path = Write(bytes);
    StepResponceFileTr0 reader(logger_, path);
    EXPECT_FALSE(reader.IsInvalid());
    // The closing bracket goes from every signal name but the opening part only from v(...), so
    // i(c) is listed as "i(c".
    EXPECT_EQ(reader.SignalNames(), (QStringList{"a", "b", "i(c"}));
    // Checked before ColumnCount, whose full read may log.
    EXPECT_TRUE(lines_.isEmpty());
    EXPECT_EQ(reader.ColumnCount(), 0);  // no data: the full read fails
}

TEST_F(StepResponceTr0, MissingFileIsReportedWithoutClearing) {
    const QString path = dir_.filePath("missing.tr0");
    StepResponceFileTr0 reader(logger_, path);
    EXPECT_FALSE(reader.Parse(false, nullptr));
    // Unlike the corrupt files, a missing one brings no second "Failed to parse" line, and the
    // reader keeps its path. The CSV reader drops it in the same situation.
    EXPECT_EQ(lines_, QStringList{"ERROR: StepResponceFile: failed to read file '" + path + "'\n"});
    EXPECT_EQ(reader.FileName(), path);
}

// Reads the Linux process status word by word up to "VmSize:"; the next word is the size in
// kilobytes, so 2048 gives 2097152 bytes. If the key or the file is missing, the result is 0.
long VirtualMemoryBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kilobytes = 0;
    while (status >> key) {
        if (key == "VmSize:") {
            status >> kilobytes;
            break;
        }
    }
    return kilobytes * 1024;
}

// A block that declares 400 million doubles (3.2 GB) in a file of a few hundred bytes must fail
// on its count, not on an allocation: the child has 256 MB of address space to spare, so an
// attempted allocation would end in bad_alloc and lack the "can't parse" report.
TEST_F(StepResponceTr0, HugeDeclaredCountFailsWithoutAllocating) {
    Tr0Header header;
    header.postVersion = "2001";
    QByteArray bytes = MakeTr0(header, {0.0, 1.0}, false);
    PutInt(bytes, FirstCountOffset(header), 400000000, false);
    const QString path = Write(bytes);
    const auto parseUnderLimit = [&] {
        // The limit covers the whole address space, so what the process already uses has to be
        // added to the 256 MB. This runs in the child process of EXPECT_EXIT, and the other tests
        // keep their memory.
        const rlim_t limit = static_cast<rlim_t>(VirtualMemoryBytes()) + (256L << 20);
        const rlimit cap{limit, limit};
        // Code 2 tells a limit that could not be set from code 1, a parse with the wrong outcome.
        if (setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(2);
        StepResponceFileTr0 reader(logger_, path);
        const bool parsed = reader.Parse(false, nullptr);
        // The log has to go to stderr because EXPECT_EXIT matches its pattern against the child's
        // stderr.
        for (const QString& line : lines_) std::fprintf(stderr, "%s\n", qPrintable(line));
        // _Exit skips destructors and exit handlers, so the child does not run the cleanup of
        // fixture objects it shares with the parent.
        std::_Exit(!parsed && lines_.size() == 2 && lines_[0].contains("can't parse") ? 0 : 1);
    };
    EXPECT_EXIT(parseUnderLimit(), ::testing::ExitedWithCode(0), "can't parse");
}

}  // namespace
}  // namespace harlo
