/*
 * Drives the canvas context menu with simulated right clicks and checks what each entry does to
 * the scene and to the XML document. A test loads a grid with Open, scripts the answers in
 * prompts_, picks an entry through RightClick and then compares counts, positions and attributes.
 * The answers must be set before the click, because the prompt is answered during it, and they
 * stay set for later clicks in the same test. Cells are 100 units wide and numbered from (1,1); in
 * links, 0,0 stands for the Source and -1,-1 for the Sink.
 */
#include "CanvasFixture.h"

#include <QGraphicsTextItem>

namespace canvas_test {
namespace {

// A row of four components with links 1->2, 3->4, Source->2 and 4->Sink.
const char kRow[] = R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1" label="a"/><Component type="Spar" row="1" column="2"/>
<Component type="Spar" row="1" column="3"/><Component type="Spar" row="2" column="4"/>
<Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2" port_mapping="[1;1]"/>
<Link type="cascade" from_row="1" from_column="3" to_row="2" to_column="4" port_mapping="[2;1]"/>
<Link type="src" from_row="0" from_column="0" to_row="1" to_column="2" port_mapping="[1;2]"/>
<Link type="sink" from_row="2" from_column="4" to_row="-1" to_column="-1" port_mapping="[2;1]"/>)";

// Writes a link as from_row,from_column>to_row,to_column, so the first link of kRow reads 1,1>1,2.
// An attribute that is absent leaves its place blank instead of failing.
QString Ends(const QDomElement& link) {
    return QStringLiteral("%1,%2>%3,%4")
        .arg(link.attribute(QStringLiteral("from_row")),
             link.attribute(QStringLiteral("from_column")),
             link.attribute(QStringLiteral("to_row")), link.attribute(QStringLiteral("to_column")));
}

// Keeps the order of the given list, so the comparisons below also fail when links change places.
QStringList AllEnds(const QList<QDomElement>& links) {
    QStringList out;
    for (const QDomElement& link : links) out << Ends(link);
    return out;
}

// Returns the text of the first text item among the cell's children; the cast yields null for
// children of another type. A cell without text gives a null string, and the cell itself must not
// be null.
QString LabelOf(ChannelBuilderScene::CellItem* cell) {
    for (QGraphicsItem* child : cell->childItems())
        if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(child)) return text->toPlainText();
    return {};
}

// Three columns go in left of column 2, so columns 2, 3 and 4 become 5, 6 and 7. Link 1,3>2,4 has
// both ends in the shifted part: moved once per end it would shift by 6 instead of 3.
TEST_F(CanvasTest, InsertingColumnsMovesEachLinkOnce) {
    Open(kRow);
    prompts_.typed = QStringLiteral("3");
    RightClick(CellCentre(1, 2), QStringLiteral("Insert Columns(s) To The Left"));
    // The 1 at the end is recorded with the question; it is not the answer, which is 3 here.
    EXPECT_EQ(prompts_.asked, QStringList{QStringLiteral(
                                  "Enter no. of columns to insert to the left|No. of columns:|1")});
    // 4 + 3 = 7 columns, and with the 2 unchanged rows 14 cells.
    EXPECT_EQ(scene()->columnCount(), 7);
    EXPECT_EQ(scene()->cellCount(), 14);
    // The terminal coordinates 0,0 and -1,-1 are markers, not grid positions, so they must not
    // shift along with the columns.
    EXPECT_EQ(AllEnds(Elements("Link")),
              QStringList({QStringLiteral("1,1>1,5"), QStringLiteral("1,6>2,7"),
                           QStringLiteral("0,0>1,5"), QStringLiteral("2,7>-1,-1")}));
    // A marker attribute left on a link would become part of the document.
    for (const QDomElement& link : Elements("Link"))
        EXPECT_FALSE(link.hasAttribute(QStringLiteral("visited")));
    ASSERT_NE(ComponentAt(1, 5), nullptr);
    // Links 1->2 and Source->2 both end here, so connections() holds arriving arrows as well as
    // leaving ones.
    EXPECT_EQ(ComponentAt(1, 5)->connections().size(), 2);
    EXPECT_NE(ComponentAt(2, 7), nullptr);
    EXPECT_EQ(ComponentAt(1, 1)->element().toElement().attribute(QStringLiteral("label")),
              QStringLiteral("a"));
    EXPECT_EQ(ComponentAt(1, 2), nullptr);
    // The reload keeps the grown grid and puts the terminals beside it: 7 x 2 cells.
    EXPECT_EQ(scene()->sinkItem()->pos(), QPointF(800, 100));
}

