/*
 * Checks the diagram item of a single link component, without a scene. The type string passed to
 * the constructor decides shape, colour, bounding box and label position, and the other strings
 * are split into lists. Further tests cover the parameter and model records handed to the item and
 * the pixels that paint() leaves in an image.
 */
#include "link_model/Component.h"

#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>

#include <gtest/gtest.h>

namespace {

// The label is the first child item. value(0) gives null when there are no children and the cast
// passes null on, so a missing label comes back as null.
QGraphicsTextItem* LabelOf(const Component& item) {
    return qgraphicsitem_cast<QGraphicsTextItem*>(item.childItems().value(0));
}

TEST(Component, ShapeColourAndLabelByType) {
    struct Case {
        const char* type;
        int kind;
        QColor colour;
        QRectF box;
        QPointF label;
    };
    // The boxes are x, y, width and height, so a channel spans x from -100 to 100. Lower-case tx
    // gets kind 3 instead of kind 0, which shows that the type match is case-sensitive.
    const Case cases[] = {
        {"TX", 0, QColor(220, 20, 60), {-100, -100, 100, 100}, {-90, 20}},
        {"RX", 0, QColor(220, 20, 60), {-100, -100, 100, 100}, {-90, 20}},
        {"BUF", 1, QColor(128, 128, 0), {-100, -100, 100, 100}, {10, -50}},
        {"DATA_CHANNEL", 2, QColor(224, 102, 255), {-100, -100, 200, 100}, {-80, 20}},
        {"CLK_CHANNEL", 2, QColor(224, 102, 255), {-100, -100, 200, 100}, {-80, 20}},
        {"PI_CDR", 3, QColor(255, 127, 0), {-100, -50, 100, 100}, {10, 0}},
        {"tx", 3, QColor(255, 127, 0), {-100, -50, 100, 100}, {10, 0}},
        {"RRR", 4, QColor(220, 20, 60), {-100, -100, 100, 100}, {-90, 20}},
    };
    for (const Case& c : cases) {
        Component item("n", c.type, "", "-1", "");
        EXPECT_EQ(item.shapeKind(), c.kind) << c.type;
        EXPECT_EQ(item.colour(), c.colour) << c.type;
        EXPECT_EQ(item.boundingRect(), c.box) << c.type;
        ASSERT_NE(LabelOf(item), nullptr);
        EXPECT_EQ(LabelOf(item)->pos(), c.label) << c.type;
        EXPECT_EQ(LabelOf(item)->textWidth(), 175);
    }
}

TEST(Component, ConstructionSplitsListsAndSetsFlags) {
    Component item("TX1", "TX", "A,,B", "C", "veldra:dovel");
    EXPECT_EQ(item.objectName(), "TX1");
    // 65551 is QGraphicsItem::UserType (65536) plus 15.
    EXPECT_EQ(item.type(), 65551);
    // Names are split at commas and the empty one in the middle is kept; the tool scope is split
    // at colons.
    EXPECT_EQ(item.previous(), QStringList({"A", "", "B"}));
    EXPECT_EQ(item.toolScope(), QStringList({"veldra", "dovel"}));
    EXPECT_EQ(item.userProfile(), 0);
    EXPECT_TRUE(item.flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_TRUE(item.flags() & QGraphicsItem::ItemIsSelectable);
    // The constructor turns empty strings into empty lists, unlike the setter checked below.
    Component empty("E", "RX", "", "", "");
    EXPECT_TRUE(empty.previous().isEmpty());
    EXPECT_TRUE(empty.toolScope().isEmpty());
    empty.setPrevious("");
    EXPECT_EQ(empty.previous(), QStringList({""})) << "the setter keeps one empty name";
}

TEST(Component, RecordsAreReplacedAndDeleted) {
    Component item("TX", "TX", "-1", "-1", "");
    item.insertParam("a", new ParamRecord("a", 1));
    auto* replacement = new ParamRecord("a", 2);
    item.insertParam("a", replacement);  // the item frees the first record
    EXPECT_EQ(item.params().value("a"), replacement);
    item.insertModel("m", new ModelRecord("m", "veldra"));
    // The second call for column 1 overwrites the first. The name n has no model record, so a
    // selection is stored without needing one.
    item.setModelSelection(1, "m");
    item.setModelSelection(1, "n");
    EXPECT_EQ(item.modelSelection().value(1), "n");
    item.deleteParams();
    item.deleteModels();
    EXPECT_TRUE(item.params().isEmpty());
    EXPECT_TRUE(item.models().isEmpty());
    item.setLabelText("line");
    EXPECT_EQ(LabelOf(item)->toPlainText(), "line");
}

TEST(Component, PaintsBodyInTypeColour) {
    Component item("RRR", "BUF", "", "-1", "");
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The BUF box runs from -100 to 0 on both axes, so this shift puts it at pixels 50 to 150.
    // Pixel (100, 140) is then item point (-50, -10), midway across and 10 above the lower edge.
    painter.translate(150, 150);
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
    painter.end();
    // Near the bottom tip of the down-pointing triangle the gradient has reached the colour.
    const QColor inside = image.pixelColor(100, 140);
    EXPECT_EQ(inside, QColor(128, 128, 0));
}

}  // namespace
