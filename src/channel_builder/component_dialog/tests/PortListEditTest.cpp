/*
 * Checks how the Definition tab edits its left and right port lists, and what reaches the channel
 * document when the dialog is applied or cancelled. The tests open a small channel, build the
 * dialog on one component and press the tab's real buttons and list actions, found through their
 * texts or dynamic properties. Results are read back as row texts, in which a group is one row
 * such as "2 4", or as attributes of the component and link elements. Steps within a test build on
 * each other, so the expected lists hold only in the order written.
 */
#include "DialogFixture.h"

#include <QAction>

namespace dialog_test {
namespace {

// The first component's right list is out of order so that sorting shows. The second one stores
// groups, with ";" between rows and a space inside one: "[1;3;5 7]" gives the rows 1, 3 and "5 7".
// Its link has a mapping, so clearing it can be seen.
const char kCustom[] = R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1" ports="4" port_definition="custom"
 left_ports="[1 2 3 4]" right_ports="[6 2 4]" left_thrumap_ports="" right_thrumap_ports=""/>
<Component type="Spar" row="1" column="2" ports="4" port_definition="iEEE" shunt="50"
 left_thrumap_ports="[1;3;5 7]" right_thrumap_ports="[2;4;6 8]"/>
<Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2" port_mapping="[2;1]"/>)";

// Index 0 is the left list and 1 the right one. This rests on the order in which findChildren()
// meets them, so adding another list widget to the tab can shift the indexes.
QListWidget* List(const DefinitionTabAccess& tab, int index) {
    return tab.t->findChildren<QListWidget*>().at(index);
}

// With a null property the text alone decides; otherwise the property must also hold the given
// object, which tells apart buttons with the same text. Returns null if none fits.
QPushButton* Button(const DefinitionTabAccess& tab, const QString& text, const char* property,
                    QObject* value) {
    for (QPushButton* b : tab.t->findChildren<QPushButton*>())
        if (b->text() == text && (!property || b->property(property).value<QObject*>() == value))
            return b;
    return nullptr;
}

// A button without the "ports" property yields an empty string and so does not match a side.
QPushButton* SortButton(const DefinitionTabAccess& tab, const char* side) {
    for (QPushButton* b : tab.t->findChildren<QPushButton*>())
        if (b->property("ports").toString() == QLatin1String(side)) return b;
    return nullptr;
}

// The move buttons of a list, top to bottom: top, up, down, bottom.
QList<QPushButton*> Moves(const DefinitionTabAccess& tab, QListWidget* list) {
    // The "Friend" property ties a button to its list. The result follows the order of
    // findChildren(), and the tests index it as 0 top, 1 up, 2 down, 3 bottom.
    QList<QPushButton*> moves;
    for (QPushButton* b : tab.t->findChildren<QPushButton*>())
        if (b->property("Friend").value<QObject*>() == list) moves << b;
    return moves;
}

// Clears first so that exactly the given rows are selected; they are indexes from 0, not port
// numbers.
void Select(QListWidget* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int row : rows) list->item(row)->setSelected(true);
}

QAction* Action(QListWidget* list, const char* text) {
    for (QAction* a : list->actions())
        if (a->text() == QLatin1String(text)) return a;
    return nullptr;
}

TEST_F(DialogTest, CustomListsGroupUngroupSortAndTransfer) {
    OpenChannel(kCustom);
    DefinitionTabAccess tab = Edit(1, 1);
    ASSERT_TRUE(tab.custom()->isChecked());
    QListWidget* in = List(tab, 0);
    QListWidget* out = List(tab, 1);
    EXPECT_EQ(tab.left(), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(in->contextMenuPolicy(), Qt::ActionsContextMenu);

    // Rows 1 and 3 hold ports 2 and 4. The group takes the place of the first selected row, and
    // ungrouping leaves its ports side by side there, so 4 now comes before 3.
    Select(in, {1, 3});
    Action(in, "Group")->trigger();
    EXPECT_EQ(tab.left(), QStringList({"1", "2 4", "3"}));
    Select(in, {1});
    Action(in, "Ungroup")->trigger();
    EXPECT_EQ(tab.left(), QStringList({"1", "2", "4", "3"}));

    SortButton(tab, "OUT")->click();
    EXPECT_EQ(tab.right(), QStringList({"2", "4", "6"}));
    Select(out, {0, 1});
    Action(out, "Group")->trigger();
    SortButton(tab, "OUT")->click();  // a grouped list is never sorted
    EXPECT_EQ(tab.right(), QStringList({"2 4", "6"}));

    // The left list is 1, 2, 4, 3 here, so rows 0 and 2 are ports 1 and 4. They are appended on
    // the right in that order, and 4 is accepted although the group "2 4" already contains it.
    Select(in, {0, 2});
    Button(tab, ">", nullptr, nullptr)->click();
    EXPECT_EQ(tab.left(), QStringList({"2", "3"}));
    EXPECT_EQ(tab.right(), QStringList({"2 4", "6", "1", "4"}));
    // Moves the whole list regardless of selection, appending it behind 2 and 3 with the group
    // intact.
    Button(tab, "<<", nullptr, nullptr)->click();
    EXPECT_TRUE(tab.right().isEmpty());
    EXPECT_EQ(tab.left(), QStringList({"2", "3", "2 4", "6", "1", "4"}));
}

TEST_F(DialogTest, MovesKeepTheOrderAtTheEnds) {
    OpenChannel(kCustom);
    DefinitionTabAccess tab = Edit(1, 1);
    QListWidget* in = List(tab, 0);
    const QList<QPushButton*> moves = Moves(tab, in);
    ASSERT_EQ(moves.size(), 4);
    in->setCurrentRow(0);
    moves[1]->click();  // up from the top
    EXPECT_EQ(tab.left(), QStringList({"1", "2", "3", "4"}));
    // A move that cannot go further leaves no current row, which is why a row is set again before
    // the next real move.
    EXPECT_EQ(in->currentRow(), -1);
    in->setCurrentRow(1);
    moves[2]->click();  // down
    EXPECT_EQ(tab.left(), QStringList({"1", "3", "2", "4"}));
    // The current row follows the moved port, so the next click takes port 2 on to the bottom
    // without a new selection.
    EXPECT_EQ(in->currentRow(), 2);
    moves[3]->click();  // bottom
    EXPECT_EQ(tab.left(), QStringList({"1", "3", "4", "2"}));
    moves[2]->click();  // down from the bottom
    EXPECT_EQ(tab.left(), QStringList({"1", "3", "4", "2"}));
    in->setCurrentRow(2);
    moves[0]->click();  // top
    EXPECT_EQ(tab.left(), QStringList({"4", "1", "3", "2"}));
    EXPECT_EQ(in->currentRow(), 0);
}

TEST_F(DialogTest, CustomReloadsStoredListsOnlyWhileTheCountIsUnchanged) {
    OpenChannel(kCustom);
    DefinitionTabAccess tab = Edit(1, 2);
    EXPECT_EQ(tab.left(), QStringList({"1", "3"}));  // IEEE of 4
    // The count is still 4, so the stored lists replace the IEEE ones, groups included.
    tab.custom()->setChecked(true);
    EXPECT_EQ(tab.left(), QStringList({"1", "3", "5 7"}));
    EXPECT_EQ(tab.right(), QStringList({"2", "4", "6 8"}));
    tab.ieee()->setChecked(true);
    // With 6 ports the stored lists no longer apply, and custom starts from the IEEE split: 1, 3,
    // 5 on the left instead of 1, 3, "5 7".
    DefinitionTabAccess::Type(tab.ports(), "6");
    tab.custom()->setChecked(true);
    EXPECT_EQ(tab.left(), QStringList({"1", "3", "5"}));
    // The numeric shunt of 50 is shown as the choice "Value" plus the number.
    EXPECT_EQ(tab.termination()->currentText(), "Value");
    EXPECT_EQ(tab.terminationValue()->text(), "50");
}

TEST_F(DialogTest, ChangedCountClearsTheLinksAndCancelReReads) {
    OpenChannel(kCustom);
    DefinitionTabAccess tab = Edit(1, 2);
    ChannelConnection* link = ComponentAt(1, 2)->connections().at(0);
    // Applying without changes leaves the link alone.
    ASSERT_TRUE(dialog_->definitionTab()->applyChanges());
    EXPECT_EQ(Elements("Link")[0].attribute("port_mapping"), "[2;1]");
    tab.termination()->setCurrentText("Short");
    // Going from 4 ports to 2 is what empties the link's mapping and turns its pen red on apply.
    DefinitionTabAccess::Type(tab.ports(), "2");
    ASSERT_TRUE(dialog_->definitionTab()->applyChanges());
    EXPECT_TRUE(Elements("Link")[0].attribute("port_mapping").isEmpty());
    EXPECT_EQ(link->pen().color(), QColor(Qt::red));
    EXPECT_EQ(ElementAt(1, 2).attribute("shunt"), "short");
    EXPECT_TRUE(tab.terminationValue()->text().isEmpty());

    tab.mult()->setText("7");
    DefinitionTabAccess::Type(tab.ports(), "6");
    // Cancel goes back to what was last applied, so the entry returns to 2, not to the 4 the
    // dialog opened with. The unapplied mult is dropped too.
    dialog_->onCancel();
    EXPECT_EQ(tab.ports()->text(), "2");
    EXPECT_EQ(tab.mult()->text(), "");
    EXPECT_EQ(ElementAt(1, 2).attribute("ports"), "2");
}

TEST_F(DialogTest, LineApplyKeepsItsFileUntilTheModelIsRenamed) {
    OpenChannel(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="PhysicalTLine" row="1" column="1" mult="1"/>)");
    DefinitionTabAccess tab = Edit(1, 1);
    tab.modelName()->setText("a1");
    DefinitionTabAccess::Type(tab.ports(), "2");
    dialog_->onApply();
    // The second apply must keep using a1.xml, as the model name has not changed.
    dialog_->onApply();
    EXPECT_EQ(ElementAt(1, 1).attribute("tline_definition"), "~/My_routing_models/a1.xml");
    tab.modelName()->setText("b2");
    dialog_->onApply();
    EXPECT_EQ(ElementAt(1, 1).attribute("tline_definition"), "~/My_routing_models/b2.xml");
    // Renaming writes a second file and leaves the first in place.
    EXPECT_TRUE(QFileInfo::exists(work.filePath("My_routing_models/a1.xml")));
    EXPECT_TRUE(QFileInfo::exists(work.filePath("My_routing_models/b2.xml")));
    // A new dialog reads the definition back.
    DefinitionTabAccess again = Edit(1, 1);
    // `tab` belonged to the dialog that Edit() has just replaced, so only `again` may be used from
    // here. For a line the ports entry counts conductors: 2 of them put ports 1 and 3 on the left.
    EXPECT_EQ(again.modelName()->text(), "b2");
    EXPECT_EQ(again.ports()->text(), "2");
    EXPECT_EQ(again.left(), QStringList({"1", "3"}));
}

}  // namespace
}  // namespace dialog_test
