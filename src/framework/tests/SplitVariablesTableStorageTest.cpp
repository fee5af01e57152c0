/*
 * Checks how a split table is loaded from and written to CSV files and the variables element of a
 * project document. A test puts raw bytes in a temporary folder or builds a small XML document,
 * runs the load or dump, and compares names, values and output with literals. The fixture's table
 * logs into a string list, so messages can be compared word for word. The table-driven failure
 * tests start from a filled table and count Changed signals, because a refused load must keep the
 * old content. The log grows through a test and has to be cleared before the next exact
 * comparison.
 */
#include "framework/SplitVariablesTable.h"

#include "SplitVariablesTestSupport.h"
#include "framework/EncryptedFile.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace harlo {
namespace {

using testing_support::FillTable;
using testing_support::NamesOf;
using testing_support::ValuesOf;

class SplitVariablesStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // folder that could not be made.
        ASSERT_TRUE(dir.isValid());
        table.setLogger(std::make_shared<StringListPrefixLogger>(5, &log));
    }

    // Opening with WriteOnly truncates, so a second call with the default name replaces the first
    // file. No Text flag is set: the line ends reach the disk byte for byte, which the CSV cases
    // depend on. The QFile destructor flushes and closes before the path is returned, so the table
    // reads the complete content.
    QString WriteFile(const QByteArray& bytes, const QString& name = "vars.csv") {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, since the fatal macros can only be used in functions that
        // return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QByteArray ReadFile(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir dir;
    // Declared before the table because the table's logger holds a pointer to it: members are
    // destroyed in reverse order, so the list outlives the table.
    QStringList log;
    SplitVariablesTable table;
};

TEST_F(SplitVariablesStorageTest, CsvLoadsSortedAndWritesBackWithLineFeeds) {
    // With and without a final line end; both give the same table and the same file.
    const QByteArray inputs[] = {"B,A\r\n1,2\r\n3,4", "B,A\r\n1,2\r\n3,4\r\n"};
    for (const QByteArray& input : inputs) {
        SplitVariablesTable loaded;
        // The new table shares the fixture's logger, otherwise the check for an empty log below
        // would prove nothing about it.
        loaded.setLogger(table.logger());
        QSignalSpy changed(&loaded, &SplitVariablesTable::Changed);
        ASSERT_TRUE(loaded.LoadFromVariableFile(WriteFile(input), false));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(loaded.SplitCount(), 2);
        // Columns come in as B,A and are held by name, so index 0 is A. The input row 1,2
        // therefore leaves as 2,1, and the file ends without a line feed after the last row.
        EXPECT_EQ(ValuesOf(loaded, "A"), (QStringList{"2", "4"}));
        EXPECT_EQ(ValuesOf(loaded, "B"), (QStringList{"1", "3"}));

        const QString out = dir.filePath("sub/out.csv");  // missing folder is made
        ASSERT_TRUE(loaded.DumpToCSV(out));
        EXPECT_EQ(ReadFile(out), QByteArray("A,B\n2,1\n4,3"));
        EXPECT_TRUE(log.isEmpty()) << log.join("|").toStdString();
    }
}

