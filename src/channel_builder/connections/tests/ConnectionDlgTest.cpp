/*
 * Drives the connection dialog against a canvas loaded from a small XML document, then compares
 * list texts, greyed entries, warnings and the XML that results. A test loads the document with
 * Open() first, finds an arrow by its two ends, and opens the dialog through the registered makers
 * rather than by constructing it. Elements are looked up by position, so the order of the
 * Component and Link lines in kFanOut is part of what the tests rely on. Warnings are collected as
 * "title|text" strings instead of being shown.
 */
#include "CanvasFixture.h"

#include "channel_builder/connections/ConnectionDlg.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace canvas_test {
namespace {

// (1,1) feeds (1,2) through [1:3;4 5 6] and (2,2) through port 4; the Source feeds (1,1).
const char kFanOut[] = R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1" right_ports="[1 2 3 4]" left_ports="1 2"/>
<Component type="Spar" row="1" column="2" left_ports="[1 2 3 4 5 6]" right_ports="1"/>
<Component type="Spar" row="2" column="2" left_ports="1 2" right_ports="1"/>
<Link type="src" from_row="0" from_column="0" to_row="1" to_column="1" port_mapping="[1 2;1 2]"/>
<Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2" port_mapping="[1:3;4 5 6]"/>
<Link type="cascade" from_row="1" from_column="1" to_row="2" to_column="2" port_mapping="[4;1]"/>
<Link type="sink" from_row="1" from_column="2" to_row="-1" to_column="-1" port_mapping="[1;1]"/>)";

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Counts an entry only if every flag is cleared; one that is merely unselectable would not be
// listed.
QStringList Greyed(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->flags() == Qt::NoItemFlags) texts << list->item(i)->text();
    return texts;
}

// A component's connections include arrows that arrive as well as leave, so both ends are
// compared. Callers pass the result on unchecked, so the two items must be joined in the loaded
// document.
ChannelConnection* LinkBetween(ChannelComponent* start, ChannelComponent* end) {
    for (ChannelConnection* c : start->connections())
        if (c->startItem() == start && c->endItem() == end) return c;
    return nullptr;
}

class ConnectionDlgTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        ConnectionDlg::setWarner([this](QWidget*, const QString& title, const QString& text) {
            warnings << title + QLatin1Char('|') + text;
        });
    }
    void TearDown() override {
        // The installed lambda captures this fixture, and the warner is static. Dropping it here
        // keeps a later test from calling into a destroyed object.
        ConnectionDlg::setWarner(nullptr);
        CanvasTest::TearDown();
    }

    // Creates the dialog and fills it in two steps, both through the makers. The fixture owns the
    // result, and the next call deletes it, so a pointer from an earlier call must not be used
    // again. The unchecked cast holds because the registration above it supplies a ConnectionDlg.
    ConnectionDlg* OpenOn(ChannelConnection* connection) {
        cb_canvas::CanvasDialogMakers makers;
        cb_connections::RegisterConnectionDialog(&makers);
        auto* dialog = static_cast<ConnectionDlg*>(makers.connection(connection));
        makers.refreshConnection(dialog);
        owned_.reset(dialog);
        return dialog;
    }

    QStringList warnings;
    std::unique_ptr<QDialog> owned_;
};

