// The project sections behind the split-variable, DOE and translation editors, headless: the
// references to undefined variables, the DOE generator's input and the translation tables.
#include "link_editors/ColumnTranslation.h"
#include "link_editors/DoeSweepInput.h"
#include "link_editors/VariableReferenceScan.h"

#include <gtest/gtest.h>

#include <QDomDocument>

// Checks, without any widget, the functions that work on project documents for the link editors:
// finding and removing %name% references, building and checking the generator's input, storing the
// doe_sweep section, and numbering and filling the translation tables. Small helpers build a
// document or a row from literals, the function under test runs, and the result is read back from
// its return value or the same document. QDom elements are handles to shared nodes, so a change
// made through one shows through the others. PrintTo stands in the global namespace, where QString
// lives, so that googletest finds it and prints failing strings as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {
namespace {

// EXPECT is used because googletest's ASSERT macros return without a value and do not compile in a
// function that returns one. Text that does not parse marks the test as failed, and the test goes
// on.
QDomDocument Document(const char* xml) {
    QDomDocument document;
    EXPECT_TRUE(document.setContent(QString::fromUtf8(xml)));
    return document;
}

// Without a match this gives a null element, whose attributes read as empty text, so a missing tag
// shows up as a failed comparison and not as a crash.
QDomElement First(const QDomDocument& document, const QString& tag) {
    return document.elementsByTagName(tag).item(0).toElement();
}

// The references sit in several kinds of attribute: value and use of a column, and filename and
// mult of a Component. X occurs three times, which lets the tests tell a list of names from a
// count of places.
constexpr char kReferences[] = R"xml(<HARLO>
 <topology><component name="TX">
  <param name="a"><column no="1" value="%X%_%B%"/><column no="2" value="%Y% and %X%"/></param>
  <param name="b"><column no="1" use="%Z%"/></param>
 </component></topology>
 <DOVEL><CascadeList><Component filename="ch_%W%.s4p" mult="%X%"/></CascadeList></DOVEL>
</HARLO>)xml";

TEST(VariableReferenceScan, MissingNamesOnceInOrderOfFirstUse) {
    // B is known and drops out. X comes first from the first column, Y follows from the second,
    // and W comes last from the Component's filename.
    const QDomDocument document = Document(kReferences);
    // Only `value` attributes count: %Z% sits in `use`.
    EXPECT_EQ(MissingVariableReferences(document, {"B"}), QStringList({"X", "Y", "W"}));
    EXPECT_EQ(MissingVariableReferences(document, {"B", "W", "X", "Y"}), QStringList());
}

TEST(VariableReferenceScan, RemovingAMissingNameKeepsTheRestOfTheText) {
    QDomDocument document = Document(kReferences);
    // The four are X in both columns of the first parameter, W in filename and X in mult. Only the
    // reference itself goes, percent signs included: "%X%_%B%" becomes "_%B%".
    EXPECT_EQ(RemoveVariableReferences(document, {"X", "W"}), 4);
    const QDomNodeList columns = document.elementsByTagName("column");
    EXPECT_EQ(columns.item(0).toElement().attribute("value"), "_%B%");
    EXPECT_EQ(columns.item(1).toElement().attribute("value"), "%Y% and ");
    EXPECT_EQ(columns.item(2).toElement().attribute("use"), "%Z%");
    const QDomElement component = First(document, "Component");
    EXPECT_EQ(component.attribute("filename"), "ch_.s4p");
    EXPECT_EQ(component.attribute("mult"), "");
    // X is already gone, and an empty name matches nothing.
    EXPECT_EQ(RemoveVariableReferences(document, {"X", ""}), 0);
}

// The five texts follow the order of the table's columns: fixed value, DOE minimum, typical and
// maximum, then sweep range. They share one type, so the compiler does not notice two that are
// swapped.
DoeSweepRow Row(const QString& name, bool selected, const QString& single, const QString& min,
                const QString& typ, const QString& max, const QString& sweep) {
    DoeSweepRow row;
    row.name = name;
    row.selected = selected;
    row.single = single;
    row.doeMin = min;
    row.doeTyp = typ;
    row.doeMax = max;
    row.sweepRange = sweep;
    return row;
}