TEST_F(SplitVariablesStorageTest, CsvKeepsBlanksInsideValuesAndSkipsUnnamedEmptyColumns) {
    // Blanks around a field go, the one inside "x 1" stays. The blank line makes no split, and the
    // doubled carriage return before the line feed ends one row without adding another. The last
    // row, 2 followed by two commas, leaves B empty in split 2.
    const QString in = WriteFile("  A,,B  \n\n x 1,,y\r\r\n2,,\n");
    ASSERT_TRUE(table.LoadFromVariableFile(in, false));
    EXPECT_EQ(NamesOf(table), (QStringList{"A", "B"}));
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"x 1", "2"}));
    EXPECT_EQ(ValuesOf(table, "B"), (QStringList{"y", ""}));
    // An unnamed column that holds a value would lose it: refused where it is.
    const QString valued = WriteFile("  A,,B  \n\n x 1,ignored,y\r\r\n2,3,\n", "valued.csv");
    log.clear();
    EXPECT_FALSE(table.LoadFromVariableFile(valued, false));
    EXPECT_EQ(log, QStringList{"ERROR: Failed to parse variable file '" + valued +
                               "'\nThe split table file " + valued +
                               " has no name at line 1, column 5 of its header, over the value "
                               "'ignored' at line 3: a column without a name would be dropped.\n"});
    // A name of blanks is no name: skipped over an empty column, refused over a value.
    ASSERT_TRUE(table.LoadFromVariableFile(WriteFile("A, ,B\n1,,2\n", "blank.csv"), false));
    EXPECT_EQ(NamesOf(table), (QStringList{"A", "B"}));
    log.clear();
    EXPECT_FALSE(table.LoadFromVariableFile(WriteFile("A, ,B\n1,x,2\n", "blank2.csv"), false));
    // Fatal on purpose: front() on an empty list is undefined, so the test must stop here if
    // nothing was logged.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().contains("has no name at line 1, column 3 of its header, over the "
                                     "value 'x' at line 2"))
        << log.front().toStdString();
}

