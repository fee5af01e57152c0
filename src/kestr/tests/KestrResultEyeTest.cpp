/*
 * Follows eye measurements from a CSV file to the report. LoadEyeMeasurements of a case judges
 * each value against the case's limits and signs and yields text rows plus a column count;
 * KestrResultTableModel needs both, since the count tells it which rows belong to one load, and it
 * highlights the selected load in the view and in its HTML. The remaining tests cover the report
 * pages: the fixed head, the escaping of case texts and the PDF file name.
 */
#include "kestr/KestrReportHtml.h"
#include "kestr/KestrResultTableModel.h"
#include "support/KestrFixture.h"

#include <QColor>
#include <QRegularExpression>

namespace kestr {
namespace {

using kestr_test::KestrFixture;

class KestrResultEyeTest : public KestrFixture {
protected:
    // Both lists are bracketed texts with matching entries. A NaN limit takes its entry out, and
    // the remaining ones pair with the CSV columns in order. Both must be set before
    // LoadEyeMeasurements, which reads them from the case.
    std::shared_ptr<KestrData> CaseWith(const QString& limits, const QString& signs) {
        auto data = NewCase();
        data->eyePassFail_ = limits;
        data->eyePassFailSign_ = signs;
        return data;
    }
    // Each row holds load, column name, value, verdict and limit.
    QList<QStringList> rows_;
    // Starts at a count no load can give, so a test notices if it was not set.
    int columns_ = -1;
};

TEST_F(KestrResultEyeTest, ChecksEachColumnAgainstItsLimitAndSign) {
    // [1 NaN 2] with signs [1 1 -1]: column 0 is a maximum of 1, column 1 a minimum of 2.
    auto data = CaseWith("[1 NaN 2]", "[1 1 -1]");
    // Mixed line ends and a blank line are part of the input and must not shift the loads: the
    // first data line is the node, the next Load 1, then Load 2. The NaN limit is skipped, so H is
    // judged by the third entry, a minimum of 2, and 1.9 fails.
    const QString path = WriteFile("a_ber_meas.dat", "W,H\r\n1,2\n\n1.5,1.9\nNaN,5\n");
    // Load 0 is requested, yet the rows of all the file's loads come back.
    ASSERT_TRUE(data->LoadEyeMeasurements(path, 0, rows_, columns_));
    EXPECT_EQ(columns_, 2);
    const QList<QStringList> expected{
        {"Node", "W", "1", "PASS", "1"},     {"Node", "H", "2", "PASS", "2"},
        {"Load 1", "W", "1.5", "FAIL", "1"}, {"Load 1", "H", "1.9", "FAIL", "2"},
        {"Load 2", "W", "NaN", "FAIL", "1"}, {"Load 2", "H", "5", "PASS", "2"}};
    EXPECT_EQ(rows_, expected);
}

TEST_F(KestrResultEyeTest, PassFailRuleTable) {
    // Sign 1 passes values up to and including the limit, so 1 against 1 passes and 2 fails. Sign
    // -1 passes values from the limit upwards, so 0.5 fails. Sign 0 passes a number as large as
    // 1e9, but NaN still fails.
    const struct {
        const char* value;
        const char* limit;
        const char* sign;
        const char* verdict;
    } cases[] = {
        {"2", "1", "1", "FAIL"},    {"1", "1", "1", "PASS"},   {"0.5", "1", "1", "PASS"},
        {"0.5", "1", "-1", "FAIL"}, {"1", "1", "-1", "PASS"},  {"9", "1", "-1", "PASS"},
        {"1e9", "1", "0", "PASS"},  {"NaN", "1", "0", "FAIL"}, {"NaN", "1", "-1", "FAIL"},
        {"abc", "1", "-1", "FAIL"},  // not a number reads as 0, below the minimum
    };
    for (const auto& c : cases) {
        auto data = CaseWith(QString("[%1]").arg(c.limit), QString("[%1]").arg(c.sign));
        // Row 0 must belong to this case, not to the one before.
        rows_.clear();
        ASSERT_TRUE(data->LoadEyeMeasurements(WriteFile("m.dat", QByteArray("M\n") + c.value), 0,
                                              rows_, columns_));
        // value() yields an empty text for a missing row or cell, so an absent result shows up as
        // a mismatch instead of an index failure.
        EXPECT_EQ(rows_.value(0).value(3), c.verdict) << c.value << " " << c.limit << " " << c.sign;
    }
}

TEST_F(KestrResultEyeTest, RefusesWithItsMessages) {
    // Two data lines give the node and Load 1, which makes load 2 the first one out of reach.
    const QString twoCols = WriteFile("two.dat", "W,H\n1,2\n3,4\n");
    // In order: lists of different length, limits that are all NaN, an empty path, a load past the
    // end of the file, and three limits for two columns.
    const struct {
        const char* limits;
        const char* signs;
        QString path;
        int load;
        QString message;
    } cases[] = {
        {"[1 2]", "[1]", twoCols, 0,
         "ERROR: Inconsistent number of eye_pass_fail parameters in input Platform File.\n"},
        {"[NaN NaN]", "[1 1]", twoCols, 0,
         "ERROR: Nothing was requested to show in input Platform File.\n"},
        {"[1 2]", "[1 1]", QString(), 0, "ERROR: Can not open Eye Measurements CSV File : \n"},
        {"[1 2]", "[1 1]", twoCols, 2,
         "ERROR: Corrupted Eye Measurements CSV File: '" + twoCols +
             "', has no data for requested load = 2\n"},
        {"[1 2 3]", "[1 1 1]", twoCols, 0,
         "ERROR: The data in Eye Measurements CSV File : " + twoCols +
             " doesn't match the one requested to show in input Platform File.\n"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the comparison below proves that a refusal logs exactly one
        // message and nothing else.
        lines_.clear();
        rows_.clear();
        EXPECT_FALSE(
            CaseWith(c.limits, c.signs)->LoadEyeMeasurements(c.path, c.load, rows_, columns_));
        EXPECT_EQ(lines_, QStringList{c.message});
        EXPECT_TRUE(rows_.isEmpty());
    }
}

TEST_F(KestrResultEyeTest, CorruptLineKeepsRowsOfEarlierLines) {
    const QString path = WriteFile("c.dat", "W,H\n1,2\n3,4,5\n6,7\n");
    EXPECT_FALSE(CaseWith("[1 2]", "[1 1]")->LoadEyeMeasurements(path, 0, rows_, columns_));
    EXPECT_EQ(lines_, QStringList{"ERROR: Corrupted Eye Measurements CSV File : " + path + "\n"});
    EXPECT_EQ(rows_.size(), 2);
    // One data line serves the node only.
    lines_.clear();
    rows_.clear();
    const QString one = WriteFile("one.dat", "W\n1\n");
    EXPECT_FALSE(CaseWith("[1]", "[1]")->LoadEyeMeasurements(one, 1, rows_, columns_));
    EXPECT_EQ(lines_, QStringList{"ERROR: Corrupted Eye Measurements CSV File: '" + one +
                                  "', has no data for requested load = 1\n"});
}

TEST_F(KestrResultEyeTest, VihlacColumnNeedsSeveralDataRows) {
    const QString path = WriteFile("v.dat", "W,CALC_VIHLAC\n1,2\n");
    // One dispatched line drops the CALC_VIHLAC column and leaves one row for the node; two lines
    // keep it and give two rows. That is why the expected row count equals the number of lines.
    for (int tableRows : {1, 2}) {
        auto data = CaseWith("[5 5]", "[1 1]");
        for (int r = 0; r < tableRows; ++r) ASSERT_TRUE(data->DispatchLine("ISI a.tr0 n1"));
        rows_.clear();
        ASSERT_TRUE(data->LoadEyeMeasurements(path, 0, rows_, columns_));
        EXPECT_EQ(rows_.size(), tableRows) << tableRows;
    }
}

// With the VIHLAC column left out the rows of a load are the columns shown, so the selected
// load's rows are the ones highlighted and bold, whatever the file's column count.
TEST_F(KestrResultEyeTest, DroppedVihlacColumnKeepsTheSelectedLoadsRows) {
    const QString path =
        WriteFile("v.dat", "EH,CALC_VIHLAC,EW\n1,2,3\n4,5,6\n7,8,9\n");  // node, loads 1, 2
    // The limits still need an entry for the column that is dropped: three for the three columns
    // in the file.
    auto data = CaseWith("[5 5 5]", "[1 1 1]");
    ASSERT_TRUE(data->DispatchLine("ISI a.tr0 n1"));
    ASSERT_TRUE(data->LoadEyeMeasurements(path, 1, rows_, columns_));
    // Three loads of two shown columns make six rows, and Load 1 owns rows 2 and 3. Grouping by
    // the file's three columns would mark rows 3 to 5 instead.
    EXPECT_EQ(columns_, 2);
    KestrResultTableModel table(rows_, columns_);
    table.setSelectedLoad(1);
    ASSERT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.loadCount(), 3);
    QStringList highlighted;
    for (int r = 0; r < table.rowCount(); ++r)
        if (table.data(table.index(r, 0), Qt::BackgroundRole).isValid())
            highlighted << table.data(table.index(r, 0)).toString() + " " +
                               table.data(table.index(r, 1)).toString();
    EXPECT_EQ(highlighted, QStringList({"Load 1 EH", "Load 1 EW"}));
    const QString html = table.toHtml();
    EXPECT_EQ(html.count("<tr style = \"font-weight:bold\"><td>Load 1</td>"), 2) << html;
    // Counted without the row text, so a bold row of another load would raise the number.
    EXPECT_EQ(html.count("font-weight:bold"), 2) << html;
}

TEST_F(KestrResultEyeTest, HeadTextIsExact) {
    const QString head = KestrReportHead();
    const QString start =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><meta "
        "http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>KESTR Results "
        "Report</title><meta name=\"generator\" content=\"";
    const QString end =
        "\"><style type=\"text/css\">body {  background-color: white;  margin:10px; }h1 {  color: "
        "#990000;   font-size: x-large; }h2 {  color: #990000;  font-size: medium; "
        "}p,h1,h2,div.content div {  max-width: 600px;  width: auto !important; width: 600px; "
        "}th,td {text-align: left; border: 1px solid black; padding: 2px;}table {border: 2px "
        "solid black; width: 100%; border-collapse: collapse;}pre.codeinput {  background: "
        "#EEEEEE;  padding: 10px; }@media print {  pre.codeinput {word-wrap:break-word; "
        "width:100span.keyword {color: #0000FF}span.comment {color: #228B22}span.string {color: "
        "#A020F0}span.untermstring {color: #B20000}span.syscmd {color: #B28C00}pre.codeoutput {  "
        "color: #666666;  padding: 10px; }pre.error {  color: red; }p.footer {  text-align: "
        "right;  font-size: xx-small;  font-weight: lighter;  font-style: italic;  color: gray; "
        "}</style></head>";
    // These two checks must stop the test, because the length of the middle part is worked out
    // from both ends.
    ASSERT_TRUE(head.startsWith(start)) << head;
    ASSERT_TRUE(head.endsWith(end)) << head;
    const QString middle = head.mid(start.size(), head.size() - start.size() - end.size());
    // The generator text and the time vary, so they are matched by shape: some text, then a date
    // such as 2000-01-31T08:05:09.
    const QRegularExpression generatorAndDate(
        "^(.+)\"><meta name=\"date\" content=\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$");
    EXPECT_TRUE(generatorAndDate.match(middle).hasMatch()) << middle;
}

TEST_F(KestrResultEyeTest, ReportPagesEscapeCaseTexts) {
    auto data = NewCase();
    data->bus_ = "A<B";
    ASSERT_TRUE(data->DispatchLine("ISI a&b.tr0 n<1 b.tr0 n2 X=1"));
    // Loads are filled in directly, with markup in the second, the one ReportPages(2) selects.
    // Load numbers start at 1 here, so 2 picks L<2>.
    data->table(0)->rows()[0].loads = QStringList{"L1", "L<2>", "L3"};
    data->SetAlias("a&b.tr0", "/d/<x>.tr0", true);
    const QStringList pages = data->ReportPages(2);
    ASSERT_EQ(pages.size(), 3);  // summary, aliases, the data table
    for (const QString& page : pages) {
        EXPECT_TRUE(page.startsWith("<!DOCTYPE html")) << page;
        EXPECT_TRUE(page.endsWith("</html>")) << page;
    }
    // A signal group that was not set prints as three dashes.
    EXPECT_TRUE(pages[0].contains("<em>Bus:</em>A&lt;B<br/><em>Signal Group:</em>---<br/>"))
        << pages[0];
    EXPECT_TRUE(pages[1].contains("<tr><td>a&amp;b.tr0</td><td>/d/&lt;x&gt;.tr0</td></tr>"))
        << pages[1];
    EXPECT_TRUE(pages[2].contains("<th>Selected Load 2</th>")) << pages[2];
    EXPECT_TRUE(pages[2].contains("<td>n&lt;1</td><td>b.tr0</td><td>n2</td><td>L&lt;2&gt;</td>"))
        << pages[2];
    // The alias path holds <x>; searching all pages together shows that it appears nowhere
    // unescaped.
    EXPECT_FALSE(pages.join("").contains("<x>"));

    // Without aliases: summary and table only; load 0 titles no column, a short row shows none.
    auto plain = NewCase();
    ASSERT_TRUE(plain->DispatchLine("ISI a.tr0 n1"));
    ASSERT_EQ(plain->aliases()->Count(), 1);  // the table line binds its file
    // Removing the only alias makes the alias page disappear, which leaves two pages.
    plain->aliases()->RemoveAt(0);
    const QStringList noAlias = plain->ReportPages(0);
    ASSERT_EQ(noAlias.size(), 2);
    EXPECT_TRUE(noAlias[1].contains("<th>Fall Node</th><th></th><th>Extras</th>")) << noAlias[1];
    EXPECT_TRUE(plain->table(0)->ReportHtml(3).contains("<td></td><td></td></tr>"));
}

TEST_F(KestrResultEyeTest, TableModelHighlightsSelectedLoad) {
    QList<QStringList> rows;
    // Ten rows at four per load: i / 4 labels rows 0 to 3 L0, rows 4 to 7 L1, and rows 8 and 9 L2.
    // Only whole loads are counted, hence a loadCount of 2.
    for (int i = 0; i < 10; ++i)
        rows << QStringList{QString("L%1").arg(i / 4), "M", "", "PASS", "1"};
    KestrResultTableModel model(rows, 4);
    EXPECT_EQ(model.loadCount(), 2);
    model.setSelectedLoad(2);
    const QColor yellow(250, 250, 210, 255);
    // Load 2 starts at row 2 * 4 = 8, so the two leftover rows are marked although their load is
    // incomplete.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(model.data(model.index(i, 0), Qt::BackgroundRole).isValid(), i >= 8) << i;
    EXPECT_EQ(model.data(model.index(9, 1), Qt::BackgroundRole).value<QColor>(), yellow);
    const QString html = model.toHtml();
    EXPECT_EQ(html.count("<tr style = \"font-weight:bold\">"), 2);
    EXPECT_TRUE(
        html.startsWith("<h4>Table Measurement results</h4><table style=\"width:100%\" "
                        "><tr><th>Load</th><th>Eye Meas</th><th>Result</th><th>Pass/"
                        "Fail</th><th>Spec</th></tr>"))
        << html;
    // The empty result text of the row is printed as three dashes.
    EXPECT_TRUE(html.contains("<td>L2</td><td>M</td><td>---</td>"));
    EXPECT_TRUE(html.endsWith("</tr></table>"));

    // Three rows of four per load: no whole load, highlighted yet never bold.
    KestrResultTableModel partial(rows.mid(0, 3), 4);
    partial.setSelectedLoad(0);
    EXPECT_TRUE(partial.data(partial.index(2, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(partial.toHtml().contains("font-weight"));
    // A negative load selects nothing.
    partial.setSelectedLoad(-1);
    EXPECT_FALSE(partial.data(partial.index(0, 0), Qt::BackgroundRole).isValid());
}

TEST_F(KestrResultEyeTest, TableModelEdges) {
    // Rows are grouped into loads by this count, so the constructor refuses zero.
    EXPECT_THROW(KestrResultTableModel({}, 0), std::invalid_argument);
    // Without rows there are no columns, no titles and no HTML at all, not even an empty table.
    KestrResultTableModel empty({}, 3);
    EXPECT_EQ(empty.columnCount(), 0);
    EXPECT_FALSE(empty.headerData(0, Qt::Horizontal).isValid());
    EXPECT_TRUE(empty.toHtml().isEmpty());
    // Seven cells against five known titles: the model gives no header for columns 5 and 6, while
    // the HTML fills their titles with dashes.
    KestrResultTableModel wide({{"a", "b", "c", "d", "e", "<f>", "g"}}, 7);
    EXPECT_EQ(wide.headerData(4, Qt::Horizontal).toString(), "Spec");
    EXPECT_FALSE(wide.headerData(5, Qt::Horizontal).isValid());
    EXPECT_FALSE(wide.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(wide.data(wide.index(0, 0), Qt::ToolTipRole).isValid());
    EXPECT_TRUE(wide.toHtml().contains("<th>Spec</th><th>---</th><th>---</th></tr>"));
    EXPECT_TRUE(wide.toHtml().contains("<td>&lt;f&gt;</td>"));
}

TEST_F(KestrResultEyeTest, ReportNameTakesPdfSuffix) {
    EXPECT_EQ(reportFileName("/p/proj.harloe"), "/p/proj.pdf");
    EXPECT_EQ(reportFileName("/p/summary.txt"), "/p/summary.pdf");
    // Only the file name gets the suffix treatment: the dot in the folder a.b is left alone, and a
    // name without a suffix gains one.
    EXPECT_EQ(reportFileName("/p/a.b/report"), "/p/a.b/report.pdf");
    EXPECT_EQ(reportFileName("/p/x(1).pdf"), "/p/x(1).pdf");
}

}  // namespace
}  // namespace kestr