TEST_F(CanvasTest, InsertingRowsBelowTheLastRowMovesNothing) {
    Open(kRow);
    const QStringList before = AllEnds(Elements("Link"));
    prompts_.typed = QStringLiteral("2");
    // Row 2 is the last row, so the two new rows have nothing below them to push down.
    RightClick(CellCentre(2, 4), QStringLiteral("Insert Row(s) Below"));
    EXPECT_EQ(scene()->rowCount(), 4);
    EXPECT_EQ(AllEnds(Elements("Link")), before);
    // Rows above the clicked one move on "above".
    RightClick(CellCentre(2, 4), QStringLiteral("Insert Row(s) Above"));
    // The answer 2 is still set: 4 rows become 6, and the clicked row 2 becomes row 4.
    EXPECT_EQ(scene()->rowCount(), 6);
    EXPECT_EQ(ComponentAt(4, 4)->element().toElement().attribute(QStringLiteral("row")),
              QStringLiteral("4"));
    // Only the end in the moved row changes; 1,3 lies above the insertion and stays.
    EXPECT_EQ(Ends(Elements("Link").at(1)), QStringLiteral("1,3>4,4"));
}

TEST_F(CanvasTest, CountsThatAreNotPositiveIntegersChangeNothingAndHugeOnesAreCapped) {
    Open(kRow);
    struct Case {
        const char* typed;
        bool accept;
    };
    // The first case types a usable number but cancels the prompt; the others confirm the prompt
    // with text that is no positive count.
    const Case refused[] = {{"1", false}, {"", true}, {"0", true}, {"-1", true}, {"two", true}};
    for (const Case& c : refused) {
        prompts_.typed = QString::fromLatin1(c.typed);
        prompts_.accept = c.accept;
        // One append and one insert per case, so that both ways of growing the grid are shown to
        // refuse the input.
        RightClick(CellCentre(1, 1), QStringLiteral("Add Row(s)"));
        RightClick(CellCentre(1, 1), QStringLiteral("Insert Columns(s) To The Left"));
        EXPECT_EQ(scene()->rowCount(), 2) << c.typed;
        EXPECT_EQ(scene()->columnCount(), 4) << c.typed;
    }
    prompts_.accept = true;
    // This is the largest 32-bit int: added to the 4 existing columns it would overflow, so the
    // limit has to hold without relying on that sum.
    prompts_.typed = QStringLiteral("2147483647");
    RightClick(CellCentre(1, 1), QStringLiteral("Add Column(s)"));
    EXPECT_EQ(scene()->columnCount(), cb_data::kMaxGridExtent);
    // The cap applies to the columns alone; the 2 rows stay.
    EXPECT_EQ(scene()->cellCount(), 2 * cb_data::kMaxGridExtent);
}

