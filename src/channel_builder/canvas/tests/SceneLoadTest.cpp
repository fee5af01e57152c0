/*
 * Checks how the scene turns the channel in the XML document into a grid, terminals, components
 * and arrows, and how loading repairs the document on the way. Scenes built by hand must first be
 * bound with attachToProjectComponent or setDovelElement; without a channel, loadFromDocument
 * draws only the default grid. Because loading also writes, by creating missing terminals and
 * rewriting links, the tests compare document elements as well as scene items. Further tests cover
 * look-up by point, highlighting, port counts and the mode signal.
 */
#include "CanvasFixture.h"

#include <QGraphicsTextItem>

namespace canvas_test {
namespace {

// The counts are defaults held before anything is drawn: the scene has no items and a cell size of
// 0 until a load builds the grid.
TEST_F(CanvasTest, NewSceneStartsWithAFourByFourGridInSelectMode) {
    ChannelBuilderScene scene;
    EXPECT_EQ(scene.rowCount(), 4);
    EXPECT_EQ(scene.columnCount(), 4);
    EXPECT_EQ(scene.cellSize(), 0);
    EXPECT_EQ(scene.splits(), QStringLiteral("1:1"));
    EXPECT_TRUE(scene.isSelectMode());
    EXPECT_TRUE(scene.items().isEmpty());
    EXPECT_EQ(scene.kindIcons().value(QStringLiteral("Ideal Junction")),
              QStringLiteral(":/images/idealT.svg"));
}

// Rows and columns are measured separately: the Spar gives 3 rows and the Welement 5 columns, so
// the grid has 15 cells though no component stands in (3,5). The 0 and -1 of the terminals do not
// count.
TEST_F(CanvasTest, LoadSizesTheGridFromTheLargestCellAndPlacesTheTerminals) {
    Open(R"(<Source type="Source" row="0" column="0"/><Sink type="Sink" row="-1" column="-1"/>
<Component type="Spar" row="3" column="2" model_property="Via"/>
<Component type="Welement" row="1" column="5"/>)");
    EXPECT_EQ(scene()->rowCount(), 3);
    EXPECT_EQ(scene()->columnCount(), 5);
    EXPECT_EQ(scene()->cellCount(), 15);
    ChannelBuilderScene::CellItem* corner = scene()->cellItemAt({3, 5});
    ASSERT_NE(corner, nullptr);
    // Row 3, column 5 starts at x = (5 - 1) * 100 and y = (3 - 1) * 100.
    EXPECT_EQ(corner->pos(), QPointF(400, 200));
    EXPECT_EQ(corner->rect, QRectF(0, 0, 100, 100));
    EXPECT_EQ(corner->pen.style(), Qt::DashLine);

    // Grid (0,0)-(500,300): the Source 100 left, the Sink 100 right, both at the centre height.
    EXPECT_EQ(scene()->sourceItem()->pos(), QPointF(-100, 150));
    EXPECT_EQ(scene()->sinkItem()->pos(), QPointF(600, 150));

    ChannelComponent* spar = ComponentAt(3, 2);
    ASSERT_NE(spar, nullptr);
    // Cell (3,2) starts at (100,200), and the component is set 25 inside it.
    EXPECT_EQ(spar->pos(), QPointF(125, 225));
    EXPECT_EQ(spar->componentType(), int(ComponentType::Spar));
    // Qt reserves item types from 65536 (UserType) upwards for custom items, and
    // qgraphicsitem_cast tells items apart by this number. 65551 is 65536 + 15 and must differ
    // from that of other item classes.
    EXPECT_EQ(spar->type(), 65551);
    EXPECT_EQ(spar->badgePath(), QStringLiteral(":/images/via.svg"));
    EXPECT_EQ(spar->iconItem()->pixmap().size(), QSize(16, 50));
    EXPECT_EQ(spar->badgeItem()->pixmap().size(), QSize(30, 45));
    // With its size of 30 by 45, the badge covers x from 18 to 48 and y from 2 to 47.
    EXPECT_EQ(spar->badgeItem()->pos(), QPointF(18, 2));
    EXPECT_EQ(scene()->cellItemAt({3, 2})->pen.style(), Qt::SolidLine);
    EXPECT_EQ(scene()->sourceItem()->iconItem()->pixmap().size(), QSize(47, 45));
    EXPECT_EQ(scene()->sourceItem()->iconItem()->pos(), QPointF(1, 2));

    // Cell labels read "(row,column)".
    QStringList labels;
    for (QGraphicsItem* child : corner->childItems())
        if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(child))
            labels << text->toPlainText();
    EXPECT_EQ(labels, QStringList{QStringLiteral("(3,5)")});
}

// The Sink's place depends on the call: createSourceAndSink on its own puts it at 400 + 5 = 405,
// whereas loadFromDocument leaves a gap of 100.
TEST_F(CanvasTest, CreateSourceAndSinkAlonePutsTheSinkFiveUnitsRightOfTheGrid) {
    ChannelBuilderView view;
    ChannelBuilderScene* scene = view.builderScene();
    scene->loadFromDocument();  // no channel: the grid only
    EXPECT_EQ(scene->cellCount(), 16);
    EXPECT_EQ(scene->sourceItem(), nullptr);
    // The root element itself serves as the DOVEL element here. It has to be set before
    // createSourceAndSink, which needs a place for the new elements.
    Configuration::instance()->document()->setContent(QStringLiteral("<DOVEL/>"));
    scene->setDovelElement(Configuration::instance()->document()->documentElement());
    scene->createSourceAndSink();
    // Grid (0,0)-(400,400).
    EXPECT_EQ(scene->sourceItem()->pos(), QPointF(-100, 200));
    EXPECT_EQ(scene->sinkItem()->pos(), QPointF(405, 200));
}

// A bound channel without components gets a grid of 1 by 1, unlike a scene without a channel,
// which keeps its 4 by 4. The terminals created here are written to the document with their fixed
// coordinates 0,0 and -1,-1.
TEST_F(CanvasTest, MissingCascadeListSourceAndSinkAreCreated) {
    Open(nullptr);
    const QDomElement list = CascadeList();
    ASSERT_FALSE(list.isNull());
    const QDomElement source = list.firstChildElement(QStringLiteral("Source"));
    const QDomElement sink = list.firstChildElement(QStringLiteral("Sink"));
    EXPECT_EQ(source.attribute(QStringLiteral("type")), QStringLiteral("Source"));
    EXPECT_EQ(source.attribute(QStringLiteral("row")), QStringLiteral("0"));
    EXPECT_EQ(source.attribute(QStringLiteral("column")), QStringLiteral("0"));
    EXPECT_EQ(sink.attribute(QStringLiteral("type")), QStringLiteral("Sink"));
    EXPECT_EQ(sink.attribute(QStringLiteral("row")), QStringLiteral("-1"));
    EXPECT_EQ(sink.attribute(QStringLiteral("column")), QStringLiteral("-1"));
    // The items must refer to the very nodes in the document, since QDomElement equality compares
    // nodes and not content.
    EXPECT_EQ(scene()->sourceItem()->element(), source);
    EXPECT_EQ(scene()->sinkItem()->element(), sink);
    EXPECT_EQ(scene()->rowCount(), 1);
    EXPECT_EQ(scene()->columnCount(), 1);
    // Only one of each, even after a second call.
    scene()->createSourceAndSink();
    EXPECT_EQ(Elements("Source").size(), 1);
    EXPECT_EQ(Elements("Sink").size(), 1);
    EXPECT_TRUE(log_.isEmpty());
}

// A merge link is rewritten as a cascade link from its "to" cell (1,1) to its connected_to cell
// (1,2), and to_port_mapping becomes port_mapping. Its from cell 9,9 holds no component and plays
// no part in the arrow. A cascade link with a saved prev_port_mapping gets it back as
// port_mapping, and the saved attribute is dropped.
TEST_F(CanvasTest, MergeLinksBecomeCascadeLinksAndSavedMappingsComeBack) {
    Open(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1"/><Component type="Spar" row="1" column="2"/>
<Component type="Spar" row="2" column="2"/>
<Link type="merge" from_row="9" from_column="9" to_row="1" to_column="1" connected_to_row="1"
 connected_to_column="2" to_port_mapping="[3 4;1 2]"/>
<Link type="cascade" from_row="1" from_column="1" to_row="2" to_column="2" port_mapping=""
 prev_port_mapping="[5;6]"/>)");
    const QList<QDomElement> links = Elements("Link");
    // The links are read by index below, so the test must stop if their number is wrong.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links.at(0).attribute(QStringLiteral("type")), QStringLiteral("cascade"));
    EXPECT_EQ(links.at(0).attribute(QStringLiteral("port_mapping")), QStringLiteral("[3 4;1 2]"));
    EXPECT_FALSE(links.at(0).hasAttribute(QStringLiteral("connected_to_row")));
    EXPECT_EQ(links.at(1).attribute(QStringLiteral("port_mapping")), QStringLiteral("[5;6]"));
    EXPECT_FALSE(links.at(1).hasAttribute(QStringLiteral("prev_port_mapping")));

    ChannelComponent* first = ComponentAt(1, 1);
    // Both links now start at (1,1): the rewritten one first, then the original cascade link, in
    // document order.
    ASSERT_EQ(first->connections().size(), 2);
    ChannelConnection* merged = first->connections().at(0);
    // Again a custom item type, 65536 + 4, distinct from the 65551 of components.
    EXPECT_EQ(merged->type(), 65540);
    EXPECT_EQ(merged->linkElement(), links.at(0));
    EXPECT_EQ(merged->endItem(), ComponentAt(1, 2));
    // The merge link had no port_mapping of its own: its arrow stays red.
    EXPECT_EQ(merged->color(), QColor(Qt::red));
    // The element read had an empty mapping; the saved one only comes back in the document.
    EXPECT_EQ(first->connections().at(1)->color(), QColor(Qt::red));
}

// The first link has neither end in the grid and must stay in the document unchanged. The second
// starts at the Source but names an empty cell, so its arrow exists with a null end item and a
// null line.
TEST_F(CanvasTest, LinkWithoutComponentsKeepsItsAttributes) {
    Open(R"(<Source type="Source"/><Sink type="Sink"/>
<Link type="cascade" from_row="7" from_column="7" to_row="8" to_column="8" port_mapping="[1;1]"/>
<Link type="src" from_row="0" from_column="0" to_row="1" to_column="1" port_mapping="[1;2]"/>)");
    const QList<QDomElement> links = Elements("Link");
    EXPECT_EQ(links.at(0).attribute(QStringLiteral("to_row")), QStringLiteral("8"));
    ASSERT_EQ(scene()->sourceItem()->connections().size(), 1);
    ChannelConnection* dangling = scene()->sourceItem()->connections().at(0);
    EXPECT_EQ(dangling->endItem(), nullptr);
    EXPECT_EQ(dangling->line(), QLineF());
    // The colour follows the port mapping, not the ends: a mapped link is green even when it leads
    // nowhere.
    EXPECT_EQ(dangling->color(), QColor(Qt::darkGreen));
    // Painting an arrow without ends or length draws nothing and does not fail.
    QImage image(50, 50, QImage::Format_ARGB32);
    // The known background lets the pixel check below show that nothing was painted there.
    image.fill(Qt::white);
    QPainter painter(&image);
    dangling->paint(&painter, nullptr, nullptr);
    painter.end();
    EXPECT_EQ(image.pixel(0, 0), QColor(Qt::white).rgb());
}

TEST_F(CanvasTest, ZeroLengthArrowPaintsNoHead) {
    // Two components of an unknown kind have empty boxes: their arrow has no length.
    Open(R"(<Source/><Sink/><Component type="Odd" row="1" column="1"/>
<Component type="Odd" row="1" column="2"/>
<Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2"/>)");
    ChannelComponent* start = ComponentAt(1, 1);
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start->connections().size(), 1);
    // The arrow hangs on its start item, from where the other end is reached through endItem().
    ChannelConnection* arrow = start->connections().at(0);
    // An empty box has its right edge one left of its left edge.
    arrow->endItem()->setPos(start->pos() - QPointF(1, 0));
    // The line follows the moved item without a reload. Its end must coincide with its start, as a
    // line of no length has no direction to point a head along.
    ASSERT_EQ(arrow->line().length(), 0);
    QImage image(50, 50, QImage::Format_ARGB32);
    QPainter painter(&image);
    arrow->paint(&painter, nullptr, nullptr);
    painter.end();
    EXPECT_TRUE(arrow->arrowHead().isEmpty());
    EXPECT_EQ(start->componentType(), 0);  // an unknown type sets no kind
}

