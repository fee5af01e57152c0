// Result folders as the results tab reads them: layouts told by the names, plot files of one
// run, result lines, value formats, the split-plot range and the default results path.
#include "framework/ParamHelpers.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "mainwindow/ResultFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// gtest finds this printer by argument-dependent lookup. QString is a global type, so the function
// must stay outside namespace harlo.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {
namespace {

// gtest builds a new fixture for each test, so each gets its own temporary folder, which is
// removed with the fixture.
class ResultFolders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // Empty files at the given paths below the test folder, folders made as needed.
    void Make(const QStringList& files) {
        for (const QString& name : files) {
            const QString path = dir_.filePath(name);
            // A failed assertion here leaves only Make; the calling test carries on.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            // Opening for writing is enough to create the file, and the destructor closes it.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        }
    }
    QString Root() const { return dir_.path(); }
    QTemporaryDir dir_;
};

TEST_F(ResultFolders, AFlatFolderGivesItsColumnsSplitsAndPlotType) {
    Make({"1_1.csv", "1_2.csv", "2_1.csv", "2_2.csv", "eye_1_1.png", "eye_1_2.png", "eye_2_1.png",
          "eye_2_2.png", "run.log"});
    // A data file is named column_split.csv, and a plot has a word in front: eye_2_1.png is column
    // 2, split 1. The log file does not disturb the plot type.
    const ResultsFolderScan scan = ScanResultsFolder(Root());
    EXPECT_EQ(scan.layout, kFlatResults);
    EXPECT_EQ(scan.plotType, "png");
    EXPECT_EQ(std::make_pair(scan.columnMin, scan.columnMax), std::make_pair(1, 2));
    EXPECT_EQ(std::make_pair(scan.splitMin, scan.splitMax), std::make_pair(1, 2));
}

TEST_F(ResultFolders, ResultTypeFoldersAreReadByTheirFileNames) {
    Make({"csv/1_3.csv", "eye/eye_1_3.png"});
    const ResultsFolderScan scan = ScanResultsFolder(Root());
    EXPECT_EQ(scan.layout, kResultTypeFolders);
    // Both files name run 1_3, so each range shrinks to a single number: column 1 and split 3.
    EXPECT_EQ(std::make_pair(scan.columnMin, scan.columnMax), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(scan.splitMin, scan.splitMax), std::make_pair(3, 3));
}

TEST_F(ResultFolders, RunFoldersCountByTheirNameUpToTheFirstDot) {
    // The run folders alone give column 1 and splits 1 to 3. The plot bathtub_4_7 in `extra`
    // raises the upper ends to 4 and 7.
    Make({"1_1/1_1.csv", "1_2/1_2.csv", "1_3.old/x.txt", "extra/bathtub_4_7.jpg"});
    const ResultsFolderScan scan = ScanResultsFolder(Root());
    EXPECT_EQ(scan.layout, kRunFolders);
    // 1_3.old is the run 1_3; the other folder's file names are read as in a flat folder.
    EXPECT_EQ(std::make_pair(scan.columnMin, scan.columnMax), std::make_pair(1, 4));
    EXPECT_EQ(std::make_pair(scan.splitMin, scan.splitMax), std::make_pair(1, 7));
}

TEST_F(ResultFolders, ColumnsFoundMakeOneRangeWithoutGaps) {
    Make({"2_1.csv", "5_1.csv"});
    const ResultsFolderScan scan = ScanResultsFolder(Root());
    // Columns 3 and 4 lie in the range although no file has them, so code that walks the range
    // must expect missing files.
    EXPECT_EQ(std::make_pair(scan.columnMin, scan.columnMax), std::make_pair(2, 5));
}

TEST_F(ResultFolders, NoRunNamesLeaveTheRangesAt500And1) {
    Make({"notes.txt"});
    const ResultsFolderScan scan = ScanResultsFolder(Root());
    // A minimum above its maximum marks an empty range: a loop from 500 up to 1 runs zero times.
    EXPECT_EQ(scan.columnMin, 500);
    EXPECT_EQ(scan.columnMax, 1);
    EXPECT_EQ(scan.splitMin, 500);
    EXPECT_EQ(scan.splitMax, 1);
}

TEST_F(ResultFolders, AFolderOfDataFilesOnlyHasNoPlotTypeSoTheNextIsAsked) {
    // The endings csv, LOG and zvd are not plot types, and the log is recognised in capitals too.
    // Folder `a` therefore answers with an empty text and the scan takes svg from `b`.
    Make({"a/1_1.csv", "a/run.LOG", "a/w.zvd", "b/eye_1_1.svg"});
    EXPECT_EQ(PlotTypeOfFolder(dir_.filePath("a")), QString());
    EXPECT_EQ(PlotTypeOfFolder(dir_.filePath("b")), "svg");
    EXPECT_EQ(ScanResultsFolder(Root()).plotType, "svg");
}

TEST_F(ResultFolders, PlotFilesOfEachLayout) {
    Make({"eye_1_2.png", "1_2/bathtub_1_2.png", "csv/eye_1_2.png", "eye/eye_1_2.png",
          "jitter/j_1_2.png", "logs/run.log"});
    // The flat layout looks at the root itself; the plots in the subfolders are not counted, which
    // leaves one file.
    const QVector<PlotFileGroup> flat = ListPlotFiles(kFlatResults, Root(), "png", 1, 2);
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(flat[0].files.size(), 1);
    const QVector<PlotFileGroup> run = ListPlotFiles(kRunFolders, Root(), "png", 1, 2);
    ASSERT_EQ(run.size(), 1);
    // value(0) gives an empty entry when the list is empty, so a missing plot shows up as a failed
    // comparison instead of an invalid access.
    EXPECT_EQ(run[0].files.value(0).fileName(), "bathtub_1_2.png");
    // Name order, "csv" left out and a folder without plots left out.
    const QVector<PlotFileGroup> types = ListPlotFiles(kResultTypeFolders, Root(), "png", 1, 2);
    // Folder 1_2 is listed too, since in this layout a subfolder counts by the plots it holds. The
    // one in `csv` is skipped even though it has a matching file.
    QStringList folders;
    for (const PlotFileGroup& group : types) folders << group.folderName;
    EXPECT_EQ(folders, (QStringList{"1_2", "eye", "jitter"}));
    EXPECT_TRUE(ListPlotFiles("other", Root(), "png", 1, 2).isEmpty());
}

TEST(ResultFolderNames, ResultFileOfEachLayout) {
    EXPECT_EQ(ResultFilePath(kFlatResults, "/r", 2, 3), "/r/2_3.csv");
    EXPECT_EQ(ResultFilePath(kResultTypeFolders, "/r", 2, 3), "/r/csv/2_3.csv");
    EXPECT_EQ(ResultFilePath(kRunFolders, "/r", 2, 3), "/r/2_3/2_3.csv");
    // The layout has to be one of the constants; another text gives an empty path.
    EXPECT_EQ(ResultFilePath("flat", "/r", 2, 3), QString());
}

TEST(ResultFolderNames, APlotBelongsToItsRunOnly) {
    // Both numbers are compared whole. For run 1_3, eye_11_3.png ends in "1_3.png" yet belongs to
    // column 11, so comparing the end of the name would not do. A name without a leading word,
    // such as 1_2.png, is not a plot.
    const struct {
        const char* name;
        int column;
        int split;
        bool belongs;
    } cases[] = {{"eye_1_2.png", 1, 2, true},   {"eye_1_2.png", 1, 22, false},
                 {"eye_11_3.png", 1, 3, false}, {"eye_1_33.png", 1, 3, false},
                 {"1_2.png", 1, 2, false},      {"bathtub_curve_12_3.png", 12, 3, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPlotOfRun(c.name, c.column, c.split), c.belongs)
            << c.name << " " << c.column << "_" << c.split;
}

TEST(ResultFolderNames, LabelsAreTheWordsOfTheName) {
    // The ending and the two run numbers are dropped; the words left are joined with blanks and
    // capitalised.
    EXPECT_EQ(PlotLabel("bathtub_curve_1_2.png", "png"), "Bathtub Curve");
    EXPECT_EQ(PlotLabel("eye_1_2.png", "png"), "Eye");
    EXPECT_EQ(PlotLabel("eye_diagram_10_12.svg", "svg"), "Eye Diagram");
}

TEST(ResultLines, PropertyAndValueOfEveryLine) {
    const struct {
        const char* line;
        const char* property;
        const char* value;
    } cases[] = {{"Eye height,0.12", "Eye height", "0.12"},
                 {"a,b,c", "a", "b"},
                 {"Eye width,", "Eye width", ""},
                 {"no comma here", "no comma here", ""},
                 {"", "", ""}};
    for (const auto& c : cases) {
        // The property ends at the first comma and the value at the second, so "a,b,c" loses its
        // c. Without a comma the whole line is the property and the value is empty.
        const ResultRow row = ParseResultLine(c.line);
        EXPECT_EQ(row.property, c.property) << c.line;
        EXPECT_EQ(row.value, c.value) << c.line;
    }
}

TEST(ResultLines, PrecisionAppliesToNumbersOnly) {
    // Precision counts significant digits, not decimals: with 3, 123456 turns into 1.23e+05. A
    // number followed by a unit is text and stays unchanged, and -1 switches the formatting off.
    EXPECT_EQ(FormatResultValue("0.123456", 3), "0.123");
    EXPECT_EQ(FormatResultValue("123456", 3), "1.23e+05");
    EXPECT_EQ(FormatResultValue("abc", 3), "abc");
    EXPECT_EQ(FormatResultValue("12.5 mV", 3), "12.5 mV");
    EXPECT_EQ(FormatResultValue("0.123456", -1), "0.123456");
}

TEST(ResultLines, SplitValueOfARowIsTakenWhereItExists) {
    // Row r is the r-th line after the heading, as the table shows them.
    const QString text = "Heading,Value\r\n\r\nEye height,0.5\nEye width\nJitter,abc\n";
    // The heading and the blank line are skipped, so row 0 is "Eye height", row 1 "Eye width" and
    // row 2 "Jitter".
    EXPECT_EQ(SplitPlotValue(text, 0), std::optional<double>(0.5));
    // A row without "," and a row beyond the file give no value.
    EXPECT_EQ(SplitPlotValue(text, 1), std::nullopt);
    // Out-of-range rows, negative ones included, answer with no value, which callers can tell
    // apart from a real 0.
    EXPECT_EQ(SplitPlotValue(text, 9), std::nullopt);
    EXPECT_EQ(SplitPlotValue(text, -1), std::nullopt);
    // Text that is not a number counts as 0.
    EXPECT_EQ(SplitPlotValue(text, 2), std::optional<double>(0.0));
    // Without a heading every line is a row.
    EXPECT_EQ(SplitPlotValue("Eye height,0.5\nJitter,2\n", 1), std::optional<double>(2.0));
}

TEST(ResultLines, AHeadingNamesTheValueColumn) {
    // The second field decides: Value or Values, in either case and with blanks around it. The
    // first field must not be empty, and "Value,1" is an ordinary row because its second field is
    // a number.
    for (const char* heading : {"Property,Value", "Name,value", "Parameter, Values "})
        EXPECT_TRUE(IsResultHeading(heading)) << heading;
    for (const char* row : {"Eye height,0.5", "Value,1", "Status,PASS", ",Value", "Value"})
        EXPECT_FALSE(IsResultHeading(row)) << row;
}

TEST(ResultLines, SplitPlotRangePadsTheSpread) {
    // The values 1 and 3 have a spread of 2 and get an eighth of it, 0.25, on both sides. Equal
    // values have no spread but still need an axis with some height: 5 gets 10 on both sides,
    // while -2 and 0 get 1. No values at all give 0 to 1.
    const struct {
        QVector<double> values;
        double low;
        double high;
    } cases[] = {
        {{5, 5, 5}, -5, 15}, {{-2, -2}, -3, -1}, {{1, 3}, 0.75, 3.25}, {{0, 0}, -1, 1}, {{}, 0, 1},
    };
    for (const auto& c : cases) {
        const auto [low, high] = SplitPlotYRange(c.values);
        EXPECT_DOUBLE_EQ(low, c.low);
        EXPECT_DOUBLE_EQ(high, c.high);
    }
}

TEST(ResultFolderNames, DefaultResultsPathUsesTheProjectBaseName) {
    // The base name ends at the first dot, so "link.v2.harloe" gives "link". The folder comes from
    // the first argument, not from the project's path.
    EXPECT_EQ(DefaultResultsPath("/w", "/p/link.v2.harloe"), "/w/veldra_results_link");
}

// These cases need an open configuration, which the temporary-folder fixture above does not have.
class DefaultResultsPathTest : public testing_support::ConfigurationTest {};

TEST_F(DefaultResultsPathTest, AnEmptyResultsPathOfTheDefaultColumnGetsTheDefault) {
    const QString project = WriteProject(
        "link.harloe",
        "<HARLO columns=\"2\"><settings><outputs><param name=\"Results path\" gui_index=\"400\">"
        "<column no=\"1\" value=\"\"/><column no=\"2\" value=\"keep\"/></param>"
        "<param name=\"Plot File Type\"><column no=\"1\" value=\"\"/></param>"
        "</outputs></settings><topology><component name=\"TX\" type=\"TX\"/>"
        "<component name=\"RX\" type=\"RX\"/></topology></HARLO>");
    ASSERT_TRUE(Open(project)) << lines_.join("").toStdString();
    QDomElement outputs = config_->document()
                              ->documentElement()
                              .firstChildElement("settings")
                              .firstChildElement("outputs");
    QDomElement path = outputs.firstChildElement("param");
    QDomElement other = path.nextSiblingElement("param");
    // This parameter is empty as well, but it is not the results path, so it is refused. The
    // return value tells whether something was filled in.
    EXPECT_FALSE(FillDefaultResultsPath(*config_, other));
    ASSERT_TRUE(FillDefaultResultsPath(*config_, path));
    EXPECT_EQ(GetNodeColumnValue(path, 1, false),
              config_->workDirectory() + "/veldra_results_link");
    // Only the default column is filled; the text of column 2 survives.
    EXPECT_EQ(GetNodeColumnValue(path, 2, false), "keep");
    // A value is never replaced.
    EXPECT_FALSE(FillDefaultResultsPath(*config_, path));
    config_->SetDefaultColumn(2);
    // With column 2 as the default, its "keep" is the value that blocks the filling.
    EXPECT_FALSE(FillDefaultResultsPath(*config_, path));
}

}  // namespace
}  // namespace harlo
