// The topology diagram offscreen: link routing, drawing links with the mouse into the project,
// removing them, the context menus, copy and paste, and the generator.
#include "framework/Configuration.h"
#include "link_editors/GraphicsScene.h"
#include "link_model/Component.h"
#include "link_model/Connection.h"
#include "link_model/GuiConfiguration.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <gtest/gtest.h>

#include <memory>

// GoogleTest finds this printer by argument-dependent lookup, and QString lives in the global
// namespace, so the overload has to stay outside harlo. Without it a failed comparison would not
// show the text in quotes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {
namespace {

// One routing expectation: two component types with their positions, and the line the link between
// them must take. Coordinates are scene coordinates, because the components in this test have no
// parent item.
struct RouteCase {
    const char* startType;
    QPointF startPos;
    const char* endType;
    QPointF endPos;
    QPointF p1;  // the arrow end
    QPointF p2;  // the start point
    // Top left corner of the control point's item, 5 left of and 5 above p2 in every row: p2
    // (0,-50) gives (-5,-55). That puts p2 at the middle of a mark 10 wide.
    QPointF point;
};

class RoutingTest : public ::testing::TestWithParam<RouteCase> {};

// Both components are placed before the link is built and nothing moves afterwards, so the
// constructor itself has to compute the route. The link is declared last and is therefore
// destroyed before the two components it points at.
TEST_P(RoutingTest, LineAndControlPointFollowTheShapes) {
    const RouteCase& c = GetParam();
    Component start("S", c.startType, "-1", "-1", "");
    Component end("E", c.endType, "-1", "-1", "");
    start.setPos(c.startPos);
    end.setPos(c.endPos);
    Connection link(&start, &end);
    EXPECT_EQ(link.line().p1(), c.p1);
    EXPECT_EQ(link.line().p2(), c.p2);
    EXPECT_EQ(link.controlPoint()->pos(), c.point);
    // Qt leaves item types from QGraphicsItem::UserType, 65536, upwards to applications. 65540
    // lies in that range, so a link cannot be mistaken for a built-in line or ellipse when the
    // scene tests below filter by type.
    EXPECT_EQ(link.type(), 65540);
}

// The attachment points depend on the types at both ends. In the first row the arrow ends 100 left
// of and 50 above the DATA_CHANNEL position, (300,0) to (200,-50), while the line starts 50 above
// TX. In the fourth row TX is the end instead and is met 50 left and 80 up, (400,0) to (350,-80).
INSTANTIATE_TEST_SUITE_P(
    Table, RoutingTest,
    ::testing::Values(
        RouteCase{"TX", {0, 0}, "DATA_CHANNEL", {300, 0}, {200, -50}, {0, -50}, {-5, -55}},
        RouteCase{"DATA_CHANNEL", {0, 0}, "RX", {400, 0}, {300, -50}, {100, -50}, {95, -55}},
        RouteCase{"BUF", {0, 0}, "RX", {400, 0}, {400, -50}, {-50, 0}, {-55, -5}},
        RouteCase{"EXTRA", {0, 0}, "TX", {400, 0}, {350, -80}, {-50, 50}, {-55, 45}},
        RouteCase{"RRR", {0, 0}, "BUF", {400, 0}, {350, -100}, {0, -50}, {-5, -55}},
        RouteCase{"TX", {0, 0}, "RRR", {400, 0}, {300, -50}, {0, -50}, {-5, -55}},
        RouteCase{"TX", {0, 0}, "PI_CDR", {400, 0}, {350, -50}, {0, -50}, {-5, -55}},
        // From the receiver to the clock recovery unit the arrow points at the receiver.
        RouteCase{"RX", {0, 0}, "PI_CDR", {400, 0}, {0, -50}, {350, 50}, {345, 45}}));

// Only the two links of the main path in their forward direction are locked. The order of the
// types counts: DATA_CHANNEL to TX joins the same types as the first case, yet stays selectable.
TEST(ConnectionTest, MainPathLinksCannotBeSelected) {
    struct Case {
        const char* start;
        const char* end;
        bool selectable;
    };
    for (const Case& c :
         {Case{"TX", "DATA_CHANNEL", false}, Case{"DATA_CHANNEL", "RX", false},
          Case{"DATA_CHANNEL", "TX", true}, Case{"TX", "BUF", true}, Case{"RX", "PI_CDR", true}}) {
        Component start("S", c.start, "-1", "-1", "");
        Component end("E", c.end, "-1", "-1", "");
        Connection link(&start, &end);
        EXPECT_EQ(bool(link.flags() & QGraphicsItem::ItemIsSelectable), c.selectable)
            << c.start << "->" << c.end;
    }
}

// Counts pixels whose grey value lies in the lower half of 0 to 255. White is 255, so an untouched
// background adds nothing, and pale edge pixels from smoothing are ignored too.
int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
}