// The document has no Source or Sink and the scene no view, so the load must create the terminals
// and lay out the 2 by 1 grid on its own.
TEST_F(CanvasTest, LoadingWithoutAViewWorks) {
    ASSERT_TRUE(Configuration::instance()->document()->setContent(QStringLiteral(
        R"(<HARLO><topology><component name="ch"><DOVEL><CascadeList>
<Component type="Spar" row="2" column="1"/></CascadeList></DOVEL></component></topology></HARLO>)")));
    ChannelBuilderScene scene;
    scene.attachToProjectComponent(QStringLiteral("ch"));
    scene.loadFromDocument();
    EXPECT_EQ(scene.cellCount(), 2);
    ASSERT_NE(scene.sourceItem(), nullptr);
    scene.loadFromDocument();  // a second load replaces the terminals without leaving stale ones
    EXPECT_EQ(scene.cellCount(), 2);
    int terminals = 0;
    // items() also returns cells and their children; the cast gives null for these, so only
    // components are tested. A count above 2 would mean that the first load's terminals are still
    // in the scene.
    for (QGraphicsItem* item : scene.items())
        if (auto* c = qgraphicsitem_cast<ChannelComponent*>(item))
            terminals += cb_canvas::IsTerminal(c->componentType()) ? 1 : 0;
    EXPECT_EQ(terminals, 2);
}

// One bad row number must not create 100000 rows of cells. The cap limits the grid, not the number
// of components read.
TEST_F(CanvasTest, HugeRowInTheDocumentIsCapped) {
    Open(R"(<Component type="Spar" row="100000" column="1"/>)");
    EXPECT_EQ(scene()->rowCount(), cb_data::kMaxGridExtent);
    EXPECT_EQ(scene()->columnCount(), 1);
    // The component names a cell that does not exist: it stays at the origin.
    bool atOrigin = false;
    // The component stands in no cell, so it is looked for among all items by its kind.
    for (QGraphicsItem* item : scene()->items())
        if (auto* c = qgraphicsitem_cast<ChannelComponent*>(item))
            if (c->componentType() == int(ComponentType::Spar)) atOrigin = c->pos() == QPointF();
    EXPECT_TRUE(atOrigin);
}

// A name that matches no project component leaves both elements null, and the fixture's own scene
// keeps its binding to "ch".
TEST_F(CanvasTest, UnknownProjectComponentLeavesTheSceneUnbound) {
    Open(R"(<Component type="Spar" row="1" column="1"/>)", false);
    ChannelBuilderScene other;
    other.attachToProjectComponent(QStringLiteral("nope"));
    EXPECT_TRUE(other.dovelElement().isNull());
    EXPECT_TRUE(other.projectComponentElement().isNull());
    EXPECT_EQ(scene()->projectComponentElement().toElement().attribute(QStringLiteral("name")),
              QStringLiteral("ch"));
}

TEST_F(CanvasTest, CellLookUpTakesTheUpperAndLeftCellOnSharedEdges) {
    Open(R"(<Component type="Spar" row="2" column="2"/>)");
    struct Case {
        QPointF point;
        QPair<int, int> cell;
    };
    // A shared edge belongs to the smaller number: (150,100) lies between rows 1 and 2 and gives
    // (1,2). The outer corner (200,200) still belongs to (2,2), while one unit beyond the grid
    // gives (-1,-1).
    const Case cases[] = {{{50, 50}, {1, 1}},   {{100, 50}, {1, 1}},  {{100, 100}, {1, 1}},
                          {{150, 100}, {1, 2}}, {{150, 150}, {2, 2}}, {{200, 200}, {2, 2}},
                          {{-1, 50}, {-1, -1}}, {{201, 50}, {-1, -1}}};
    for (const Case& c : cases) EXPECT_EQ(scene()->cellAtPosition(c.point), c.cell) << c.point.x();
    // Rows and columns count from 1, so 0, the "no cell" answer (-1,-1) and a row past the end all
    // give null instead of reading out of range.
    EXPECT_EQ(scene()->cellItemAt({0, 0}), nullptr);
    EXPECT_EQ(scene()->cellItemAt({-1, -1}), nullptr);
    EXPECT_EQ(scene()->cellItemAt({3, 1}), nullptr);
    EXPECT_NE(scene()->cellItemAt({2, 2}), nullptr);
}

TEST_F(CanvasTest, PortCountsAndHighlight) {
    Open(R"(<Source/><Sink/><Link type="src" port_mapping="[1 2;3 4 5]"/>
<Link type="sink" port_mapping="[1 2;3 4 5]"/>)");
    // The mappings are the same, but each terminal counts its own side: the Source the part before
    // the semicolon (1 2), the Sink the part after it (3 4 5).
    EXPECT_EQ(scene()->sourcePortCount(), 2);
    EXPECT_EQ(scene()->sinkPortCount(), 3);

    scene()->highlightCell({1, 1});
    EXPECT_EQ(scene()->highlightedCell(), scene()->cellItemAt({1, 1}));
    // A highlight only widens the border from 1 to 2; the dashes that mark an empty cell remain.
    EXPECT_EQ(scene()->highlightedCell()->pen.width(), 2);
    EXPECT_EQ(scene()->highlightedCell()->pen.style(), Qt::DashLine);
    scene()->highlightCell({5, 5});  // outside: the old one loses its highlight but stays
    EXPECT_EQ(scene()->highlightedCell(), scene()->cellItemAt({1, 1}));
    EXPECT_EQ(scene()->highlightedCell()->pen.width(), 1);
}

TEST_F(CanvasTest, ConnectionModeSignalTurnsTheButtonOff) {
    Open("");
    QList<bool> toggled;
    QObject::connect(scene(), &ChannelBuilderScene::addConnectionModeToggled,
                     [&](bool on) { toggled << on; });
    scene()->setSelectMode(false);
    EXPECT_FALSE(scene()->isSelectMode());
    scene()->setConnectionMode(false);
    // The exact list shows one signal in all: setSelectMode(false) emitted nothing, and
    // setConnectionMode(false) reported false once.
    EXPECT_EQ(toggled, QList<bool>{false});
}

}  // namespace
}  // namespace canvas_test