// Removing the last column leaves no cells but keeps the row count of 2. That is why a single
// column added afterwards brings back two cells.
TEST_F(CanvasTest, RemovingTheOnlyColumnEmptiesTheGridAndAddColumnRefillsIt) {
    Open(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1"/><Component type="Spar" row="2" column="1"/>
<Link type="cascade" from_row="1" from_column="1" to_row="2" to_column="1"/>
<Link type="src" from_row="0" from_column="0" to_row="1" to_column="1"/>)");
    RightClick(CellCentre(2, 1), QStringLiteral("Remove Column"));
    EXPECT_EQ(prompts_.asked, QStringList{QStringLiteral(
                                  "Confirmation|Are you certain you want to remove this column?")});
    EXPECT_EQ(scene()->columnCount(), 0);
    EXPECT_EQ(scene()->cellCount(), 0);
    // Both components stood in the removed column, so the two links that touched them go as well.
    // The Source survives, but its list of connections must not keep the arrow of a removed link.
    EXPECT_TRUE(Elements("Component").isEmpty());
    EXPECT_TRUE(Elements("Link").isEmpty());
    EXPECT_TRUE(scene()->sourceItem()->connections().isEmpty());
    // An empty grid has no extent and sits at the origin, so the terminals are placed 100 to the
    // left and 100 to the right of 0.
    EXPECT_EQ(scene()->sourceItem()->pos(), QPointF(-100, 0));
    EXPECT_EQ(scene()->sinkItem()->pos(), QPointF(100, 0));
    view_->resize(900, 700);  // a resize of an empty grid divides by nothing
    QApplication::processEvents();

    // This point lies in no cell. Appending needs no clicked cell, so the entry works even while
    // the grid is empty.
    RightClick(QPointF(0, 300), QStringLiteral("Add Column(s)"));
    EXPECT_EQ(scene()->columnCount(), 1);
    EXPECT_EQ(scene()->cellCount(), 2);
    EXPECT_NE(scene()->cellItemAt({2, 1}), nullptr);
}

TEST_F(CanvasTest, RemovingAMiddleColumnRenumbersCellsComponentsAndLinks) {
    Open(kRow);
    // The clicked cell (2,2) is empty: its column alone decides what is removed, here the
    // component in (1,2).
    RightClick(CellCentre(2, 2), QStringLiteral("Remove Column"));
    EXPECT_EQ(scene()->columnCount(), 3);
    // The cell that was (2,4) must show its new number and move too: x = (3 - 1) * 100 = 200, y =
    // (2 - 1) * 100 = 100.
    EXPECT_EQ(LabelOf(scene()->cellItemAt({2, 3})), QStringLiteral("(2,3)"));
    EXPECT_EQ(scene()->cellItemAt({2, 3})->pos(), QPointF(200, 100));
    ASSERT_NE(ComponentAt(2, 3), nullptr);
    EXPECT_EQ(ComponentAt(2, 3)->element().toElement().attribute(QStringLiteral("column")),
              QStringLiteral("3"));
    // The component of column 2 went with its links 1->2 and Source->2.
    EXPECT_EQ(Elements("Component").size(), 3);
    // Columns 3 and 4 became 2 and 3, so 1,3>2,4 now reads 1,2>2,3, while the Sink end keeps
    // -1,-1.
    EXPECT_EQ(AllEnds(Elements("Link")),
              QStringList({QStringLiteral("1,2>2,3"), QStringLiteral("2,3>-1,-1")}));
    EXPECT_TRUE(scene()->sourceItem()->connections().isEmpty());
}

TEST_F(CanvasTest, RemoveAnsweredNoOrOutsideTheGridChangesNothing) {
    Open(kRow);
    // Comparing the whole serialised document catches a change to any element or attribute.
    const QString before = Configuration::instance()->document()->toString();
    prompts_.yes = false;
    RightClick(CellCentre(1, 1), QStringLiteral("Remove Row"));
    EXPECT_EQ(
        prompts_.asked,
        QStringList{QStringLiteral("Confirmation|Are you certain you want to remove this row?")});
    // From here on the answer is yes, so an unchanged grid is due to the missing cell and not to a
    // refusal.
    prompts_.yes = true;
    // Over the Source: the entries are enabled, but the point is in no cell.
    RightClick(scene()->sourceItem()->pos() + QPointF(25, 25), QStringLiteral("Remove Row"));
    EXPECT_TRUE(prompts_.enabled.contains(QStringLiteral("Insert Row(s) Above")));
    EXPECT_FALSE(prompts_.enabled.contains(QStringLiteral("Copy")));
    EXPECT_EQ(Configuration::instance()->document()->toString(), before);
    EXPECT_EQ(scene()->rowCount(), 2);
    // Called directly, not from the menu entry's point: nothing either.
    ChannelBuilderScene fresh;
    // No right click has happened in this scene, so the slot has no cell to work on and the 4
    // default rows remain.
    fresh.setPrompts(&prompts_);
    fresh.onRemoveRow();
    EXPECT_EQ(fresh.rowCount(), 4);
}

