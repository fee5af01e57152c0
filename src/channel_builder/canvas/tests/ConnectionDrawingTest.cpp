/*
 * Draws connections between blocks by dragging in connection mode and checks the Link element and
 * the arrow that result. The fixture opens kBlocks and leaves select mode, after which Connect()
 * drags from item to item and LastLink() reads what was written. Port data decides the mapping,
 * and the mapping shows in the colour: green for a filled one, red for a missing or empty one. In
 * an arrow's line, p1 is the head at the end item and p2 the anchor at the start item. Links drawn
 * earlier in a test influence later ones, so the order of the drawings matters.
 */
#include "CanvasFixture.h"

#include <QImage>
#include <QPainter>

namespace canvas_test {
namespace {

// Four-port blocks: (1,1) and (1,2) agree, (2,1) has two ports, (1,3) and (2,3) agree with 4.
const char kBlocks[] = R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1" ports="4" left_ports="[1 2]" right_ports="[3 4]"/>
<Component type="Spar" row="1" column="2" ports="4" left_ports="[1 2]" right_ports="[3 4]"/>
<Component type="Spar" row="2" column="1" ports="2" left_ports="[1]" right_ports="[2]"/>
<Component type="Spar" row="1" column="3" ports="4" left_ports="[1 2]" right_ports="[3 4]"/>
<Component type="Spar" row="2" column="3" ports="4" left_ports="[1 2]" right_ports="[3 4]"/>)";

class ConnectionDrawingTest : public CanvasTest {
protected:
    // The base SetUp() must come first because it creates the logger that Open() hands to the
    // scene. The mode can be set only after Open(), which creates the view and its scene.
    void SetUp() override {
        CanvasTest::SetUp();
        Open(kBlocks);
        scene()->setSelectMode(false);
    }
    // Draws from the middle of one item to the middle of another.
    void Connect(ChannelComponent* from, ChannelComponent* to) {
        // Uses the items' own rectangles and not cell centres, so it also works for the Source and
        // Sink, which lie outside the grid. Both items must exist.
        Drag(from->sceneBoundingRect().center(), to->sceneBoundingRect().center());
    }
    // With no Link present, value(-1) yields a null element whose attributes read as empty, where
    // at(-1) would be out of range. It relies on new links being last in document order.
    QDomElement LastLink() const { return Elements("Link").value(Elements("Link").size() - 1); }
};

// Both blocks have four ports, so the default mapping joins the right ports of the start, 3 and 4,
// to the left ports of the end, 1 and 2.
TEST_F(ConnectionDrawingTest, NewCascadeGetsTheDefaultMappingAndTurnsGreen) {
    Connect(ComponentAt(1, 1), ComponentAt(1, 2));
    ASSERT_EQ(Elements("Link").size(), 1);
    const QDomElement link = LastLink();
    EXPECT_EQ(link.attribute(QStringLiteral("type")), QStringLiteral("cascade"));
    // The four coordinates are read as one string: from (1,1) to (1,2) gives "1112".
    EXPECT_EQ(
        link.attribute(QStringLiteral("from_row")) + link.attribute(QStringLiteral("from_column")) +
            link.attribute(QStringLiteral("to_row")) + link.attribute(QStringLiteral("to_column")),
        QStringLiteral("1112"));
    EXPECT_EQ(link.attribute(QStringLiteral("port_mapping")), QStringLiteral("[3 4;1 2]"));
    ChannelConnection* arrow = ComponentAt(1, 1)->connections().at(0);
    EXPECT_EQ(arrow->color(), QColor(Qt::darkGreen));
    EXPECT_EQ(arrow->controlPoint()->brush().color(), QColor(Qt::darkGreen));
    EXPECT_TRUE(arrow->controlPoint()->isVisible());
    // Left to right: head at the left edge middle of the end, control point on the start anchor.
    EXPECT_EQ(arrow->line().p1(), QPointF(125, 49));
    // The box of (1,1) runs from (25,25) to (74,74), so the anchor is the middle of its right
    // edge, (74,49). The control point is placed 5 units up and left of it.
    EXPECT_EQ(arrow->controlPoint()->pos(), QPointF(74 - 5, 49 - 5));
    // Both items must hold the same arrow object, since either of them can later be asked to
    // remove it.
    EXPECT_EQ(ComponentAt(1, 2)->connections().value(0), arrow);
    EXPECT_EQ(scene()->pendingLine(), nullptr);
}

TEST_F(ConnectionDrawingTest, RefusedDrawingsLeaveNoTrace) {
    Connect(ComponentAt(1, 1), ComponentAt(1, 2));
    // Counted after the one valid link is in place, so a temporary line left behind by a refused
    // drawing shows up as an extra item.
    const int itemsBefore = scene()->items().size();
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    // The duplicate case depends on the link drawn above. The last case starts at (250,250), the
    // centre of the empty cell (3,3), so there is no start item even though it ends on a
    // component.
    const Case cases[] = {
        {"same item", [&] { Connect(ComponentAt(1, 1), ComponentAt(1, 1)); }},
        {"duplicate", [&] { Connect(ComponentAt(1, 1), ComponentAt(1, 2)); }},
        {"leftwards", [&] { Connect(ComponentAt(1, 3), ComponentAt(1, 2)); }},
        {"from the sink", [&] { Connect(scene()->sinkItem(), ComponentAt(1, 3)); }},
        {"into the source", [&] { Connect(ComponentAt(1, 1), scene()->sourceItem()); }},
        {"empty space", [&] { Drag(QPointF(250, 250), QPointF(150, 50)); }},
    };
    for (const Case& c : cases) {
        c.draw();
        EXPECT_EQ(Elements("Link").size(), 1) << c.name;
        EXPECT_EQ(scene()->items().size(), itemsBefore) << c.name;
    }
    // Unlike a refused move, a refused drawing is silent.
    EXPECT_TRUE(log_.isEmpty());
}

// The links pile up in one scene: (1,1) first gets its link to (2,1), and only that makes the
// following one its second outgoing link.
TEST_F(ConnectionDrawingTest, TerminalLinksAndPortRules) {
    // From the Source: "src", no default mapping (the Source has no ports), red.
    Connect(scene()->sourceItem(), ComponentAt(1, 1));
    QDomElement link = LastLink();
    EXPECT_EQ(link.attribute(QStringLiteral("type")), QStringLiteral("src"));
    EXPECT_EQ(link.attribute(QStringLiteral("from_row")), QStringLiteral("0"));
    EXPECT_FALSE(link.hasAttribute(QStringLiteral("port_mapping")));
    EXPECT_EQ(scene()->sourceItem()->connections().at(0)->color(), QColor(Qt::red));

    // Port counts 4 and 2 do not agree: no mapping at all.
    Connect(ComponentAt(1, 1), ComponentAt(2, 1));
    EXPECT_FALSE(LastLink().hasAttribute(QStringLiteral("port_mapping")));
    // Second outgoing link of (1,1): no mapping either, the first keeps its own.
    Connect(ComponentAt(1, 1), ComponentAt(1, 2));
    // The port counts agree here, 4 and 4, so the missing mapping can only come from the earlier
    // outgoing link.
    EXPECT_FALSE(LastLink().hasAttribute(QStringLiteral("port_mapping")));

    // Into the Sink from a column on its left: accepted, "sink".
    Connect(ComponentAt(1, 3), scene()->sinkItem());
    EXPECT_EQ(LastLink().attribute(QStringLiteral("type")), QStringLiteral("sink"));
    EXPECT_EQ(LastLink().attribute(QStringLiteral("to_column")), QStringLiteral("-1"));
}

// Compares two links into (1,3): the first gets the default mapping, the second an attribute that
// is present but empty. That differs from a port count mismatch, where the attribute is absent.
TEST_F(ConnectionDrawingTest, SharedEndGetsAnEmptyMappingAndADialogNotShown) {
    int made = 0;
    int refreshed = 0;
    QPointer<QDialog> dialog;
    cb_canvas::CanvasDialogMakers makers;
    makers.connection = [&](ChannelConnection*) {
        ++made;
        dialog = new QDialog;
        return dialog.data();
    };
    makers.refreshConnection = [&](QDialog*) { ++refreshed; };
    scene()->setDialogMakers(makers);

    Connect(ComponentAt(1, 2), ComponentAt(1, 3));
    EXPECT_EQ(LastLink().attribute(QStringLiteral("port_mapping")), QStringLiteral("[3 4;1 2]"));
    Connect(ComponentAt(1, 1), ComponentAt(1, 3));  // (1,3) already has an incoming link
    EXPECT_TRUE(LastLink().hasAttribute(QStringLiteral("port_mapping")));
    EXPECT_EQ(LastLink().attribute(QStringLiteral("port_mapping")), QString());
    ChannelConnection* shared = ComponentAt(1, 1)->connections().at(0);
    EXPECT_EQ(shared->color(), QColor(Qt::red));
    ASSERT_NE(shared->dialog(), nullptr);
    EXPECT_FALSE(shared->dialog()->isVisible());
    EXPECT_EQ(shared->dialog()->windowTitle(), QStringLiteral("Connection Properties"));
    // Each of the two drawings made a dialog, including the first, whose default mapping was
    // already filled in.
    EXPECT_EQ(made, 2);

    // A double-click shows the same dialog again, refreshed.
    const int before = refreshed;
    scene()->setSelectMode(true);
    // The line runs from x 74 to x 225 at y 49, so its middle is (149.5,49). That point also lies
    // inside the box of (1,2), and the double-click must still reach the arrow.
    const QPointF middle = shared->line().pointAt(0.5);
    DoubleClick(middle);
    EXPECT_EQ(made, 2);
    EXPECT_GT(refreshed, before);
    EXPECT_TRUE(shared->dialog()->isVisible());

    // Deleting the arrow takes its dialog with it.
    QPointer<QDialog> kept = shared->dialog();
    ComponentAt(1, 1)->removeAllConnections();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
}

TEST_F(ConnectionDrawingTest, ArrowsInOneColumnRunFromBottomToTop) {
    Connect(ComponentAt(1, 3), ComponentAt(2, 3));
    ChannelConnection* arrow = ComponentAt(2, 3)->connections().at(0);
    // Start (1,3) box (225,25)-(274,74): bottom centre (249,74); end top centre (249,125).
    EXPECT_EQ(arrow->line(), QLineF(QPointF(249, 125), QPointF(249, 74)));
}

// Calls paint() directly on an image, so scene coordinates are pixel coordinates. The option and
// widget are null, which paint() has to tolerate.
TEST_F(ConnectionDrawingTest, ArrowHeadIsPaintedAtTheEndItem) {
    Connect(ComponentAt(1, 1), ComponentAt(1, 2));
    ChannelConnection* arrow = ComponentAt(1, 1)->connections().at(0);
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    arrow->paint(&painter, nullptr, nullptr);
    painter.end();
    const QPolygonF head = arrow->arrowHead();
    ASSERT_EQ(head.size(), 3);
    EXPECT_EQ(head.at(0), QPointF(125, 49));
    // Both other corners 15 units back towards the start, one above and one below the line.
    EXPECT_LT(head.at(1).x(), 125);
    EXPECT_LT(head.at(2).x(), 125);
    // The product is negative only when the two corners lie on opposite sides of the line; offsets
    // of 7 and -7 would give -49.
    EXPECT_LT((head.at(1).y() - 49) * (head.at(2).y() - 49), 0);
    // Pixel (100,49) is on the shaft, between the start anchor at x 74 and the head at x 125.
    EXPECT_EQ(QColor(image.pixel(100, 49)), QColor(Qt::darkGreen));

    // Touching items paint nothing.
    ComponentAt(1, 2)->setPos(ComponentAt(1, 1)->pos() + QPointF(10, 0));
    QImage blank(400, 300, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    QPainter second(&blank);
    arrow->paint(&second, nullptr, nullptr);
    second.end();
    QImage white(400, 300, QImage::Format_ARGB32);
    white.fill(Qt::white);
    // Comparing whole images proves that neither shaft nor head was drawn.
    EXPECT_EQ(blank, white);
}

// Press and move without a release leave a pending line, which is one extra item in the scene.
// Leaving connection mode must remove it at once, before the button comes up.
TEST_F(ConnectionDrawingTest, LineOfADragEndedByLeavingConnectionModeIsDiscarded) {
    ChannelComponent* start = ComponentAt(1, 1);
    const int itemsBefore = scene()->items().size();
    Mouse(QEvent::MouseButtonPress, start->sceneBoundingRect().center(), Qt::LeftButton);
    Mouse(QEvent::MouseMove, CellCentre(1, 2), Qt::LeftButton);
    ASSERT_NE(scene()->pendingLine(), nullptr);
    EXPECT_EQ(scene()->items().size(), itemsBefore + 1);
    scene()->setConnectionMode(false);
    scene()->setSelectMode(true);
    EXPECT_EQ(scene()->items().size(), itemsBefore);
    // The late release must find nothing to finish; otherwise it would still write a Link.
    Mouse(QEvent::MouseButtonRelease, CellCentre(1, 2), Qt::NoButton);
    EXPECT_EQ(scene()->pendingLine(), nullptr);
    EXPECT_TRUE(Elements("Link").isEmpty());
}

// Needs no scene, as the function works on the element alone. All four coordinates differ, so a
// mix-up of row and column or of the two ends would show.
TEST(LinkEndCoordinateText, NamesTheFarEndOfATerminalLink) {
    QDomDocument document;
    QDomElement link = document.createElement(QStringLiteral("Link"));
    link.setAttribute(QStringLiteral("from_row"), 4);
    link.setAttribute(QStringLiteral("from_column"), 5);
    link.setAttribute(QStringLiteral("to_row"), 2);
    link.setAttribute(QStringLiteral("to_column"), 3);
    EXPECT_EQ(LinkEndCoordinateText(link, QStringLiteral("source")), QStringLiteral("(2,3)"));
    EXPECT_EQ(LinkEndCoordinateText(link, QStringLiteral("sink")), QStringLiteral("(4,5)"));
    EXPECT_EQ(LinkEndCoordinateText(link, QStringLiteral("other")), QString());
}

}  // namespace
}  // namespace canvas_test