TEST_F(SplitVariablesStorageTest, BadCsvFailsAndLeavesTheTableAsItWas) {
    FillTable(table, {{"K", {"keep"}}});
    // %1 stands for the file's path; the parse failure, which names the file, follows every
    // message about the content.
    struct Case {
        QByteArray content;
        QString message;
    };
    // Positions count from 1 and in characters, not bytes. In the last case the two bytes C3 A9
    // form one character, so the stray FF is at column 2; in the case before it, 3, comma and x
    // take columns 1 to 3 and the control character is at 4. A duplicate name is caught both next
    // to its twin and with another column between.
    const Case cases[] = {
        {"A,B\n1,2,3\n",
         "ERROR: The split table file %1 has 3 fields at line 2, where its header "
         "(line 1) has 2.\n"},
        {"A,A\n1,2\n", "ERROR: Duplicated variable name A found.\n"},
        {"B,A,B\n1,2,3\n", "ERROR: Duplicated variable name B found.\n"},
        {"\r\n\n\r", "ERROR: The split table file %1 holds nothing but blanks and line breaks.\n"},
        {"A\n\001\n",
         "ERROR: The split table file %1 holds the control character 0x01 at line 2, column 1; "
         "only text can go into a project.\n"},
        {"A,B\r\n1,2\r\n3,x\x1b\r\n",
         "ERROR: The split table file %1 holds the control character 0x1B at line 3, column 4; "
         "only text can go into a project.\n"},
        {"A\n\xc3\xa9\xff\n",
         "ERROR: The split table file %1 holds bytes that are not UTF-8 text at line 2, column 2; "
         "only text can go into a project.\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file name, so a path in a message can only belong to the case at
        // hand.
        const QString path = WriteFile(c.content, QString("bad%1.csv").arg(n++));
        const QString parse = "ERROR: Failed to parse variable file '" + path + "'";
        QStringList expected{parse};
        // A duplicate name is reported alone, without the parse line. Any other content message
        // becomes the second line of the parse entry, in the same log item; mid(7) cuts its
        // leading "ERROR: ", which is seven characters long.
        if (c.message.startsWith("ERROR: Duplicated"))
            expected = QStringList{c.message};
        else if (!c.message.isEmpty())
            expected = QStringList{parse + "\n" + c.message.arg(path).mid(7)};
        // A new spy for each case starts again at zero, so a signal is charged to the case that
        // sent it.
        QSignalSpy changed(&table, &SplitVariablesTable::Changed);
        log.clear();
        EXPECT_FALSE(table.LoadFromVariableFile(path, false)) << c.content.toStdString();
        EXPECT_EQ(log, expected) << c.content.toStdString();
        EXPECT_EQ(changed.count(), 0);
        // The table still has its one variable: a file must be checked in full before it may
        // replace the content.
        EXPECT_EQ(NamesOf(table), QStringList{"K"});
        EXPECT_EQ(ValuesOf(table, "K"), QStringList{"keep"});
    }
}

TEST_F(SplitVariablesStorageTest, MissingOrEmptyCsvReportsTheReadAndTheParse) {
    const QString missing = dir.filePath("none.csv");
    EXPECT_FALSE(table.LoadFromVariableFile(missing, false));
    // The reader's own line first, as for any text file that is not there, then why.
    EXPECT_EQ(log, (QStringList{"FATAL: File Read Error::Can not read the  file: " + missing +
                                    "\nThe split table file " + missing +
                                    " cannot be read: it does not exist.\n",
                                "ERROR: Failed to parse variable file '" + missing + "'"}));
    log.clear();
    const QString empty = WriteFile("", "empty.csv");
    EXPECT_FALSE(table.LoadFromVariableFile(empty, false));
    // Here the file can be read, so the reader logs nothing and there is a single entry: the
    // reason is joined to the parse line, not to a read error as for the missing file.
    EXPECT_EQ(log, (QStringList{"ERROR: Failed to parse variable file '" + empty +
                                "'\nThe split table file " + empty + " is empty.\n"}));
}

TEST_F(SplitVariablesStorageTest, EncryptedCsvIsReadAsItsBytesNotDeciphered) {
    TestKey key;
    const QString path = dir.filePath("enc.csv");
    ASSERT_TRUE(WriteEncryptedFile("A\n1\n", path.toStdString()));
    // The result is deliberately not checked. Whether the cipher bytes are taken or refused as CSV
    // does not matter, only that the plain name does not appear.
    table.LoadFromVariableFile(path, false);
    // Deciphered, the file would give exactly the variable A; its cipher bytes never do.
    EXPECT_NE(NamesOf(table), QStringList{"A"});
}

TEST_F(SplitVariablesStorageTest, HeaderOnlyCsvGivesAnEmptyTableThatWillNotDump) {
    ASSERT_TRUE(table.LoadFromVariableFile(WriteFile("A,B\r\n"), false));
    // Columns without splits count as empty, although VariableCount is 2. Loading such a file
    // succeeds without a message; it is the dump that warns and makes no file.
    EXPECT_EQ(table.SplitCount(), 0);
    EXPECT_EQ(table.VariableCount(), 2);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_FALSE(table.DumpToCSV(dir.filePath("out.csv")));
    EXPECT_EQ(log, QStringList{"WARNING: SplitVariablesTable is empty.\n"});
    EXPECT_FALSE(QFile::exists(dir.filePath("out.csv")));

    // Adding a variable opens split 1 for every variable, not only the new one.
    table.AddVariable("C");
    EXPECT_EQ(table.SplitCount(), 1);
    for (const char* name : {"A", "B", "C"}) EXPECT_EQ(ValuesOf(table, name), QStringList{""});
    // The arguments are value, variable, split, with splits counted from 1. One filled cell beside
    // two empty ones gives the row "1,," in the file.
    EXPECT_TRUE(table.Set("1", "A", 1));
    EXPECT_TRUE(table.DumpToCSV(dir.filePath("out.csv")));
    EXPECT_EQ(ReadFile(dir.filePath("out.csv")), QByteArray("A,B,C\n1,,"));
}

TEST_F(SplitVariablesStorageTest, DumpToCsvRefusesAnEmptyPath) {
    // The table is filled first so that the refusal comes from the path and not from the check for
    // an empty table.
    FillTable(table, {{"A", {"1"}}});
    EXPECT_FALSE(table.DumpToCSV(""));
    EXPECT_EQ(log, QStringList{"ERROR: SplitVariablesTable::DumpToCSV empty path to the file was "
                               "given.\n"});
}

TEST_F(SplitVariablesStorageTest, CsvAppendMergesIntoAFilledTable) {
    FillTable(table, {{"A", {"1"}}});
    QSignalSpy changed(&table, &SplitVariablesTable::Changed);
    // The blank line is skipped, so 7 belongs to split 1 and lands beside the 1 of A instead of
    // opening a second split.
    ASSERT_TRUE(table.LoadFromVariableFile(WriteFile("B\n\n7\n"), true));
    EXPECT_EQ(changed.count(), 2);  // once by the merge, once by the load
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"1"}));
    EXPECT_EQ(ValuesOf(table, "B"), (QStringList{"7"}));

    // Appending to an empty table simply takes the file.
    SplitVariablesTable fresh;
    ASSERT_TRUE(fresh.LoadFromVariableFile(WriteFile("C\n5\n", "c.csv"), true));
    EXPECT_EQ(NamesOf(fresh), QStringList{"C"});
}