// For inserts the Source counts as a place before row 1, so "below" it pushes (1,1) to (2,1).
// Remove Row at the same point does nothing.
TEST_F(CanvasTest, InsertOverTheSourcePutsRowsBeforeTheFirst) {
    Open(kRow);
    RightClick(scene()->sourceItem()->pos() + QPointF(25, 25),
               QStringLiteral("Insert Row(s) Below"));
    EXPECT_EQ(scene()->rowCount(), 3);
    EXPECT_NE(ComponentAt(2, 1), nullptr);
    EXPECT_EQ(ComponentAt(1, 1), nullptr);
}

TEST_F(CanvasTest, ClickOnACellBorderActsOnTheUpperOrLeftCell) {
    Open(kRow);
    // y = 100 is shared by rows 1 and 2, while x = 150 lies well inside column 2, so only the row
    // is in question.
    RightClick(QPointF(150, 100), QStringLiteral("Insert Row(s) Below"));  // border of rows 1 and 2
    EXPECT_NE(ComponentAt(3, 4), nullptr);  // row 2 moved down: the click was on row 1
    EXPECT_NE(ComponentAt(1, 3), nullptr);
}

TEST_F(CanvasTest, PasteClonesTheCopiedComponentWithoutLinks) {
    Open(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="PhysicalTLine" row="1" column="1" label="trace" ports="4" left_ports="[1 2]"
 model_property="Microstrip"/><Component type="Spar" row="2" column="2"/>
<Link type="cascade" from_row="1" from_column="1" to_row="2" to_column="2" port_mapping="[3;1]"/>)");
    // Only the entry states recorded from this menu are of interest here.
    RightClick(CellCentre(2, 1), QString());
    EXPECT_FALSE(prompts_.enabled.contains(QStringLiteral("Paste")));  // nothing copied yet
    EXPECT_FALSE(prompts_.enabled.contains(QStringLiteral("Copy")));

    RightClick(CellCentre(1, 1), QStringLiteral("Copy"));
    // Edited after the copy: the paste takes the element as it is then.
    ComponentAt(1, 1)->element().toElement().setAttribute(QStringLiteral("label"),
                                                          QStringLiteral("edited"));
    RightClick(CellCentre(2, 2), QString());
    EXPECT_FALSE(prompts_.enabled.contains(QStringLiteral("Paste")));  // occupied
    RightClick(CellCentre(2, 1), QStringLiteral("Paste"));

    // Stops the test here if the paste failed, as at(2) below needs a third element.
    ASSERT_EQ(Elements("Component").size(), 3);
    // The clone is appended after the two existing components, hence index 2.
    const QDomElement clone = Elements("Component").at(2);
    EXPECT_EQ(clone.attribute(QStringLiteral("label")), QStringLiteral("edited"));
    EXPECT_EQ(clone.attribute(QStringLiteral("left_ports")), QStringLiteral("[1 2]"));
    EXPECT_EQ(clone.attribute(QStringLiteral("row")), QStringLiteral("2"));
    EXPECT_EQ(clone.attribute(QStringLiteral("column")), QStringLiteral("1"));
    EXPECT_EQ(Elements("Link").size(), 1);
    ChannelComponent* pasted = ComponentAt(2, 1);
    ASSERT_NE(pasted, nullptr);
    // QDomElement compares by node, not by content, so this proves that the item is bound to the
    // new element itself and not to the copied one.
    EXPECT_EQ(pasted->element(), clone);
    EXPECT_TRUE(pasted->connections().isEmpty());
    EXPECT_EQ(pasted->componentType(), int(ComponentType::PhysicalTLine));
    EXPECT_EQ(pasted->iconPath(), QStringLiteral(":/images/physicalTline.svg"));
    EXPECT_EQ(pasted->badgePath(), QStringLiteral(":/images/microstrip.svg"));
    // Cell (2,1) starts at (0,100), and a component sits 25 inside its cell in both directions.
    EXPECT_EQ(pasted->pos(), QPointF(25, 125));
    // A solid border marks an occupied cell; empty ones are dashed.
    EXPECT_EQ(scene()->cellItemAt({2, 1})->pen.style(), Qt::SolidLine);

    // The copied element survives the removal of its row and can still be pasted.
    RightClick(CellCentre(1, 1), QStringLiteral("Remove Row"));
    EXPECT_EQ(scene()->rowCount(), 1);
    RightClick(CellCentre(1, 2), QString());
    EXPECT_FALSE(prompts_.enabled.contains(QStringLiteral("Paste")));  // (1,2) holds the Spar now
    // With row 1 gone, the clone pasted into (2,1) has moved up to (1,1), which is why Copy is
    // enabled here.
    RightClick(CellCentre(1, 1), QString());
    EXPECT_TRUE(prompts_.enabled.contains(QStringLiteral("Copy")));
}