TEST(DoeSweepInput, OneLineOfFiveFieldsPerRowByTypeAndSelection) {
    // The second row is unchecked but has every cell filled, which shows that the type and the
    // check mark decide what is written, not which cells hold text.
    const QVector<DoeSweepRow> rows{Row("len", true, "C:\\a", " 1 ", "2 ", " 3", "1:1:5"),
                                    Row("w", false, "7", "4", "5", "6", "a;b")};
    struct Case {
        DoeSimType type;
        const char* expected;
    };
    // A line holds name, minimum, fixed or typical value, maximum and sweep range. In the DOE case
    // " 1 ", "2 " and " 3" become len,1,2,3, with an empty fifth field. The unchecked row gives
    // w,,7,, under all three types, and no line break follows the last row.
    const Case cases[] = {
        {DoeSimType::Single, "len,,C:\\\\a,,\nw,,7,,"},
        {DoeSimType::Doe, "len,1,2,3,\nw,,7,,"},
        {DoeSimType::Sweep, "len,,,,1:1:5\nw,,7,,"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeneratorInputText(c.type, rows), QString::fromUtf8(c.expected))
            << static_cast<int>(c.type);
    // Backslashes are doubled in the sweep field as well, while the semicolon between its values
    // stays as it is.
    const QVector<DoeSweepRow> backslash{Row("p", true, "", "", "", "", "x\\y;z")};
    EXPECT_EQ(GeneratorInputText(DoeSimType::Sweep, backslash), "p,,,,x\\\\y;z");
}

TEST(DoeSweepInput, IncompleteDoeRowsAndFieldSeparatorsAreRefused) {
    // An empty answer means the rows may be written; any other text is the message to report. The
    // typical value here is a single blank, which counts as empty.
    EXPECT_EQ(CheckGeneratorInput(DoeSimType::Doe, {Row("len", true, "", "1", " ", "3", "")}),
              "DOE parameters are empty for the selected variable 'len'\n");
    // The same row unselected writes only its fixed value.
    EXPECT_EQ(CheckGeneratorInput(DoeSimType::Doe, {Row("len", false, "4", "1", "", "3", "")}), "");
    // Under Single an unchecked row still writes its fixed value, so the comma in it would add a
    // field to the line.
    EXPECT_TRUE(CheckGeneratorInput(DoeSimType::Single, {Row("len", false, "1,2", "", "", "", "")})
                    .startsWith("DOE/Sweep Generator Error::The value \"1,2\" of variable 'len'"));
    // A line break would split the row into two lines of input.
    EXPECT_FALSE(CheckGeneratorInput(DoeSimType::Sweep, {Row("len", true, "", "", "", "", "1\n2")})
                     .isEmpty());
    // A comma in a cell the type does not write cannot shift a field.
    EXPECT_EQ(CheckGeneratorInput(DoeSimType::Single, {Row("len", false, "1", "", "", "", "a,b")}),
              "");
}

TEST(DoeSweepInput, SectionRoundTripsAndAnEmptyListReadsAsOneEmptyName) {
    // The document starts with a section of its own, so finding one section with two rows after
    // writing shows that the old one was replaced.
    QDomDocument document = Document("<HARLO><doe_sweep><var name=\"old\"/></doe_sweep></HARLO>");
    DoeSweepSection section;
    section.doeVariables = QStringList({"len", "w"});
    section.rows = {Row("len", true, "1", "2", "3", "4", "5:1:9"),
                    Row("w", false, "", "", "", "", "")};
    QStringList log;
    StringListPrefixLogger logger(5, &log);
    WriteDoeSweepSection(document, section, logger);
    EXPECT_EQ(document.elementsByTagName("doe_sweep").count(), 1);
    DoeSweepSection read;
    ASSERT_TRUE(ReadDoeSweepSection(document.documentElement(), &read));
    EXPECT_EQ(read.doeVariables, QStringList({"len", "w"}));
    // An empty list comes back as one empty name, the way QString::split treats empty text. A list
    // of size 1 therefore does not prove that a variable was chosen.
    EXPECT_EQ(read.sweepVariables, QStringList({""}));
    // The size is asserted first because indexing past the end of the vector is undefined.
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0].name, "len");
    EXPECT_EQ(read.rows[0].doeTyp, "3");
    EXPECT_EQ(read.rows[0].sweepRange, "5:1:9");
    EXPECT_TRUE(log.isEmpty());
    DoeSweepSection untouched;
    // The preset name shows that a failed read leaves the caller's section as it was.
    untouched.doeVariables = QStringList({"keep"});
    EXPECT_FALSE(ReadDoeSweepSection(Document("<HARLO/>").documentElement(), &untouched));
    EXPECT_EQ(untouched.doeVariables, QStringList({"keep"}));
}

