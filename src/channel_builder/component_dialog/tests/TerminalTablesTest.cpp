// The Source and Sink windows list the channel's nodes at the two ends.
#include "DialogFixture.h"

#include "channel_builder/component_dialog/TerminalTables.h"
#include "widgets/CpTableWidget.h"

#include <QApplication>

namespace dialog_test {
namespace {

// A port_mapping lists the out ports, a semicolon, then the in ports, and a:b is a range. The
// first link joins Source ports 1 and 2 to ports 5 and 6 of the block at (2,3). The second joins
// ports 3, 4 and 5 of the block at (1,4) to the Sink.
const char kEnds[] = R"(<Source type="Source" right_used_ports="1 2"/><Sink type="Sink"/>
<Component type="Spar" row="2" column="3" ports="4"/>
<Component type="Spar" row="1" column="4" ports="6"/>
<Link type="src" from_row="0" from_column="0" to_row="2" to_column="3" port_mapping="[1 2;5 6]"/>
<Link type="sink" from_row="1" from_column="4" to_row="-1" to_column="-1" port_mapping="[3:5;1:3]"/>)";

class TerminalTablesTest : public DialogTest {
protected:
    // The fixture and the channel come first because the makers are handed to the scene. With them
    // set, showSrcPropDlg() and showSinkPropDlg() open the windows under test.
    void SetUp() override {
        DialogTest::SetUp();
        OpenChannel(kEnds);
        cb_canvas::CanvasDialogMakers makers;
        cb_dialog::AddTerminalTables(makers);
        scene()->setDialogMakers(makers);
    }
    // The scene calls return no window, so it is looked up by title. The result is null if no
    // top-level widget has the title or the first one that has it is not a QDialog.
    static QDialog* Window(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == title) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    // Expects an item in each cell of the column, since item() returns null for a cell that has
    // none.
    static QStringList Column(const TerminalTab* tab, int column) {
        QStringList texts;
        for (int r = 0; r < tab->table()->rowCount(); ++r)
            texts << tab->table()->item(r, column)->text();
        return texts;
    }
};

// Column 0 holds the node number and column 1 the port at the far end of the link, written as
// <port>@(row,column).
TEST_F(TerminalTablesTest, SourceAndSinkListTheirNodesWithTheChannelsNumbers) {
    scene()->showSrcPropDlg();
    QDialog* source = Window("Source Component Properties");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isVisible());
    EXPECT_EQ(source->minimumSize(), QSize(700, 400));
    auto* sourceTab = source->findChild<SourceTab*>();
    ASSERT_NE(sourceTab, nullptr);
    EXPECT_EQ(Column(sourceTab, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(Column(sourceTab, 1), (QStringList{"<5>@(2,3)", "<6>@(2,3)"}));
    EXPECT_EQ(sourceTab->countLabel()->text(), "2");
    // Only the node numbers can be edited.
    EXPECT_TRUE(sourceTab->table()->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(sourceTab->table()->item(0, 1)->flags().testFlag(Qt::ItemIsEditable));

    // The three Sink nodes are numbered 2 + 1, 2 + 2 and 2 + 3, because right_used_ports of the
    // Source holds two ports.
    scene()->showSinkPropDlg();
    QDialog* sink = Window("Sink Component Properties");
    ASSERT_NE(sink, nullptr);
    auto* sinkTab = sink->findChild<SinkTab*>();
    ASSERT_NE(sinkTab, nullptr);
    // Sink numbers continue after the two ports the Source uses.
    EXPECT_EQ(Column(sinkTab, 0), (QStringList{"3", "4", "5"}));
    EXPECT_EQ(Column(sinkTab, 1), (QStringList{"<3>@(1,4)", "<4>@(1,4)", "<5>@(1,4)"}));

    // The window looks finished.
    const QImage image = sink->grab().toImage();
    // Every fifth pixel in both directions is compared with the top-left one. A blank window would
    // give a count of 0.
    int differing = 0;
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5)
            if (image.pixel(x, y) != image.pixel(0, 0)) ++differing;
    EXPECT_GT(differing, 100);
}

// The window outlives a reload of the scene, so its tab must let go of the old terminal and take
// up the new one when it is shown again.
TEST_F(TerminalTablesTest, AReloadedSceneIsShownWithoutTheFreedItems) {
    scene()->showSrcPropDlg();
    QDialog* source = Window("Source Component Properties");
    ASSERT_NE(source, nullptr);
    auto* tab = source->findChild<SourceTab*>();
    // This pointer may be compared only before the reload, which frees the item.
    ChannelComponent* before = scene()->sourceItem();
    ASSERT_EQ(tab->endItem(), before);

    // The reload frees the terminals; the link now maps one port.
    Elements("Link").first().setAttribute("port_mapping", "[1;7]");
    scene()->loadFromDocument();
    scene()->createSourceAndSink();
    // Between the reload and the next showing the tab holds null instead of a pointer to the freed
    // item.
    EXPECT_EQ(tab->endItem(), nullptr);
    scene()->showSrcPropDlg();
    // The same window is used again, so the tab pointer taken earlier in the test is still good.
    EXPECT_EQ(Window("Source Component Properties"), source);
    EXPECT_EQ(tab->endItem(), scene()->sourceItem());
    EXPECT_EQ(Column(tab, 1), QStringList{"<7>@(2,3)"});

    // An empty Source side: no rows, count 0.
    Elements("Link").first().setAttribute("port_mapping", "");
    // The document was changed without a reload this time, so showing the window must read the
    // link afresh.
    scene()->showSrcPropDlg();
    EXPECT_EQ(tab->table()->rowCount(), 0);
    EXPECT_EQ(tab->countLabel()->text(), "0");
}

// A crafted range of far-apart ends: the user double-clicks the Source and is told the ports
// are not valid; the table lists the other link's ports only.
TEST_F(TerminalTablesTest, DoubleClickedSourceRefusesARangeOfFarApartEnds) {
    // The clone is a second Source link beside the untouched first one. The distance between its
    // two ends is about 1.8e19, more than a signed 64-bit integer can hold (about 9.2e18), so the
    // size of the range cannot be had by plain subtraction.
    QDomElement crafted = Elements("Link").first().cloneNode().toElement();
    crafted.setAttribute("port_mapping", "[1;-9223372036854775000:9223372036854775000]");
    CascadeList().appendChild(crafted);
    scene()->loadFromDocument();
    scene()->createSourceAndSink();
    ChannelComponent* source = scene()->sourceItem();
    ASSERT_NE(source, nullptr);
    // Goes through a real double click on the item, not through showSrcPropDlg(), to cover the
    // path a user takes.
    DoubleClick(source->sceneBoundingRect().center());

    QDialog* window = Window("Source Component Properties");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto* tab = window->findChild<SourceTab*>();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(Column(tab, 1), (QStringList{"<5>@(2,3)", "<6>@(2,3)"}));
    EXPECT_EQ(tab->countLabel()->text(), "2");
    // Exactly one message is expected for the one refused range, and the window still opens with
    // the rows of the good link.
    EXPECT_EQ(Fatal(), QStringList{"FATAL: Invalid Ports::Please provide valid number of ports."});
}

}  // namespace
}  // namespace dialog_test