// Appended rows hold no component, so they exist only in the scene's own counts. reloadTopology
// keeps those counts, while clearScene followed by loadFromDocument measures the document again,
// whose largest row is 2.
TEST_F(CanvasTest, AppendedRowsSurviveAReloadButNotAFreshLoad) {
    Open(kRow);
    prompts_.typed = QStringLiteral("2");
    RightClick(CellCentre(1, 1), QStringLiteral("Add Row(s)"));
    EXPECT_EQ(prompts_.asked,
              QStringList{QStringLiteral("Enter no. of rows to add|No. of rows:|1")});
    EXPECT_EQ(scene()->rowCount(), 4);
    EXPECT_EQ(scene()->cellItemAt({4, 4})->pos(), QPointF(300, 300));
    // 4 columns end at x = 400, plus 100 gives 500; 4 rows are 400 high, so the centre is at 200.
    EXPECT_EQ(scene()->sinkItem()->pos(), QPointF(500, 200));
    scene()->reloadTopology();
    EXPECT_EQ(scene()->rowCount(), 4);
    scene()->clearScene();
    scene()->loadFromDocument();
    EXPECT_EQ(scene()->rowCount(), 2);
}

TEST_F(CanvasTest, MenuEntriesInOrderWithTheirStates) {
    Open(kRow);
    RightClick(CellCentre(1, 1), QString());
    ASSERT_NE(prompts_.lastMenu, nullptr);
    EXPECT_EQ(prompts_.lastMenu->objectName(), QStringLiteral("contextMenu"));
    // Separators are written as "-", so one string checks the order and the grouping of the
    // entries together.
    QStringList texts;
    for (QAction* action : prompts_.lastMenu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts.join(QLatin1Char('|')),
              QStringLiteral("Copy|Paste|-|Add Row(s)|Insert Row(s) Above|Insert Row(s) Below|-|"
                             "Add Column(s)|Insert Columns(s) To The Left|"
                             "Insert Column(s) To The Right|-|Remove Row|Remove Column"));
    // Nothing has been copied yet, and the cell is occupied as well.
    EXPECT_FALSE(prompts_.enabled.contains(QStringLiteral("Paste")));
    // Far outside every item: only the two append entries.
    RightClick(QPointF(2000, 2000), QString());
    // enabled describes the latest menu only, so the entries of the click before do not show up in
    // this exact comparison.
    EXPECT_EQ(prompts_.enabled,
              QStringList({QStringLiteral("Add Row(s)"), QStringLiteral("Add Column(s)")}));
}

}  // namespace
}  // namespace canvas_test