TEST(DoeSweepInput, HelperVariablesAreNotOffered) {
    // A helper name may end in one digit: _stepResponse1 is hidden, but _stepResponse12 is
    // offered. The match starts at the beginning of the name, so x_stepResponse is an ordinary
    // variable.
    const std::pair<const char*, bool> cases[] = {
        {"length", true},          {"HARLO_INSTALL_DIR", false}, {"_stepResponse", false},
        {"_stepResponse1", false}, {"_stepResponse12", true},    {"_cascadedSParameter3", false},
        {"x_stepResponse", true}};
    for (const auto& c : cases) EXPECT_EQ(IsDoeSweepVariable(c.first), c.second) << c.first;
}

// Refills the caller's document, so the section it returns belongs to a tree the caller holds.
// Columns count from 1 while the list counts from 0, so group1 takes groups.at(0), and every tab
// gets the same groups.
QDomElement Translation(QDomDocument& document, const QStringList& groups) {
    document = Document("<HARLO/>");
    QDomElement section = EnsureColumnTranslation(document, [](const QDomNode&) {});
    for (int column = 1; column <= groups.size(); ++column)
        AddTranslationColumn(section, column, [](const QDomNode&) {});
    const QDomNodeList tabs = section.elementsByTagName("translate");
    for (int t = 0; t < tabs.count(); ++t)
        for (int column = 1; column <= groups.size(); ++column)
            tabs.item(t).toElement().setAttribute(QString("group%1").arg(column),
                                                  groups.at(column - 1));
    return section;
}

TEST(ColumnTranslation, RangesTakeAsManyNumbersAsTheySpan) {
    QDomDocument document;
    QDomElement section = Translation(document, {"1:3", "7", "2:3"});
    EXPECT_EQ(section.elementsByTagName("translate").count(), 4);
    EXPECT_EQ(section.attribute("size"), "3");
    // Only the span of a group counts, not its own numbers. 1:3 covers three columns and gives
    // 1:3, 7 covers one and gives 4, and 2:3 covers two and gives 5:6.
    EXPECT_EQ(TranslatedColumnNumbers(section), QStringList({"1:3", "4", "5:6"}));
    // A group missing in one tab stops the numbering from that column on.
    section.elementsByTagName("translate").item(2).toElement().setAttribute("group2", "");
    // The third column is complete in every tab, but its first number depends on the column before
    // it, so it stays empty too.
    EXPECT_EQ(TranslatedColumnNumbers(section), QStringList({"1:3", "", ""}));
}

TEST(ColumnTranslation, NewColumnStartsWithEmptyGroupsInEveryTab) {
    QDomDocument document = Document("<HARLO/>");
    QDomElement section = EnsureColumnTranslation(document, [](const QDomNode&) {});
    EXPECT_EQ(section.attribute("enable"), "0");
    EXPECT_EQ(section.attribute("size"), "0");
    AddTranslationColumn(section, 1, [](const QDomNode&) {});
    const QDomNodeList tabs = section.elementsByTagName("translate");
    ASSERT_EQ(tabs.count(), 4);
    QStringList names;
    for (int t = 0; t < tabs.count(); ++t) {
        names << tabs.item(t).toElement().attribute("tab");
        // attribute() gives empty text for a missing attribute as well, so only hasAttribute shows
        // that the empty group was really written.
        EXPECT_TRUE(tabs.item(t).toElement().hasAttribute("group1"));
    }
    EXPECT_EQ(names, TranslationTabs());
    EXPECT_EQ(TranslatedColumnNumbers(section), QStringList({""}));
}

