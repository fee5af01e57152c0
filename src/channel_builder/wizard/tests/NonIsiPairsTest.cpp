/*
 * Checks that pair rows not assigned to ISI survive a round trip through the nonISI attributes of
 * the "TX IL Ports" and "RX IL Ports" params. WriteNonIsiPairs collects the input and output texts
 * of those rows into two lists, and RestoreNonIsiPairs uses the lists to join single rows of a
 * fresh table. Both work on the same DOM tree, so the restore reads what the write left there.
 */
#include "channel_builder/wizard/NodePairs.h"
#include "channel_builder/wizard/NonIsiPairs.h"

#include <QDomDocument>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace cb_wizard {
namespace {

// The RX param lies inside a group, so a search of direct children alone would miss it; the second
// TX param shows which duplicate gets written.
const char kDovel[] = R"(<DOVEL><OPTIONS>
<param label="TX IL Ports" nonISI="old"/><group><param label="RX IL Ports"/></group>
<param label="TX IL Ports" nonISI="stale"/></OPTIONS></DOVEL>)";

void AddRow(QTableWidget* table, const QString& in, const QString& assignment, const QString& out,
            const QString& source = QStringLiteral("a<1>@(1  1)")) {
    const int row = table->rowCount();
    table->insertRow(row);
    const QString texts[] = {source, in, assignment, out, QStringLiteral("z<1>@(1  3)")};
    for (int column = 0; column < 5; ++column)
        table->setItem(row, column, new QTableWidgetItem(texts[column]));
}

TEST(NonIsiPairsTest, WritesNonIsiPairsAndReadsThemBack) {
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QString::fromLatin1(kDovel)));
    const QDomElement dovel = document.documentElement();
    QTableWidget table(0, 5);
    // Only rows 1 and 3 qualify: row 0 is ISI, row 2 holds a single node and row 4 has no items.
    AddRow(&table, "[1 2]", "ISI", "[9 10]");
    AddRow(&table, "[5 6]", "N/A", "[11 12]");
    AddRow(&table, "3", "N/A", "13");
    AddRow(&table, "[7 8]", "N/A", "[13 14]");
    table.insertRow(4);  // a row without cells
    WriteNonIsiPairs(dovel, &table);
    const QDomNodeList params = dovel.elementsByTagName("param");
    // Both params found before the third one is reached: the first TX param is written.
    EXPECT_EQ(params.at(0).toElement().attribute("nonISI"), QStringLiteral("[5 6];[7 8]"));
    EXPECT_EQ(params.at(1).toElement().attribute("nonISI"), QStringLiteral("[11 12];[13 14]"));
    EXPECT_EQ(params.at(2).toElement().attribute("nonISI"), QStringLiteral("stale"));

    QTableWidget fresh(0, 5);
    // Outputs are the node plus 6, so nodes 5 to 8 give 11 to 14 and match the stored "[11 12];[13
    // 14]".
    for (const char* node : {"5", "6", "7", "8"}) {
        const int n = QString::fromLatin1(node).toInt();
        AddRow(&fresh, QString::number(n), "N/A", QString::number(n + 6),
               QStringLiteral("a<%1>@(1  1)").arg(n));
    }
    RestoreNonIsiPairs(dovel, &fresh);
    ASSERT_EQ(fresh.rowCount(), 2);
    EXPECT_EQ(fresh.item(0, kGlobalInput)->text(), QStringLiteral("[5 6]"));
    EXPECT_EQ(fresh.item(1, kGlobalOutput)->text(), QStringLiteral("[13 14]"));
    EXPECT_EQ(fresh.item(1, kAssignment)->text(), QStringLiteral("N/A"));

    // No pairs: both lists become empty text.
    QTableWidget none(0, 5);
    WriteNonIsiPairs(dovel, &none);
    // attribute() also returns an empty text when the attribute is absent, so its presence is
    // checked separately.
    ASSERT_TRUE(params.at(0).toElement().hasAttribute("nonISI"));
    EXPECT_EQ(params.at(0).toElement().attribute("nonISI"), QString());
}

}  // namespace
}  // namespace cb_wizard