// The stored "1:3" expands to 1, 2 and 3. Of the four outputs of (1,1) that leaves only 4 in the
// "all" list, greyed because the link to (2,2) holds it. Inputs 1 to 3 of (1,2) belong to no link
// and stay enabled.
TEST_F(ConnectionDlgTest, LoadsMappingCaptionsAndGreysOtherLinksPorts) {
    Open(kFanOut);
    ConnectionDlg* dialog = OpenOn(LinkBetween(ComponentAt(1, 1), ComponentAt(1, 2)));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connection Properties"));
    EXPECT_EQ(dialog->captionA()->text(), QStringLiteral("Component at coord(1,1)"));
    EXPECT_EQ(dialog->captionB()->text(), QStringLiteral("Component at coord(1,2)"));
    EXPECT_EQ(dialog->leftPage(), 1);
    EXPECT_EQ(dialog->rightPage(), 1);
    EXPECT_EQ(Texts(dialog->selectedOutList()), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Texts(dialog->selectedInList()), (QStringList{"4", "5", "6"}));
    EXPECT_EQ(Texts(dialog->allOutList()), QStringList{"4"});
    EXPECT_EQ(Greyed(dialog->allOutList()), QStringList{"4"});
    EXPECT_EQ(Texts(dialog->allInList()), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(Greyed(dialog->allInList()).isEmpty());
    // Loading wrote the used-port bookkeeping of both ends.
    EXPECT_EQ(Elements("Component").at(0).attribute("right_used_ports"), QStringLiteral("1 2 3 4"));
    // The attribute covers all links at that side of a component: 1 2 3 from this link plus 4 from
    // the other one above, but just this link's inputs here.
    EXPECT_EQ(Elements("Component").at(1).attribute("left_used_ports"), QStringLiteral("4 5 6"));
}

TEST_F(ConnectionDlgTest, TerminalLinksShowSourceAndSinkPages) {
    Open(kFanOut);
    ConnectionDlg* dialog = OpenOn(LinkBetween(scene()->sourceItem(), ComponentAt(1, 1)));
    EXPECT_EQ(dialog->captionA()->text(), QStringLiteral("Source"));
    EXPECT_EQ(dialog->captionB()->text(), QStringLiteral("Component at coord(1,1)"));
    EXPECT_EQ(dialog->leftPage(), 0);
    // The Source element lists no ports itself, so these come from the link or from the component
    // at its other end.
    EXPECT_EQ(Texts(dialog->sourceList()), (QStringList{"1", "2"}));

    // Reopening deletes the first dialog, which is why the variable is reassigned.
    dialog = OpenOn(LinkBetween(ComponentAt(1, 2), scene()->sinkItem()));
    EXPECT_EQ(dialog->captionB()->text(), QStringLiteral("Sink"));
    EXPECT_EQ(dialog->rightPage(), 0);
    EXPECT_EQ(Texts(dialog->sinkList()), QStringList{"1"});
}

TEST_F(ConnectionDlgTest, RefusesPortsOfOtherLinksWithTheirOwnTexts) {
    Open(kFanOut);
    ChannelConnection* link = LinkBetween(ComponentAt(1, 1), ComponentAt(1, 2));
    ConnectionDlg* dialog = OpenOn(link);
    // ">>" of the out pane: 4 belongs to the other link and stays; nothing is doubled.
    dialog->arrowButton(0, 0)->click();
    EXPECT_EQ(Texts(dialog->selectedOutList()), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Texts(dialog->allOutList()), QStringList{"4"});
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], QStringLiteral("Port Mapping Error|The port(s) 4 have been used by "
                                          "another connection. Please select other port(s)."));

    // Another link takes port 2 meanwhile; the dialog hands 2 back and tries ">" again.
    QDomElement other = Elements("Link").at(2);
    other.setAttribute("port_mapping", "[2 4;1]");
    dialog->updateCompUsedPorts();
    dialog->selectedOutList()->item(1)->setSelected(true);
    dialog->arrowButton(0, 2)->click();  // "<"
    // Port 2 returns to its numeric place before 4 and is not greyed, even though the other link
    // now lists it too. The refusal therefore has to come from the check made when ">" is clicked.
    EXPECT_EQ(Texts(dialog->allOutList()), (QStringList{"2", "4"}));
    EXPECT_EQ(Greyed(dialog->allOutList()), QStringList{"4"});
    dialog->allOutList()->item(0)->setSelected(true);
    dialog->arrowButton(0, 1)->click();  // ">"
    ASSERT_EQ(warnings.size(), 2);
    // The ending differs by button: ">" asks for "another port", ">>" for "other port(s)".
    EXPECT_EQ(warnings[1], QStringLiteral("Port Mapping Error|The port(s) 2 have been used by "
                                          "another connection. Please select another port."));
    EXPECT_EQ(Texts(dialog->selectedOutList()), (QStringList{"1", "3"}));
}