// Paints the link straight into an image, without a scene or view. Shifted by 20 the two shapes
// overlap and the image must stay white; 300 apart the line and arrow must leave clearly more than
// a few stray pixels.
TEST(ConnectionTest, OverlappingShapesDrawNoLink) {
    for (const bool overlap : {true, false}) {
        Component start("S", "TX", "-1", "-1", "");
        Component end("E", "BUF", "-1", "-1", "");
        end.setPos(overlap ? QPointF(20, 0) : QPointF(300, 0));
        Connection link(&start, &end);
        QImage image(600, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Link ends lie above and left of component origins, at negative coordinates that would
        // fall off the image. After the shift a point at (0,-50) is painted at (150,150).
        painter.translate(150, 200);
        QStyleOptionGraphicsItem option;
        link.paint(&painter, &option, nullptr);
        painter.end();
        if (overlap)
            EXPECT_EQ(DarkPixels(image), 0);
        else
            EXPECT_GT(DarkPixels(image), 100);
    }
}

// In the previous and next lists "-1" stands for no neighbour. GHOST names no component, PI_CDR
// and PKG1 start unlinked so that tests can draw their links, and the parameter names mix letter
// cases and nesting for the renaming done by paste.
constexpr char kProject[] = R"xml(<HARLO>
 <topology name="link">
  <component name="TX" type="TX" previous="-1" next="DATA_CHANNEL" xloc="0" yloc="0"/>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL" previous="TX" next="RX" xloc="400" yloc="0"/>
  <component name="RX" type="RX" previous="DATA_CHANNEL" next="-1" xloc="800" yloc="0"/>
  <component name="PI_CDR" type="PI_CDR" previous="-1" next="-1" xloc="800" yloc="400"/>
  <component name="EXTRA12" type="EXTRA" previous="-1" next="GHOST" xloc="0" yloc="400">
   <param name="extra12_len"/><param name="EXTRA12_gain"/>
  </component>
  <component name="PKG1" type="PKG" previous="-1" next="-1" xloc="400" yloc="400">
   <param name="pkg1_len"/><model name="m"><param name="pkg1_w"/></model>
  </component>
 </topology>
</HARLO>)xml";

