/*
 * Drives existing canvas items with real mouse and hover events and checks the scene and the XML
 * document together. Open() builds the scene from kChain or a small inline list, a drag or
 * double-click goes through the viewport, and the checks then read positions, cell styles, Link
 * attributes and the captured log. Moves, property dialogs, tooltips, connection counts and
 * removal of links are covered. Expected positions follow from cells of 100 units with the item
 * placed 25 units inside. Dialogs come from makers set on the scene, so plain QDialog objects
 * stand in for the real ones.
 */
#include "CanvasFixture.h"

#include <QGraphicsSceneHoverEvent>

namespace canvas_test {
namespace {

// (1,1) -> (1,2) -> (2,2) with a free cell (1,3) and an occupied one (2,1).
const char kChain[] = R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1" filename="a.s4p" label="pkg" model_property="Via"/>
<Component type="Spar" row="1" column="2"/><Component type="Spar" row="2" column="2"/>
<Component type="Welement" row="2" column="1"/><Component type="Spar" row="3" column="3"/>
<Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2" port_mapping="[1;1]"/>
<Link type="cascade" from_row="1" from_column="2" to_row="2" to_column="2"/>)";

// Reads the cell from the XML element and not from cell(), so a test notices when the item moved
// but the document did not follow.
QString RowColumn(const ChannelComponent* item) {
    const QDomElement e = item->element().toElement();
    return e.attribute(QStringLiteral("row")) + QLatin1Char(',') +
           e.attribute(QStringLiteral("column"));
}

// The item in (2,2) starts at (125,125) and is grabbed 25 units inside. Dropped on the centre of
// (3,2), which is (150,250), it must land at (125,225).
TEST_F(CanvasTest, AcceptedMoveWritesTheCellAndFollowsWithTheLinks) {
    Open(kChain);
    ChannelComponent* last = ComponentAt(2, 2);
    ASSERT_NE(last, nullptr);
    // Same column as its predecessor: allowed.
    Drag(last->pos() + QPointF(25, 25), CellCentre(3, 2));
    EXPECT_EQ(last->cell(), qMakePair(3, 2));
    EXPECT_EQ(RowColumn(last), QStringLiteral("3,2"));
    EXPECT_EQ(last->pos(), QPointF(125, 225));
    // The vacated cell goes back to a dashed border at z -2, below occupied cells at -1, while the
    // newly filled cell takes the solid style.
    EXPECT_EQ(scene()->cellItemAt({2, 2})->pen.style(), Qt::DashLine);
    EXPECT_EQ(scene()->cellItemAt({2, 2})->zValue(), -2);
    EXPECT_EQ(scene()->cellItemAt({3, 2})->pen.style(), Qt::SolidLine);
    EXPECT_EQ(scene()->cellItemAt({3, 2})->zValue(), -1);
    // Index 1 is the second Link of kChain, from (1,2) to (2,2). The moved item is its end, so its
    // to_row must follow to 3.
    const QDomElement link = Elements("Link").at(1);
    EXPECT_EQ(link.attribute(QStringLiteral("to_row")), QStringLiteral("3"));
    // Going down in one column: from the bottom centre of the start to the top of the end.
    ChannelConnection* down = last->connections().at(0);
    // p2 is the start of the link: the item in (1,2) sits at y 25, so its bottom edge is 25 + 49 =
    // 74. p1 is the top of the moved item, y 225.
    EXPECT_EQ(down->line().p2().y(), ComponentAt(1, 2)->pos().y() + 49);
    EXPECT_EQ(down->line().p1().y(), 225);
    EXPECT_TRUE(log_.isEmpty()) << log_.join(QString()).toStdString();
}

// Runs every refused move in one scene, one after the other. Each refusal must therefore restore
// the item completely, or the next case would start from a changed layout.
TEST_F(CanvasTest, RefusedMovesLogTheirTextAndRestoreTheItem) {
    Open(kChain);
    struct Case {
        const char* name;
        // A function and not a pointer, so the item is looked up when its case runs.
        std::function<ChannelComponent*()> item;
        QPointF target;
        const char* message;
        QPointF expectedPos;  // after the refusal
    };
    // In the last two cases the target cell would break the left-to-right order of a link: (1,1)
    // may not pass its successor in column 2, and (2,2) may not go to column 1, left of its
    // predecessor in column 2.
    const Case cases[] = {
        {"source into grid", [&] { return scene()->sourceItem(); }, CellCentre(1, 3),
         "ERROR: Source component cannot be placed in the grid!\n", QPointF(-100, 150)},
        {"sink into grid", [&] { return scene()->sinkItem(); }, CellCentre(1, 3),
         "ERROR: Sink component cannot be placed in the grid!\n", QPointF(400, 150)},
        {"outside", [&] { return ComponentAt(1, 1); }, QPointF(150, 400),
         "ERROR: The component must be placed in the grid!\n", QPointF(25, 25)},
        {"occupied", [&] { return ComponentAt(1, 1); }, CellCentre(2, 1),
         "ERROR: A component already exists in this cell. Reverting the move\n", QPointF(25, 25)},
        {"behind successor", [&] { return ComponentAt(1, 1); }, CellCentre(1, 3),
         "ERROR: The connection does not allow the component to be placed there!\n",
         QPointF(25, 25)},
        {"before predecessor", [&] { return ComponentAt(2, 2); }, CellCentre(3, 1),
         "ERROR: The connection does not allow the component to be placed there!\n",
         QPointF(125, 125)},
    };
    for (const Case& c : cases) {
        log_.clear();
        ChannelComponent* item = c.item();
        ASSERT_NE(item, nullptr) << c.name;
        const QString before = RowColumn(item);
        Drag(item->pos() + QPointF(25, 25), c.target);
        // The log is compared as a whole, so a second message fails the case just as a missing one
        // does.
        EXPECT_EQ(log_, QStringList{QString::fromLatin1(c.message)}) << c.name;
        EXPECT_EQ(item->pos(), c.expectedPos) << c.name;
        EXPECT_EQ(RowColumn(item), before) << c.name;
        EXPECT_EQ(item->zValue(), 0) << c.name;
    }
}

// Outside the grid the Source is not snapped to anything. Grabbed 25 units inside and released at
// (-200,400), it stays at (-225,375), with nothing logged.
TEST_F(CanvasTest, SourceDroppedOutsideTheGridStaysThere) {
    Open(kChain);
    ChannelComponent* source = scene()->sourceItem();
    Drag(source->pos() + QPointF(25, 25), QPointF(-200, 400));
    EXPECT_EQ(source->pos(), QPointF(-225, 375));
    EXPECT_TRUE(log_.isEmpty());
}

// Counts the dialogs it made and keeps the last one; each is a plain dialog.
struct DialogCounter {
    // The maker raises this count, so a test can tell a newly made dialog from one shown again.
    int made = 0;
    // A QPointer turns null when the dialog is destroyed, which lets a test observe the deletion
    // without touching freed memory.
    QPointer<QDialog> last;
};

TEST_F(CanvasTest, DoubleClickOpensOneComponentDialogAndLeavesConnectionMode) {
    Open(kChain);
    DialogCounter counter;
    cb_canvas::CanvasDialogMakers makers;
    makers.component = [&](ChannelComponent* item, std::shared_ptr<harlo::Logger>) {
        ++counter.made;
        auto* dialog = new QDialog;
        dialog->setWindowTitle(QStringLiteral("Component Properties"));
        dialog->setProperty("row", item->cell().first);
        counter.last = dialog;
        return dialog;
    };
    scene()->setDialogMakers(makers);
    QList<bool> toggled;
    // Connected before the mode is changed, so the list covers both that change and the
    // double-click; together they must give exactly one false.
    QObject::connect(scene(), &ChannelBuilderScene::addConnectionModeToggled,
                     [&](bool on) { toggled << on; });
    scene()->setSelectMode(false);

    ChannelComponent* item = ComponentAt(2, 1);
    DoubleClick(CellCentre(2, 1));
    EXPECT_EQ(toggled, QList<bool>{false});
    ASSERT_EQ(counter.made, 1);
    // Keeps hold of the first dialog, because the second double-click overwrites counter.last.
    QPointer<QDialog> first = counter.last;
    EXPECT_EQ(item->propertyDialog(), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isModal());

    scene()->setSelectMode(true);
    DoubleClick(CellCentre(2, 1));
    ASSERT_EQ(counter.made, 2);
    // Objects released with deleteLater() die only when their deferred event is handled. Sending
    // those events here makes the deletion visible without returning to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());  // the earlier dialog went, none leaks
    EXPECT_EQ(item->propertyDialog(), counter.last.data());

    // A reload deletes the item; its dialog goes with it.
    QPointer<QDialog> second = counter.last;
    scene()->reloadTopology();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

// The Source is double-clicked twice but its maker is asked once, so the second double-click must
// not request another dialog. The Sink then asks for its own.
TEST_F(CanvasTest, DoubleClickOnTerminalsOpensTheirTablesOnce) {
    Open(kChain);
    QList<ComponentType> asked;
    cb_canvas::CanvasDialogMakers makers;
    makers.terminal = [&](ChannelBuilderScene*, ComponentType kind) {
        asked << kind;
        return new QDialog;
    };
    scene()->setDialogMakers(makers);
    const QPointF source = scene()->sourceItem()->pos() + QPointF(25, 25);
    const QPointF sink = scene()->sinkItem()->pos() + QPointF(25, 25);
    DoubleClick(source);
    DoubleClick(source);
    DoubleClick(sink);
    EXPECT_EQ(asked, (QList<ComponentType>{ComponentType::Source, ComponentType::Sink}));
}

TEST_F(CanvasTest, ToolTipNamesFileLabelAndModelPropertyUnlessUnderAutomation) {
    Open(kChain);
    ChannelComponent* item = ComponentAt(1, 1);
    QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverEnter);
    // Cleared first, because a value inherited from the calling environment would suppress the
    // text expected below.
    qunsetenv("SQUISH_PREFIX");
    QCoreApplication::sendEvent(scene(), &hover);  // no target: only checks nothing breaks
    scene()->sendEvent(item, &hover);
    EXPECT_EQ(item->toolTip(), QStringLiteral("File: a.s4p\nLabel: pkg\nModel Property: Via"));
    ChannelComponent* other = ComponentAt(1, 2);
    qputenv("SQUISH_PREFIX", "1");
    scene()->sendEvent(other, &hover);
    qunsetenv("SQUISH_PREFIX");
    EXPECT_TRUE(other->toolTip().isEmpty());
    // The variable is unset again by now, so the empty tooltip of the Source comes from its being
    // a terminal.
    scene()->sendEvent(scene()->sourceItem(), &hover);
    EXPECT_TRUE(scene()->sourceItem()->toolTip().isEmpty());
}

// The model property is "via" in lower case; a badge needs the exact spelling, so none is found.
TEST_F(CanvasTest, ConnectionCountsIgnoreTerminalsAndBadgesMatchExactly) {
    Open(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1" model_property="via"/>
<Link type="src" to_row="1" to_column="1" port_mapping="[1;1]"/>
<Link type="sink" from_row="1" from_column="1" port_mapping="[2;1]"/>)");
    ChannelComponent* item = ComponentAt(1, 1);
    EXPECT_EQ(item->badgePath(), QString());
    EXPECT_EQ(item->incomingConnectionCount(), 1);
    EXPECT_EQ(item->outgoingConnectionCount(), 1);
    EXPECT_EQ(scene()->sourceItem()->connections().size(), 1);
    // The terminals list their arrow in connections() but report zero for it in the counts,
    // whereas the component between them counts both of its terminal links.
    EXPECT_EQ(scene()->sourceItem()->outgoingConnectionCount(), 0);
    EXPECT_EQ(scene()->sinkItem()->incomingConnectionCount(), 0);
}

// (1,2) is the end of one link and the start of the other, so clearing it removes both and must
// also empty the lists of its two neighbours.
TEST_F(CanvasTest, RemoveAllConnectionsTakesTheLinksOutOfTheDocument) {
    Open(kChain);
    ChannelComponent* middle = ComponentAt(1, 2);
    middle->removeAllConnections();
    EXPECT_TRUE(Elements("Link").isEmpty());
    EXPECT_TRUE(middle->connections().isEmpty());
    EXPECT_TRUE(ComponentAt(1, 1)->connections().isEmpty());
    EXPECT_TRUE(ComponentAt(2, 2)->connections().isEmpty());
    // The second end finds each link gone already.
    EXPECT_EQ(log_.count(QStringLiteral(
                  "DEBUG: The node has been already deleted from the opposite connection end\n")),
              2);
    // That is no failure to log.
    EXPECT_EQ(log_.count(QStringLiteral("WARNING: Failed to removeChild\n")), 0);
    // Looks through the whole scene, since an arrow dropped from the items' lists could still be
    // left there as a graphics item.
    for (QGraphicsItem* item : scene()->items())
        EXPECT_NE(item->type(), int(ChannelConnection::Type));
}

}  // namespace
}  // namespace canvas_test