// A small project document with a node before and after the variables.
QDomDocument ProjectDocument(const QString& variablesXml) {
    QDomDocument document;
    // The rows value 9 matches no table used here, so a dump that forgot to update it would show.
    // The first and last elements make the position of the variables element visible.
    const QString text = "<HARLO rows=\"9\"><first/>" + variablesXml + "<last/></HARLO>";
    EXPECT_TRUE(document.setContent(text));
    return document;
}

TEST_F(SplitVariablesStorageTest, DumpToDomReplacesVariablesInPlaceAndReadsBack) {
    // B goes in before A to show that the output follows name order: value1 is A and value2 is B.
    // The empty second value of B must survive the round trip.
    FillTable(table, {{"B", {"1", ""}}, {"A", {"x y", "2"}}});
    QDomDocument document = ProjectDocument(
        "<variables><var_list count=\"1\" value1=\"Z\"/>"
        "<row no=\"1\" value1=\"3\"/></variables>");
    ASSERT_TRUE(table.DumpToDom(document));

    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.attribute("rows"), "2");
    QStringList order;
    // Only direct children of the root are walked. Removing the old element and appending a new
    // one would put variables after last and fail here.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    EXPECT_EQ(order, (QStringList{"first", "variables", "last"}));
    const QDomElement varList = root.firstChildElement("variables").firstChildElement("var_list");
    EXPECT_EQ(varList.attribute("count"), "2");
    EXPECT_EQ(varList.attribute("value1"), "A");
    EXPECT_EQ(varList.attribute("value2"), "B");
    // The first step reaches the row of split 1, the second that of split 2, where value1 holds
    // the 2 of A.
    const QDomElement row2 = varList.nextSiblingElement("row").nextSiblingElement("row");
    EXPECT_EQ(row2.attribute("no"), "2");
    EXPECT_EQ(row2.attribute("value1"), "2");

    SplitVariablesTable back;
    QSignalSpy changed(&back, &SplitVariablesTable::Changed);
    // Reading starts from the root, not from the variables element, and sends one signal for the
    // whole table.
    ASSERT_TRUE(back.ReadFromElement(root));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(back.SplitCount(), 2);
    EXPECT_EQ(NamesOf(back), NamesOf(table));
    for (const QString& name : NamesOf(table))
        EXPECT_EQ(ValuesOf(back, name), ValuesOf(table, name));
}

TEST_F(SplitVariablesStorageTest, DumpToDomAppendsWhenThereIsNoVariablesElement) {
    FillTable(table, {{"A", {"1"}}});
    QDomDocument document = ProjectDocument("");
    ASSERT_TRUE(table.DumpToDom(document));
    // With nothing to replace, the new element goes to the end, behind last.
    EXPECT_EQ(document.documentElement().lastChildElement().tagName(), "variables");
}

