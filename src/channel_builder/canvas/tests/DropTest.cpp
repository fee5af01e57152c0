/*
 * Checks how dragged palette labels become components, from the palette's drag data to the written
 * element and its item. DropLabel() packs a label as "comp-id" data, and DropAt() sends the enter,
 * move and drop events into the viewport of a real view. An accepted drop adds a Component element
 * with nine attributes and an item in the cell. A refused one must leave the element and item
 * counts as they were. The palette test at the end checks that the widget supplies the same
 * "comp-id" format that the drops consume.
 */
#include "CanvasFixture.h"

#include "channel_builder/canvas/CompListWidget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace canvas_test {
namespace {

class DropTest : public CanvasTest {
protected:
    // Enter, move over and drop at a scene point, as a drag from the palette delivers them.
    // Returns whether the drop was accepted.
    bool DropAt(QPointF scenePoint, const QMimeData& data) {
        // Drag events carry viewport coordinates, so the scene point is mapped once and used for
        // all three events.
        const QPoint local = At(scenePoint);
        QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QDropEvent drop(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &drop);
        // Only the drop event decides the result; whether the enter and move events were accepted
        // is not looked at.
        return drop.isAccepted();
    }
    // The payload is the plain bytes of the label. The data lives on the stack, which is enough
    // because sendEvent() returns only after the event has been handled.
    bool DropLabel(QPointF scenePoint, const char* label) {
        QMimeData data;
        data.setData(QStringLiteral("comp-id"), QByteArray(label));
        return DropAt(scenePoint, data);
    }
};

// The existing component in (3,3) leaves the first two rows free, and the six kinds fill these one
// after the other.
TEST_F(DropTest, DropWritesTheNineAttributesForEveryKind) {
    Open(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="3" column="3"/>)");
    struct Case {
        const char* label;
        const char* type;
        const char* mult;
        ComponentType kind;
        const char* badge;
    };
    // Physical tline is the only kind here that arrives with a badge. It and W-element tline are
    // also the two whose mult carries a factor.
    const Case cases[] = {
        {"S-parameter", "Spar", "1", ComponentType::Spar, ""},
        {"W-element tline", "Welement", "1*0.0254", ComponentType::Welement, ""},
        {"Subcircuit", "Subcircuit", "1", ComponentType::Subcircuit, ""},
        {"Physical tline", "PhysicalTLine", "1*0.0254", ComponentType::PhysicalTLine,
         ":/images/stripline.svg"},
        {"Lumped RLC", "LumpedRLC", "1", ComponentType::LumpedRLC, ""},
        {"Ideal Junction", "IdealJunction", "1", ComponentType::IdealJunction, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Counts through three columns per row: n = 4 gives row 1 + 4 / 3 = 2 and column 1 + 4 % 3
        // = 2.
        const int row = 1 + n / 3;
        const int column = 1 + n % 3;
        ++n;
        ASSERT_TRUE(DropLabel(CellCentre(row, column), c.label)) << c.label;
        // Taken as the last Component in the list, so this expects a drop to append its element
        // after the existing ones.
        const QDomElement element = Elements("Component").last();
        const QDomNamedNodeMap attributes = element.attributes();
        QStringList written;
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr attribute = attributes.item(i).toAttr();
            written << attribute.name() + QLatin1Char('=') + attribute.value();
        }
        // The order of attributes in a QDomNamedNodeMap is not defined, so both lists are sorted
        // before they are compared. Comparing complete lists also catches an attribute too many.
        written.sort();
        QStringList expected = {QStringLiteral("column=%1").arg(column),
                                QStringLiteral("filename="),
                                QStringLiteral("flip=0"),
                                QStringLiteral("mult=%1").arg(QLatin1String(c.mult)),
                                QStringLiteral("port_reorder=0"),
                                QStringLiteral("ports=0"),
                                QStringLiteral("row=%1").arg(row),
                                QStringLiteral("spec=0"),
                                QStringLiteral("type=%1").arg(QLatin1String(c.type))};
        expected.sort();
        EXPECT_EQ(written, expected) << c.label;

        ChannelComponent* item = ComponentAt(row, column);
        ASSERT_NE(item, nullptr) << c.label;
        // Equality of DOM nodes means the same node and not equal content, so the item must refer
        // to the very element in the document.
        EXPECT_EQ(item->element(), element);
        EXPECT_EQ(item->componentType(), int(c.kind));
        EXPECT_EQ(item->cell(), qMakePair(row, column));
        EXPECT_EQ(item->badgePath(), QString::fromLatin1(c.badge));
        // The item sits 25 units inside its cell: for row 2, column 3 that is (225,125).
        EXPECT_EQ(item->pos(), QPointF((column - 1) * 100 + 25, (row - 1) * 100 + 25));
        EXPECT_EQ(scene()->cellItemAt({row, column})->pen.style(), Qt::SolidLine);
        EXPECT_EQ(scene()->cellItemAt({row, column})->zValue(), -1);
    }
    EXPECT_TRUE(log_.isEmpty());
    EXPECT_TRUE(Elements("Link").isEmpty());
}

// Goes through four reasons for a refusal: an occupied cell, a point outside the grid, an unknown
// label and data without a "comp-id". The counts taken first are compared once at the end, after
// all of them.
TEST_F(DropTest, RefusedDropsChangeNothing) {
    Open(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="2" column="2"/>)");
    const int components = Elements("Component").size();
    const int items = scene()->items().size();

    EXPECT_FALSE(DropLabel(CellCentre(2, 2), "S-parameter"));
    EXPECT_EQ(log_,
              QStringList{QStringLiteral(
                  "ERROR: Component already exists in this cell. Pick another cell to drop\n")});

    log_.clear();
    EXPECT_FALSE(DropLabel(QPointF(600, 600), "S-parameter"));  // outside the grid: silent
    EXPECT_TRUE(log_.isEmpty());

    // Cell (1,1) is free, so only the label can be the reason for this refusal.
    EXPECT_FALSE(DropLabel(CellCentre(1, 1), "Capacitor bank"));
    EXPECT_EQ(log_.size(), 1);
    // value(0) gives an empty string when nothing was logged, so the check fails cleanly instead
    // of reading past the end.
    EXPECT_TRUE(log_.value(0).startsWith(QStringLiteral("ERROR: Unknown component kind")));

    // A file dragged in from elsewhere carries URLs but no component label, and is refused on the
    // same free cell.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.s4p"))});
    EXPECT_FALSE(DropAt(CellCentre(1, 1), file));

    EXPECT_EQ(Elements("Component").size(), components);
    EXPECT_EQ(scene()->items().size(), items);
}

TEST_F(DropTest, FirstDropCreatesTheCascadeListButNeverDropsWithoutAChannel) {
    Open(R"(<Component type="Spar" row="2" column="2"/>)");
    QDomElement dovel = scene()->dovelElement().toElement();
    // Only the document changes here; the scene keeps the grid it loaded, so there are still cells
    // to drop on.
    dovel.removeChild(dovel.firstChildElement(QStringLiteral("CascadeList")));
    ASSERT_TRUE(CascadeList().isNull());
    ASSERT_TRUE(DropLabel(CellCentre(1, 1), "Lumped RLC"));
    // The old component went away with the removed list, so the count is 1 and not 2.
    ASSERT_EQ(Elements("Component").size(), 1);  // the new one, in the new list
    EXPECT_EQ(Elements("Component").at(0).attribute(QStringLiteral("type")),
              QStringLiteral("LumpedRLC"));

    log_.clear();
    // A null node stands for no open channel. The label and the free cell (2,1) are valid, which
    // leaves the missing channel as the reason for the refusal.
    scene()->setDovelElement(QDomNode());
    const int items = scene()->items().size();
    EXPECT_FALSE(DropLabel(CellCentre(2, 1), "Lumped RLC"));
    EXPECT_EQ(scene()->items().size(), items);
    EXPECT_EQ(log_, QStringList{QStringLiteral("ERROR: No channel is open. Drop refused\n")});
}

// The entries show no text, so the label has to be available as the tooltip for the user and under
// Qt::UserRole for the drag.
TEST_F(DropTest, PaletteOffersTheSixKindsAsIconsWithTheirLabels) {
    CompListWidget palette;
    ASSERT_EQ(palette.count(), 6);
    const QStringList labels = {QStringLiteral("S-parameter"), QStringLiteral("W-element tline"),
                                QStringLiteral("Subcircuit"),  QStringLiteral("Physical tline"),
                                QStringLiteral("Lumped RLC"),  QStringLiteral("Ideal Junction")};
    for (int row = 0; row < palette.count(); ++row) {
        QListWidgetItem* item = palette.item(row);
        EXPECT_TRUE(item->text().isEmpty());
        EXPECT_EQ(item->toolTip(), labels.at(row));
        EXPECT_EQ(item->data(Qt::UserRole).toString(), labels.at(row));
        EXPECT_FALSE(item->icon().pixmap(60, 60).isNull()) << labels.at(row).toStdString();
    }
    // Nothing is selected yet, and without a current row there is nothing to drag.
    EXPECT_EQ(palette.DragData(), nullptr);
    palette.setCurrentRow(3);
    // The caller owns the returned data, hence the unique_ptr. Row 3, counted from 0, is Physical
    // tline.
    std::unique_ptr<QMimeData> data(palette.DragData());
    EXPECT_EQ(data->data(QStringLiteral("comp-id")), QByteArray("Physical tline"));
    EXPECT_EQ(palette.iconSize(), QSize(60, 60));
    EXPECT_EQ(palette.dragDropMode(), QAbstractItemView::DragOnly);
}

}  // namespace
}  // namespace canvas_test