TEST_F(ConnectionDlgTest, ReorderAndReturnKeepGreyedEntriesGreyed) {
    Open(kFanOut);
    ConnectionDlg* dialog = OpenOn(LinkBetween(ComponentAt(1, 1), ComponentAt(1, 2)));
    QListWidget* selected = dialog->selectedOutList();
    selected->item(2)->setSelected(true);
    dialog->reorderButton(0, 0)->click();  // to top
    EXPECT_EQ(Texts(selected), (QStringList{"3", "1", "2"}));
    dialog->arrowButton(0, 3)->click();  // "<<"
    EXPECT_TRUE(Texts(selected).isEmpty());
    // The selected list stood at 3, 1, 2, yet the ports come back in numeric order.
    EXPECT_EQ(Texts(dialog->allOutList()), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(Greyed(dialog->allOutList()), QStringList{"4"});

    // Two picked at rows 2 and 4 of five, in that order, go to rows 0 and 1 in that order.
    QListWidget* in = dialog->selectedInList();
    in->clear();
    // Letters stand in for port numbers, so the result depends on row positions alone.
    in->addItems({"a", "b", "c", "d", "e"});
    in->item(2)->setSelected(true);
    in->item(4)->setSelected(true);
    dialog->reorderButton(1, 0)->click();
    EXPECT_EQ(Texts(in), (QStringList{"c", "e", "a", "b", "d"}));
    // Setting the current row leaves only "c" selected.
    dialog->reorderButton(1, 3)->click();  // to bottom
    // Had "e" still been selected, it would have moved to the bottom as well.
    EXPECT_EQ(Texts(in), (QStringList{"e", "a", "b", "d", "c"}));
}

TEST_F(ConnectionDlgTest, ApplyWritesMappingColourAndCancelLeavesDocument) {
    Open(kFanOut);
    ChannelConnection* link = LinkBetween(ComponentAt(1, 1), ComponentAt(1, 2));
    ConnectionDlg* dialog = OpenOn(link);
    // Taken after opening, because loading the dialog already writes the used-port attributes.
    // Comparing the whole document catches a stray write anywhere in it.
    const QString before = Configuration::instance()->document()->toString();
    dialog->arrowButton(0, 3)->click();  // "<<" on the out side
    dialog->arrowButton(1, 3)->click();  // ">>" on the in side, back to All
    dialog->show();
    dialog->reject();
    EXPECT_EQ(Configuration::instance()->document()->toString(), before);

    // reject() hides the dialog but keeps the emptied lists, so the stored mapping is loaded again
    // before the next edit.
    dialog->setComponentBCaption();
    dialog->setComponentACaption();
    dialog->loadPortMapping();
    EXPECT_EQ(Texts(dialog->selectedOutList()), (QStringList{"1", "2", "3"}));
    dialog->selectedOutList()->item(0)->setSelected(true);
    dialog->arrowButton(0, 2)->click();  // "<" drops port 1
    dialog->onApply();
    // The range is written back as single ports, and two outputs against three inputs are
    // accepted.
    EXPECT_EQ(link->linkElement().attribute("port_mapping"), QStringLiteral("[2 3;4 5 6]"));
    EXPECT_EQ(link->color(), QColor(Qt::darkGreen));
    // Port 1 is released; 2 and 3 come from this link and 4 from the link to (2,2).
    EXPECT_EQ(Elements("Component").at(0).attribute("right_used_ports"), QStringLiteral("2 3 4"));

    dialog->arrowButton(1, 3)->click();
    dialog->onApply();
    EXPECT_EQ(link->linkElement().attribute("port_mapping"), QStringLiteral("[2 3;]"));
    EXPECT_EQ(link->color(), QColor(Qt::red));
    // attribute() returns an empty string for a missing attribute too, so its presence is checked
    // separately.
    ASSERT_TRUE(Elements("Component").at(1).hasAttribute("left_used_ports"));
    EXPECT_EQ(Elements("Component").at(1).attribute("left_used_ports"), QString());
}

TEST_F(ConnectionDlgTest, DeletedConnectionTakesItsDialogAlong) {
    Open(kFanOut);
    cb_canvas::CanvasDialogMakers makers;
    cb_connections::RegisterConnectionDialog(&makers);
    scene()->setDialogMakers(makers);
    ChannelConnection* link = LinkBetween(ComponentAt(1, 1), ComponentAt(1, 2));
    // The midpoint of the line is sure to lie on the arrow. The scene opens this dialog itself, so
    // OpenOn() and its ownership are not involved.
    DoubleClick((link->line().p1() + link->line().p2()) / 2);
    QPointer<QDialog> dialog = link->dialog();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connection Properties"));
    scene()->loadFromDocument();  // a reload deletes every item
    // Deferred deletions wait for an event loop, which a test body does not run, so they are
    // delivered by hand before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(ConnectionDlgTest, DialogGrabIsNotBlank) {
    Open(kFanOut);
    ConnectionDlg* dialog = OpenOn(LinkBetween(ComponentAt(1, 1), ComponentAt(1, 2)));
    dialog->resize(600, 400);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QImage image = dialog->grab().toImage();
    // Setting this variable to a directory also saves the picture there; without it only the
    // colour check runs.
    const QString shots = qEnvironmentVariable("HARLO_SHOT_DIR");
    if (!shots.isEmpty()) image.save(QDir(shots).filePath(QStringLiteral("connection_dialog.png")));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    // Every fourth pixel in both directions is sampled. A blank dialog would give a single colour,
    // while text, frames and buttons give more than four.
    EXPECT_GT(colours.size(), 4);
}

}  // namespace
}  // namespace canvas_test