class TopologySceneTest : public ::testing::Test {
protected:
    // The configuration and the component registry are process-wide singletons, so both are
    // emptied before the project is read. The order matters: readTopology needs the parsed
    // document, and populateScene needs the registered components. A failed ASSERT here makes
    // GoogleTest skip the test body.
    void SetUp() override {
        Configuration::ResetInstance();
        gui_->ClearRegistry();
        ASSERT_TRUE(Configuration::instance()->document()->setContent(QString::fromUtf8(kProject)));
        ASSERT_TRUE(gui_->readTopology(*Configuration::instance()->document()));
        scene_ = std::make_unique<GraphicsScene>();
        generator_ = std::make_unique<TopologyGenerator>(nullptr, scene_.get());
        generator_->populateScene();
        // Stands in for the name dialog. It records title, label and proposed name before
        // overwriting the text, then hands out the next prepared answer. With no answers left it
        // returns false, which is a cancelled dialog; an empty string in answers_ is instead a
        // confirmed empty name.
        scene_->setNameAsker([this](const QString& title, const QString& label, QString& text) {
            asked_ << title + "|" + label + "|" + text;
            if (answers_.isEmpty()) return false;
            text = answers_.takeFirst();
            return true;
        });
    }
    // Once the scene is gone the registry holds dangling pointers until ClearRegistry has run, so
    // no component may be looked up between the two calls.
    void TearDown() override {
        scene_.reset();  // deletes the items of the registry with it
        gui_->ClearRegistry();
        Configuration::ResetInstance();
    }
    // Gives null for an unregistered name. Element and Inside use the result unchecked, so they
    // need a registered component.
    Component* Item(const QString& name) { return gui_->componentRegistry()->value(name); }
    // A QDomElement is a handle on the shared node, so setting an attribute on the returned value
    // edits the project document itself.
    QDomElement Element(const QString& name) { return Item(name)->domNode().toElement(); }
    QString Attr(const QString& name, const char* attribute) {
        return Element(name).attribute(attribute);
    }
    // A point inside the component's shape.
    QPointF Inside(const QString& name) {
        Component* item = Item(name);
        return item->mapToScene(item->polygon().boundingRect().center());
    }
    // Delivers the event to the scene directly, with no view involved. As in real Qt events,
    // buttons() holds the state after the event, so it is empty on release while button() still
    // names the left one.
    void Send(QEvent::Type type, const QPointF& at) {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(at);
        event.setButton(Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(scene_.get(), &event);
    }
    void Drag(const QPointF& from, const QPointF& to) {
        Send(QEvent::GraphicsSceneMousePress, from);
        Send(QEvent::GraphicsSceneMouseMove, to);
        Send(QEvent::GraphicsSceneMouseRelease, to);
    }
    // Link mode has to be set first: in a scene whose mode was left alone the same drag draws
    // nothing, as the idle test checks.
    void DrawLink(const QString& from, const QString& to) {
        scene_->setMode(GraphicsScene::LinkMode);
        Drag(Inside(from), Inside(to));
    }
    int Links() {
        int n = 0;
        for (QGraphicsItem* item : scene_->items())
            if (item->type() == Connection::kItemType) ++n;
        return n;
    }
    QStringList MenuTexts(const QPointF& at) {
        QStringList texts;
        for (QAction* action : scene_->buildContextMenu(at)->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    // Callers trigger the returned action after this call has ended, so the helper relies on the
    // scene keeping the menu's actions alive until then.
    QAction* MenuEntry(const QPointF& at, const QString& text) {
        for (QAction* action : scene_->buildContextMenu(at)->actions())
            if (action->text() == text) return action;
        return nullptr;
    }
    // A failed ASSERT leaves only this helper, not the calling test, which would then go on
    // without a copied component.
    void Copy(const QString& name) {
        QAction* copy = MenuEntry(Inside(name), "Copy component");
        ASSERT_NE(copy, nullptr);
        copy->trigger();
    }
    // True means only that the entry was offered at this spot and triggered. A paste that is
    // cancelled or refused at the name prompt returns true as well, so tests must check the
    // outcome separately.
    bool Paste() {
        QAction* paste = MenuEntry({2000, 2000}, "Paste component");
        if (!paste) return false;
        paste->trigger();
        return true;
    }

    GuiConfiguration* gui_ = GuiConfiguration::instance();
    std::unique_ptr<GraphicsScene> scene_;
    std::unique_ptr<TopologyGenerator> generator_;
    QStringList answers_;
    QStringList asked_;
};

// Three next lists name a neighbour but only two links appear, because GHOST cannot be resolved
// and is skipped without an error. An index past the last link, such as 5 with two links, gives
// null.
TEST_F(TopologySceneTest, GeneratorLinksAlongNextListsAndSkipsUnknownNames) {
    EXPECT_EQ(Links(), 2);  // TX->DATA_CHANNEL->RX; GHOST is not registered
    EXPECT_EQ(Item("TX")->connectionCount(), 1);
    EXPECT_EQ(Item("DATA_CHANNEL")->connectionCount(), 2);
    EXPECT_EQ(Item("RX")->connectionAt(0)->startComponent(), Item("DATA_CHANNEL"));
    EXPECT_EQ(Item("TX")->connectionAt(0)->endComponent(), Item("DATA_CHANNEL"));
    EXPECT_EQ(Item("DATA_CHANNEL")->connectionAt(5), nullptr);
    EXPECT_EQ(Item("EXTRA12")->connectionCount(), 0);
    // The control point marks the start point of the link.
    Connection* link = Item("TX")->connectionAt(0);
    EXPECT_EQ(link->controlPoint()->scene(), scene_.get());
    EXPECT_EQ(link->controlPoint()->pos() + QPointF(5, 5), link->line().p2());
}

// Hiding a component is followed by an explicit UpdateConnectionVisibility call. The hidden link
// stays in the component's list, so it can be shown again, and the link between two visible ends
// is unaffected.
TEST_F(TopologySceneTest, LinksOfHiddenComponentsAreHidden) {
    Item("RX")->hide();
    UpdateConnectionVisibility();
    Connection* toRx = Item("RX")->connectionAt(0);
    EXPECT_FALSE(toRx->isVisible());
    EXPECT_FALSE(toRx->controlPoint()->isVisible());
    EXPECT_TRUE(Item("TX")->connectionAt(0)->isVisible());
}

// DATA_CHANNEL is the end of this link, so its arrow end p1 has to shift by exactly the distance
// moved, here (100,30), without any further call.
TEST_F(TopologySceneTest, MovingAComponentReroutesItsLinks) {
    Connection* link = Item("TX")->connectionAt(0);
    const QPointF before = link->line().p1();
    Item("DATA_CHANNEL")->setPos(Item("DATA_CHANNEL")->pos() + QPointF(100, 30));
    EXPECT_EQ(link->line().p1(), before + QPointF(100, 30));
}

TEST_F(TopologySceneTest, IdleModeDrawsNothingAndMovesNothing) {
    const QPointF at = Item("PKG1")->pos();
    Drag(Inside("PKG1"), Inside("PI_CDR"));
    EXPECT_EQ(Links(), 2);
    EXPECT_EQ(Item("PKG1")->pos(), at);
}

// A drawn link is written at both ends: the end's name into the start's next list and the start's
// name into the end's previous list. The first name replaces "-1", and a repeated drawing must not
// turn "EXTRA12" into "EXTRA12,EXTRA12".
TEST_F(TopologySceneTest, DrawnLinkIsRecordedAndADuplicateRefused) {
    DrawLink("PKG1", "EXTRA12");
    EXPECT_EQ(Links(), 3);
    EXPECT_EQ(Attr("PKG1", "next"), "EXTRA12");
    EXPECT_EQ(Attr("EXTRA12", "previous"), "PKG1");
    DrawLink("PKG1", "EXTRA12");
    EXPECT_EQ(Links(), 3);
    EXPECT_EQ(Attr("PKG1", "next"), "EXTRA12");
    EXPECT_EQ(Attr("EXTRA12", "previous"), "PKG1");
    // The main path drawn again is refused at the transmitter.
    DrawLink("TX", "DATA_CHANNEL");
    EXPECT_EQ(Links(), 3);
    EXPECT_EQ(Attr("TX", "next"), "DATA_CHANNEL");
}

TEST_F(TopologySceneTest, LinkRefusedAtTheEndLeavesTheStartUntouched) {
    // The end already lists the start although the start does not list the end.
    Element("EXTRA12").setAttribute("previous", "PKG1");
    // The duplicate shows only in the end's list. Had the start been written before that check and
    // left so, PKG1 would name a neighbour to which no link exists.
    DrawLink("PKG1", "EXTRA12");
    EXPECT_EQ(Links(), 2);
    EXPECT_EQ(Attr("PKG1", "next"), "-1");
    EXPECT_EQ(Attr("EXTRA12", "previous"), "PKG1");
}

TEST_F(TopologySceneTest, ReleaseOffAComponentOrOnTheSameOneMakesNoLink) {
    scene_->setMode(GraphicsScene::LinkMode);
    Drag(Inside("PKG1"), {2000, 2000});
    Drag(Inside("PKG1"), Inside("PKG1") + QPointF(5, 5));
    EXPECT_EQ(Links(), 2);
    EXPECT_EQ(Attr("PKG1", "next"), "-1");
    // The line shown while dragging is a plain QGraphicsLineItem. Finished links report their own
    // type, so the two that remain do not trip this check.
    for (QGraphicsItem* item : scene_->items())  // no rubber line left behind
        EXPECT_NE(item->type(), QGraphicsLineItem::Type);
}

TEST_F(TopologySceneTest, ClockRecoveryLinksGoIntoThePreviousLists) {
    // BUF is no component of this project; it is put here to show that names already in the list
    // survive both adding and removing a link.
    Element("PI_CDR").setAttribute("previous", "BUF");
    DrawLink("RX", "PI_CDR");
    EXPECT_EQ(Attr("RX", "next"), "PI_CDR");
    // In the clock recovery unit's previous list the new name goes to the front, giving "RX,BUF",
    // whereas other lists grow at the end, as in "DATA_CHANNEL,PI_CDR" below.
    EXPECT_EQ(Attr("PI_CDR", "previous"), "RX,BUF");
    Connection* link = Item("RX")->connectionAt(1);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->line().p1(), Item("RX")->pos() - QPointF(0, 50));

    Item("PI_CDR")->removeConnections();
    EXPECT_EQ(Attr("RX", "next"), "-1");
    EXPECT_EQ(Attr("PI_CDR", "previous"), "BUF");
    // Drawn from the clock recovery unit, the link enters the previous lists of both ends and its
    // own next list stays "-1". Code that follows next lists alone would therefore miss it.
    DrawLink("PI_CDR", "RX");
    EXPECT_EQ(Attr("PI_CDR", "previous"), "RX,BUF");
    EXPECT_EQ(Attr("RX", "previous"), "DATA_CHANNEL,PI_CDR");
    EXPECT_EQ(Attr("PI_CDR", "next"), "-1");
}

// Removing one of several links takes out just that name, "EXTRA12,PI_CDR" becoming "PI_CDR";
// removing the last restores "-1" rather than an empty attribute. removeConnections on one
// component also has to clean the lists of its neighbours.
TEST_F(TopologySceneTest, RemovingLinksLeavesMinusOneOrTheOtherNames) {
    DrawLink("PKG1", "EXTRA12");
    DrawLink("PKG1", "PI_CDR");
    EXPECT_EQ(Attr("PKG1", "next"), "EXTRA12,PI_CDR");
    Item("EXTRA12")->removeConnections();
    EXPECT_EQ(Attr("PKG1", "next"), "PI_CDR");
    EXPECT_EQ(Attr("EXTRA12", "previous"), "-1");
    Item("PI_CDR")->removeConnections();
    EXPECT_EQ(Attr("PKG1", "next"), "-1");
    EXPECT_EQ(Attr("PI_CDR", "previous"), "-1");
    EXPECT_EQ(Item("PKG1")->connectionCount(), 0);
    EXPECT_EQ(Links(), 2);
    // Each link brings one ellipse as its control point, so the two main path links account for
    // exactly two. A higher count would mean that a removed link left its mark in the scene.
    int points = 0;  // the control points of removed links left the scene too
    for (QGraphicsItem* item : scene_->items())
        if (item->type() == QGraphicsEllipseItem::Type) ++points;
    EXPECT_EQ(points, 2);

    Item("DATA_CHANNEL")->removeConnections();
    EXPECT_EQ(Attr("TX", "next"), "-1");
    EXPECT_EQ(Attr("RX", "previous"), "-1");
    EXPECT_EQ(Links(), 0);
}

TEST_F(TopologySceneTest, RemovingAClockRecoveryLinkRestoresBothPreviousLists) {
    Element("RX").setAttribute("previous", "DATA_CHANNEL");
    DrawLink("PI_CDR", "RX");
    ASSERT_EQ(Attr("PI_CDR", "previous"), "RX");
    ASSERT_EQ(Attr("RX", "previous"), "DATA_CHANNEL,PI_CDR");
    Item("PI_CDR")->removeConnections();
    EXPECT_EQ(Attr("PI_CDR", "previous"), "-1");
    EXPECT_EQ(Attr("RX", "previous"), "DATA_CHANNEL");
    EXPECT_EQ(Attr("PI_CDR", "next"), "-1");
    EXPECT_EQ(Attr("RX", "next"), "-1");
}

// The menu depends on the item under the point: an existing label turns "Add Label" into "Edit
// Label", and the three main path components offer no copy.
TEST_F(TopologySceneTest, ContextMenusByItem) {
    EXPECT_EQ(MenuTexts(Inside("DATA_CHANNEL")),
              QStringList({"Load DATA CHANNEL", "-", "Save DATA CHANNEL", "-", "Add Label"}));
    Element("PKG1").setAttribute("label", "pkg");
    EXPECT_EQ(MenuTexts(Inside("PKG1")),
              QStringList({"Load PKG", "-", "Save PKG", "-", "Edit Label", "Copy component"}));
    for (const char* core : {"TX", "RX", "DATA_CHANNEL"})
        EXPECT_EQ(MenuEntry(Inside(core), "Copy component"), nullptr) << core;
    EXPECT_NE(MenuEntry(Inside("PI_CDR"), "Copy component"), nullptr);
    // Paste is offered only on empty space, and only after a copy.
    EXPECT_TRUE(MenuTexts({2000, 2000}).isEmpty());
    Copy("PKG1");
    EXPECT_EQ(MenuTexts({2000, 2000}), QStringList({"Paste component"}));
    EXPECT_EQ(MenuEntry(Inside("TX"), "Paste component"), nullptr);
    QAction* load = MenuEntry(Inside("PKG1"), "Load PKG");
    // The action carries the component's type and name as properties, so a handler can tell which
    // component it was opened for.
    EXPECT_EQ(load->property("Type").toString(), "PKG");
    EXPECT_EQ(load->property("Name").toString(), "PKG1");
}

// The proposal drops the last digit, EXTRA12 giving EXTRA1. Once that is taken a number is added
// to it: EXTRA12 is in use, so EXTRA13 follows, while the free EXTRA11 is passed over. PKG1 gives
// PKG, which is free because PKG is only a type here.
TEST_F(TopologySceneTest, PasteProposesTheFirstFreeName) {
    Copy("EXTRA12");
    answers_ << "X";
    ASSERT_TRUE(Paste());
    EXPECT_TRUE(asked_.first().endsWith("|EXTRA1")) << asked_.first().toStdString();

    Item("X")->setPos(3000, 3000);
    asked_.clear();
    answers_ << "EXTRA1";
    ASSERT_TRUE(Paste());
    asked_.clear();
    ASSERT_TRUE(Paste());  // no answer: cancelled
    EXPECT_EQ(asked_,
              QStringList({"Component Name|Please enter name of the new component|EXTRA13"}));

    Copy("PKG1");
    asked_.clear();
    ASSERT_TRUE(Paste());
    EXPECT_TRUE(asked_.first().endsWith("|PKG")) << asked_.first().toStdString();
}

// The copy is inserted right after its source and starts with empty neighbour lists, since keeping
// them would claim links that were not drawn. Parameters that begin with the lower-case component
// name follow the new name, including those nested in a model.
TEST_F(TopologySceneTest, PastedComponentIsRenamedUnlinkedAndPlaced) {
    Copy("PKG1");
    answers_ << "PKG2";
    ASSERT_TRUE(Paste());
    Component* pasted = Item("PKG2");
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->scene(), scene_.get());
    EXPECT_EQ(pasted->pos(), QPointF(2000, 2000));
    const QDomElement clone = Element("PKG2");
    EXPECT_EQ(clone.previousSiblingElement().attribute("name"), "PKG1");
    EXPECT_EQ(clone.attribute("previous"), "-1");
    EXPECT_EQ(clone.attribute("next"), "-1");
    EXPECT_EQ(clone.firstChildElement("param").attribute("name"), "pkg2_len");
    EXPECT_EQ(clone.firstChildElement("model").firstChildElement("param").attribute("name"),
              "pkg2_w");
    EXPECT_EQ(Attr("PKG1", "name"), "PKG1");

    // Another letter case keeps its name.
    Copy("EXTRA12");
    answers_ << "EXTRA20";
    ASSERT_TRUE(Paste());
    const QDomElement extra = Element("EXTRA20");
    EXPECT_EQ(extra.firstChildElement("param").attribute("name"), "extra20_len");
    EXPECT_EQ(extra.firstChildElement("param").nextSiblingElement("param").attribute("name"),
              "EXTRA12_gain");
}

// The first paste is asked twice: TX is taken, so the prompt returns with that text still filled
// in, and the empty second answer ends it. The next paste finds no answer and counts as cancelled.
// Neither may add an element.
TEST_F(TopologySceneTest, PasteRefusesTakenCancelledAndEmptyNames) {
    Copy("PKG1");
    const int before = Configuration::instance()->document()->elementsByTagName("component").size();
    answers_ << "TX"
             << "";  // taken: asked again; then empty: refused
    ASSERT_TRUE(Paste());
    ASSERT_EQ(asked_.size(), 2);
    EXPECT_EQ(asked_[1],
              "Component Name|Component already exists with that name. Please enter "
              "name of the new component|TX");
    ASSERT_TRUE(Paste());  // cancelled
    EXPECT_EQ(Configuration::instance()->document()->elementsByTagName("component").size(), before);
    EXPECT_EQ(Item("TX")->typeName(), "TX");
}

TEST_F(TopologySceneTest, PasteAfterTheCopiedComponentWasRemovedIsRefused) {
    Copy("PKG1");
    QDomElement source = Element("PKG1");
    // Only the document node goes; the registered item and the earlier copy remain. Paste is
    // therefore still offered but must stop before asking for a name, leaving the prepared answer
    // unused.
    source.parentNode().removeChild(source);
    answers_ << "PKG2";
    ASSERT_TRUE(Paste());
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_EQ(Item("PKG2"), nullptr);
}

}  // namespace
}  // namespace harlo