TEST_F(SplitVariablesStorageTest, DumpToDomWithoutRootElementFailsInsteadOfDroppingTheTable) {
    FillTable(table, {{"A", {"1"}}});
    // A document built without content has a null documentElement, so there is nowhere to put the
    // table.
    QDomDocument document;
    EXPECT_FALSE(table.DumpToDom(document));
    EXPECT_EQ(log, QStringList{"ERROR: SplitVariablesTable::DumpToDom the document has no root "
                               "element.\n"});
}

TEST_F(SplitVariablesStorageTest, ReadFromElementFailuresKeepTheTable) {
    FillTable(table, {{"K", {"keep"}}});
    struct Case {
        QString variables;
        QString message;
    };
    const QString none = "INFO: No variables were found.\n";
    // A missing count, a count of 0, a list without rows and a document without variables all mean
    // that there is no table, which is only an INFO message. A count that is present but unusable
    // is an ERROR that quotes it. Both return false, so a caller can't tell them apart by the
    // result.
    const Case cases[] = {
        {"<variables><var_list count=\"2\" value1=\"A\" value2=\"B\"/></variables>", none},
        {"<variables><var_list value1=\"A\"/><row value1=\"1\"/></variables>", none},
        // A count that is there but no number is refused by name, not taken for no table.
        {"<variables><var_list count=\"x\" value1=\"A\"/><row value1=\"1\"/></variables>",
         "ERROR: The split table of the project is not read: <var_list count=\"x\"> cannot be "
         "its number of variables: it is not a whole number.\n"},
        {"<variables><var_list count=\"0\"/><row/></variables>", none},
        // A count past the highest name, or an empty one, is said as such.
        {"<variables><var_list count=\"2\" value1=\"A\"/><row value1=\"1\"/></variables>",
         "ERROR: The split table of the project is not read: <var_list count=\"2\"> cannot be "
         "its number of variables: the element holds 1 variable name attribute(s).\n"},
        {"<variables><var_list count=\"\" value1=\"A\"/><row value1=\"1\"/></variables>",
         "ERROR: The split table of the project is not read: <var_list count=\"\"> cannot be "
         "its number of variables: the count is missing.\n"},
        {"", none},
        {"<variables><var_list count=\"2\" value1=\"A\" value2=\"A\"/><row/></variables>",
         "ERROR: Duplicated variable name A found.\n"},
    };
    for (const Case& c : cases) {
        QSignalSpy changed(&table, &SplitVariablesTable::Changed);
        log.clear();
        // The temporary document lives until the end of this full expression, so the element stays
        // valid during the call.
        EXPECT_FALSE(table.ReadFromElement(ProjectDocument(c.variables).documentElement()))
            << c.variables.toStdString();
        EXPECT_EQ(log, QStringList{c.message}) << c.variables.toStdString();
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(NamesOf(table), QStringList{"K"});
        EXPECT_EQ(ValuesOf(table, "K"), QStringList{"keep"});
    }
}

TEST_F(SplitVariablesStorageTest, ReadFromElementTakesNestedRowsAndSkipsEmptyNames) {
    const QDomDocument document = ProjectDocument(
        "<variables><var_list count=\"3\" value1=\"B\" value3=\"A\"/>"
        "<row no=\"7\" value1=\"b1\" value3=\"a1\"/>"
        "<group><row value3=\"a2\"/></group></variables>");
    // Numbers in the attribute names link a value to its variable: value2 is absent and gets no
    // column, yet value3 still belongs to A. Rows are numbered by their order in the document, so
    // no="7" becomes split 1 and the row inside group becomes split 2. That row has no value1,
    // which leaves B empty there.
    ASSERT_TRUE(table.ReadFromElement(document.documentElement()));
    EXPECT_EQ(table.SplitCount(), 2);
    EXPECT_EQ(NamesOf(table), (QStringList{"A", "B"}));
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"a1", "a2"}));
    EXPECT_EQ(ValuesOf(table, "B"), (QStringList{"b1", ""}));
}

}  // namespace
}  // namespace harlo
