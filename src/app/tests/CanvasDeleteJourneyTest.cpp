// Deleting a connected block on the channel builder's canvas, as the user does it: the block
// and its connections leave the canvas and the channel document, and the log says nothing
// that did not happen.
#include "app/tests/JourneyFixture.h"
#include "channel_builder/canvas/ChannelBuilderView.h"
#include "channel_builder/canvas/ChannelConnection.h"

#include <QInputDialog>
#include <QToolBar>
#include <QToolButton>

#include "QStringPrinter.h"

namespace journey {
namespace {

// Turns each Link element below the node into "type from>to", in document order, so two snapshots
// can be compared as lists. A link of type cascade from column 1 to column 2 gives "cascade 1>2";
// rows don't appear in it.
QStringList LinksOf(const QDomNode& dovel) {
    QStringList links;
    const QDomNodeList found = dovel.toElement().elementsByTagName("Link");
    for (int i = 0; i < found.size(); ++i) {
        const QDomElement link = found.at(i).toElement();
        links << link.attribute("type") + " " + link.attribute("from_column") + ">" +
                     link.attribute("to_column");
    }
    return links;
}

TEST_F(ChannelJourney, ConnectedPastedBlockIsDeletedWithItsConnectionsAndNoFalseError) {
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "delete_link.harloe");
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr) << LogText().toStdString();
    auto* log = builder->findChild<QTextEdit*>();
    ASSERT_NE(log, nullptr);

    // A second row, empty, for the paste: Add Row(s), one row.
    auto* addRow = builder->findChild<QAction*>("actionAddRow");
    ASSERT_NE(addRow, nullptr);
    // Queued before the trigger, because the modal question blocks trigger() until it is answered;
    // the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        if (auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            ask->setTextValue("1");
            ask->accept();
        }
    });
    addRow->trigger();
    ASSERT_NE(builder->scene()->cellItemAt(qMakePair(2, 2)), nullptr);
    ChannelComponent* package = CanvasComponentAt(builder, 1, 1);
    ASSERT_NE(package, nullptr);
    ChannelComponent* capacitor = CanvasComponentAt(builder, 1, 2);
    ASSERT_NE(capacitor, nullptr);
    auto* view = builder->findChild<ChannelBuilderView*>();
    ASSERT_NE(view, nullptr);
    // Qt delivers keyboard shortcuts only within the active window.
    QApplication::setActiveWindow(builder);
    const int cell = builder->scene()->cellSize();
    const QPointF capacitorAt = capacitor->sceneBoundingRect().center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ViewPoint(view, capacitorAt));
    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
    // One cell height below the capacitor at row 1, column 2 is row 2, column 2, where the paste
    // is expected.
    QTest::mouseMove(view->viewport(), ViewPoint(view, capacitorAt + QPointF(0, cell)));
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    ChannelComponent* pasted = CanvasComponentAt(builder, 2, 2);
    ASSERT_NE(pasted, nullptr);
    // Taken after the paste but before the connection is drawn, so the deletion must bring the
    // document back to exactly this list.
    const QStringList before = LinksOf(builder->dovelElement());

    // Add Connection: a drag from the package to the pasted block.
    QToolButton* connect = nullptr;
    for (QToolButton* button : builder->findChildren<QToolButton*>())
        if (button->toolTip() == "Add Connection") connect = button;
    ASSERT_NE(connect, nullptr);
    QTest::mouseClick(connect, Qt::LeftButton);
    const QRectF from = package->sceneBoundingRect();
    const QRectF to = pasted->sceneBoundingRect();
    // Both ends lie 8 scene units inside the facing edges: the right edge of the package and the
    // left edge of the pasted block.
    Drag(view, QPointF(from.right() - 8, from.center().y()),
         QPointF(to.left() + 8, to.center().y()));
    // The button is clicked again after the drag, so that the next click on the canvas selects the
    // block instead of working on connections.
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_EQ(pasted->connections().size(), 1) << log->toPlainText().toStdString();
    // The new link must come last, with the earlier ones unchanged and in the same order.
    ASSERT_EQ(LinksOf(builder->dovelElement()), before + QStringList{"cascade 1>2"});

    // Select the block, Delete on the tool bar, Yes.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      ViewPoint(view, pasted->sceneBoundingRect().center()));
    ASSERT_TRUE(pasted->isSelected());
    const QString logBefore = log->toPlainText();
    // Earlier questions are dropped and the answer is set before the click, since the question is
    // asked and answered while the click is handled.
    builderPrompts_.asked.clear();
    builderPrompts_.yes = true;
    QAction* remove = nullptr;
    for (QAction* action : builder->findChildren<QAction*>())
        if (action->text() == "&Delete") remove = action;
    ASSERT_NE(remove, nullptr);
    QWidget* removeButton = nullptr;
    // widgetForAction gives null for a tool bar that doesn't hold the action, so only a bar
    // showing Delete supplies the button. Clicking that button takes the user's route instead of
    // triggering the action directly.
    for (QToolBar* bar : builder->findChildren<QToolBar*>())
        if (QWidget* shown = bar->widgetForAction(remove)) removeButton = shown;
    ASSERT_NE(removeButton, nullptr);
    QTest::mouseClick(removeButton, Qt::LeftButton);
    EXPECT_EQ(builderPrompts_.asked,
              QStringList{"Delete Items|Do you want to delete selected item(s) from the canvas?"});
    // Looked up by cell, not through pasted, which must not be used once the block is deleted.
    EXPECT_EQ(CanvasComponentAt(builder, 2, 2), nullptr);
    // The links the package had before are counted from the text: "cascade 1>2" leaves column 1
    // and matches " 1>", while a link ending in column 1 matches ">1".
    const int packageLinks = before.filter(" 1>").size() + before.filter(">1").size();
    EXPECT_EQ(package->connections().size(), packageLinks);
    EXPECT_EQ(LinksOf(builder->dovelElement()), before);
    // Cuts off the text that stood in the builder's log before the deletion, so an earlier failure
    // message there doesn't count.
    const QString added = log->toPlainText().mid(logBefore.size());
    EXPECT_FALSE(added.contains("Failed")) << added.toStdString();
    EXPECT_FALSE(LogText().contains("Failed to removeChild")) << LogText().toStdString();
}

}  // namespace
}  // namespace journey