// b is in the translation list but not among the project's variables, and the second row has no
// value for it.
constexpr char kCategorical[] = R"xml(<HARLO>
 <variables><var_list count="2" value1="a" value2="c"/><row no="1" value1="1" value2="3"/></variables>
 <categorical_translation enable="1">
  <var_list count="3" value1="a" value2="b" value3="c"/>
  <row no="1" value1="A1" value2="B1" value3="C1"/>
  <row no="2" value1="A2" value3="C2"/>
 </categorical_translation>
</HARLO>)xml";

TEST(ColumnTranslation, DroppingADeletedVariableShiftsTheLaterOnesDown) {
    QDomDocument document = Document(kCategorical);
    QDomElement section = First(document, "categorical_translation");
    // Removing b moves c from value3 to value2 in the list and in each row. Row 2 had no value2
    // and gains one; without the shift in the rows, c would read the values of b.
    DropStaleCategoricalVariables(section, First(document, "variables"));
    const QDomElement list = section.firstChildElement("var_list");
    EXPECT_EQ(list.attribute("count"), "2");
    EXPECT_EQ(list.attribute("value2"), "c");
    EXPECT_FALSE(list.hasAttribute("value3"));
    const QDomNodeList rows = section.elementsByTagName("row");
    EXPECT_EQ(rows.item(0).toElement().attribute("value2"), "C1");
    EXPECT_EQ(rows.item(1).toElement().attribute("value2"), "C2");
    EXPECT_FALSE(rows.item(1).toElement().hasAttribute("value3"));
    // An attribute that names no variable index changes nothing.
    RemoveCategoricalVariable(section, "count");
    RemoveCategoricalVariable(section, "value9");
    // list is a handle to the live node, so it would show any change made by the two calls above.
    EXPECT_EQ(list.attribute("value1"), "a");
    EXPECT_EQ(list.attribute("count"), "2");
}

TEST(ColumnTranslation, CsvAddsUnknownNamesAndSetsValuesByName) {
    QDomDocument document = Document(kCategorical);
    // c is already known as value3; new and HARLO_INSTALL_DIR are added as value4 and value5,
    // which brings the count to 5. The content mixes both kinds of line ending on purpose of the
    // check.
    EXPECT_TRUE(LoadCategoricalCsv(document, "c,new,HARLO_INSTALL_DIR\r\nc1,n1\r\n  \r\nc3,n3,x\n",
                                   "/opt/harlo", [](const QDomNode&) {}));
    const QDomElement section = First(document, "categorical_translation");
    const QDomElement list = section.firstChildElement("var_list");
    EXPECT_EQ(list.attribute("count"), "5");
    EXPECT_EQ(list.attribute("value4"), "new");
    const QDomNodeList rows = section.elementsByTagName("row");
    ASSERT_EQ(rows.count(), 3);
    const QDomElement first = rows.item(0).toElement();
    EXPECT_EQ(first.attribute("value1"), "A1");
    EXPECT_EQ(first.attribute("value3"), "c1");
    EXPECT_EQ(first.attribute("value4"), "n1");
    EXPECT_EQ(first.attribute("value5"), "/opt/harlo");
    // The blank line keeps split 2 as it was; the third line is split 3, a new row.
    EXPECT_EQ(rows.item(1).toElement().attribute("value3"), "C2");
    const QDomElement third = rows.item(2).toElement();
    EXPECT_EQ(third.attribute("no"), "3");
    EXPECT_EQ(third.attribute("value4"), "n3");
    EXPECT_EQ(third.attribute("value5"), "/opt/harlo");
}

TEST(ColumnTranslation, CsvThatADocumentCannotHoldChangesNothing) {
    // The control character is not allowed in XML 1.0, and the second content has only blank lines
    // and so no header. The comma after \x01 also ends the escape, which would otherwise take in
    // further hex digits.
    for (const QByteArray& content : {QByteArray("a\x01,b\n1,2\n"), QByteArray("\n\r\n")}) {
        QDomDocument document = Document(kCategorical);
        const QString before = document.toString();
        EXPECT_FALSE(LoadCategoricalCsv(document, content, "/opt", [](const QDomNode&) {}));
        EXPECT_EQ(document.toString(), before);
    }
}

}  // namespace
}  // namespace harlo
